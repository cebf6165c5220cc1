#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

/// Holds the mesh a MeshRenderer on the same object draws. In data: a shape name ("mesh": "cylinder:6")
/// or the mesh itself ("vertices": [[x,y,z], ...], "triangles": [0, 1, 2, ...]; normals are computed).
class MeshFilter final : public Component {
    ENGINE_COMPONENT(MeshFilter, Component)
public:
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }

    void OnCreate() override;

    std::string shape;
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
