#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMask.h"

namespace engine {
class Mesh;
class MeshFilter;
}  // namespace engine

namespace game {

/// One sight ray: what it met, or its far end.
struct ViewCastInfo {
    bool hit = false;
    engine::Vec3 point{0, 0, 0};
    float dst = 0;
    float angle = 0;
};

/// The last points on either side of an obstacle's edge between two rays.
struct EdgeInfo {
    engine::Vec3 pointA{0, 0, 0};
    engine::Vec3 pointB{0, 0, 0};
};

/// A beast's sight: every 0.2 s it looks for targets inside a cone in front of it, and after each
/// frame it draws that cone, cut by obstacles, as a flat mesh.
class FieldOfView final : public engine::Component {
    ENGINE_COMPONENT(FieldOfView, engine::Component)
public:
    float viewRadius = 5;
    /// Full opening, degrees.
    float viewAngle = 90;
    engine::LayerMask targetMask;
    engine::LayerMask obstacleMask;
    std::vector<engine::Ref<engine::Transform>> visibleTargets;
    /// Rays per degree of the drawn cone.
    float meshResolution = 0.5f;
    int edgeResolveIterations = 4;
    float edgeDstThreshold = 0.5f;
    engine::Ref<engine::MeshFilter> viewMeshFilter;
    std::shared_ptr<engine::Mesh> viewMesh;

    void OnStart() override;
    void OnAfterFrame() override;

    void StartDetection();
    void StopDetection();
    void FindVisibleTargets();
    void DrawFieldOfView();
    ViewCastInfo ViewCast(float globalAngle) const;
    EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const;
    engine::Vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;

    /// Steps of the drawn cone (it is drawn from one ray more); at least one.
    static int StepCount(float viewAngle, float meshResolution);

private:
    engine::Routine FindTargetsWithDelay(float delay);
    std::vector<engine::Vec3> points_;
    bool inFan_ = false;
    std::vector<engine::Collider*> found_;
    // Swapped with the mesh's own storage each frame, so drawing the cone allocates nothing.
    std::vector<engine::Vec3> vertices_;
    std::vector<uint32_t> triangles_;
    // What the mesh was last built from.
    std::vector<uint32_t> fanState_;
    const engine::Mesh* drawnMesh_ = nullptr;
    uint64_t drawnVersion_ = 0;
    engine::Mat4 drawnToWorld_{0.0f};
    engine::Vec3 drawnPosition_{0, 0, 0};
    engine::Quat drawnRotation_{0, 0, 0, 0};
    std::array<float, 4> drawnParams_{};
    int drawnIterations_ = 0;
    uint32_t drawnMask_ = 0;
};

}  // namespace game
