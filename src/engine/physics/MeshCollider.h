#pragma once
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

/// A triangle mesh for terrain and other level geometry. It never moves under forces: without a rigid
/// body it is static, under one it follows its transform like a kinematic shape.
class MeshCollider final : public Collider {
    ENGINE_COMPONENT(MeshCollider, Collider)
public:
    /// Vertices in the object's local space.
    std::vector<Vec3> vertices;
    /// Three vertex indices per triangle.
    std::vector<int> triangles;

    /// Replaces the mesh; in effect from the next physics step or query.
    void SetMesh(std::vector<Vec3> v, std::vector<int> t) {
        vertices = std::move(v);
        triangles = std::move(t);
        ++revision_;
        NoteShapeEdit();
    }
    /// Bumped by SetMesh so a changed mesh is rebuilt even when its sizes stay the same.
    uint32_t meshRevision() const { return revision_; }
    ColliderShape shape() const override { return ColliderShape::Mesh; }

private:
    uint32_t revision_ = 0;
};

}  // namespace engine
