#include "game/beasts/FieldOfView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FieldOfView) {
    b.Field("viewRadius", &FieldOfView::viewRadius);
    b.Field("viewAngle", &FieldOfView::viewAngle);
    b.Field("targetMask", &FieldOfView::targetMask);
    b.Field("obstacleMask", &FieldOfView::obstacleMask);
    b.Field("meshResolution", &FieldOfView::meshResolution);
    b.Field("edgeResolveIterations", &FieldOfView::edgeResolveIterations);
    b.Field("edgeDstThreshold", &FieldOfView::edgeDstThreshold);
    b.Field("viewMeshFilter", &FieldOfView::viewMeshFilter);
}

int FieldOfView::StepCount(float viewAngle, float meshResolution) {
    const long n = std::lround(viewAngle * meshResolution);
    // A coarse resolution must still draw the cone, not divide by zero.
    return n < 1 ? 1 : static_cast<int>(n);
}

void FieldOfView::OnStart() {
    viewMesh = std::make_shared<engine::Mesh>();
    viewMesh->name = "View Mesh";
    if (engine::MeshFilter* f = viewMeshFilter.Get()) f->SetMesh(viewMesh);
    StartRoutine(FindTargetsWithDelay(0.2f), "FindTargetsWithDelay");
}

void FieldOfView::StartDetection() {
    StopDetection();
    StartRoutine(FindTargetsWithDelay(0.2f), "FindTargetsWithDelay");
}

void FieldOfView::StopDetection() { StopRoutine("FindTargetsWithDelay"); }

engine::Routine FieldOfView::FindTargetsWithDelay(float delay) {
    for (;;) {
        co_await engine::WaitSeconds(delay);
        FindVisibleTargets();
    }
}

void FieldOfView::FindVisibleTargets() {
    visibleTargets.clear();
    const engine::Vec3 pos = transform().position();
    const engine::Vec3 forward = transform().forward();
    engine::Physics::OverlapSphere(pos, viewRadius, found_, targetMask);
    for (engine::Collider* c : found_) {
        if (!c) continue;
        engine::Transform& target = c->transform();
        const engine::Vec3 to = target.position() - pos;
        const float dst = glm::length(to);
        // A wide trigger on the target reaches the sphere from farther than the sight distance.
        if (dst < 1e-5f || dst > viewRadius) continue;
        const engine::Vec3 dir = to / dst;
        const float angle = glm::degrees(std::acos(std::clamp(glm::dot(forward, dir), -1.0f, 1.0f)));
        if (!(angle < viewAngle * 0.5f)) continue;
        engine::Log::Debug("Find--------------");
        if (!engine::Physics::Raycast(pos, dir, dst, obstacleMask)) {
            visibleTargets.emplace_back(&target);
            engine::Log::Debug("Find--------------");
        }
    }
}

engine::Vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegrees += transform().eulerAngles().y;
    const float a = glm::radians(angleInDegrees);
    return engine::Vec3(std::sin(a), 0, std::cos(a));
}

ViewCastInfo FieldOfView::ViewCast(float globalAngle) const {
    const engine::Vec3 dir = DirFromAngle(globalAngle, true);
    const engine::Vec3 pos = transform().position();
    engine::RaycastHit hit;
    const bool met = inFan_ ? engine::Physics::FanRaycast(dir, hit)
                            : engine::Physics::Raycast(pos, dir, viewRadius, hit, obstacleMask);
    if (met)
        return ViewCastInfo{true, hit.point, hit.distance, globalAngle};
    return ViewCastInfo{false, pos + dir * viewRadius, viewRadius, globalAngle};
}

EdgeInfo FieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const {
    float minAngle = minViewCast.angle;
    float maxAngle = maxViewCast.angle;
    EdgeInfo edge;
    for (int i = 0; i < edgeResolveIterations; ++i) {
        const float angle = (minAngle + maxAngle) / 2;
        const ViewCastInfo cast = ViewCast(angle);
        const bool exceeded = std::fabs(minViewCast.dst - cast.dst) > edgeDstThreshold;
        if (cast.hit == minViewCast.hit && !exceeded) {
            minAngle = angle;
            edge.pointA = cast.point;
        } else {
            maxAngle = angle;
            edge.pointB = cast.point;
        }
    }
    return edge;
}

void FieldOfView::OnAfterFrame() { DrawFieldOfView(); }

void FieldOfView::DrawFieldOfView() {
    points_.clear();
    // The rays only shape the drawn mesh; the sight itself is tested on its own timer. The cone is only
    // ever seen: a run that draws no picture this frame (headless play, the bot) casts no rays. Without
    // a renderer at all (tests) it is built every frame.
    const auto* render = engine::MainLoop::Current().FindSystem<engine::RenderSystem>();
    const bool drawn = viewMesh && !(render && !render->WillDrawThisFrame());
    // Casting or not, the physics world is brought up to date at this point of the frame as the fan
    // would: later steps depend on that to the last bit, and a headless run plays as a window does.
    if (!drawn) {
        if (viewRadius > 0) engine::Physics::SyncAsQuery();
        return;
    }
    // All rays leave from here within the sight distance: gather what they can meet once.
    engine::Physics::BeginRayFan(transform().position(), viewRadius, obstacleMask);
    const int n = StepCount(viewAngle, meshResolution);
    const float stepAngle = viewAngle / static_cast<float>(n);
    const float yaw = transform().eulerAngles().y;
    const engine::Vec3 zero(0, 0, 0);
    // A still beast among still obstacles would cast the very same rays: keep the mesh it has.
    const engine::Mat4& toWorld = transform().localToWorldMatrix();
    const bool same = engine::Physics::RayFanMatches(fanState_) && viewMesh.get() == drawnMesh_ &&
                      viewMesh->version() == drawnVersion_ && toWorld == drawnToWorld_ &&
                      transform().position() == drawnPosition_ && transform().rotation() == drawnRotation_ &&
                      viewAngle == drawnParams_[0] && meshResolution == drawnParams_[1] &&
                      edgeDstThreshold == drawnParams_[2] && viewRadius == drawnParams_[3] &&
                      edgeResolveIterations == drawnIterations_ && obstacleMask.value == drawnMask_;
    if (same) return;
    inFan_ = true;
    ViewCastInfo previous;
    for (int i = 0; i <= n; ++i) {
        const float angle = yaw - viewAngle / 2 + stepAngle * static_cast<float>(i);
        const ViewCastInfo cast = ViewCast(angle);
        if (i > 0) {
            const bool exceeded = std::fabs(previous.dst - cast.dst) > edgeDstThreshold;
            if (previous.hit != cast.hit || (previous.hit && cast.hit && exceeded)) {
                const EdgeInfo edge = FindEdge(previous, cast);
                if (edge.pointA != zero) points_.push_back(edge.pointA);
                if (edge.pointB != zero) points_.push_back(edge.pointB);
            }
        }
        points_.push_back(cast.point);
        previous = cast;
    }
    inFan_ = false;
    vertices_.resize(points_.size() + 1);
    triangles_.clear();
    vertices_[0] = zero;
    for (size_t k = 0; k < points_.size(); ++k) {
        vertices_[k + 1] = transform().InverseTransformPoint(points_[k]);
        if (k + 2 <= points_.size()) {
            triangles_.push_back(0);
            triangles_.push_back(static_cast<uint32_t>(k + 1));
            triangles_.push_back(static_cast<uint32_t>(k + 2));
        }
    }
    viewMesh->Clear();
    viewMesh->SwapVertices(vertices_);
    viewMesh->SwapTriangles(triangles_);
    viewMesh->RecalculateNormals();
    drawnMesh_ = viewMesh.get();
    drawnVersion_ = viewMesh->version();
    drawnToWorld_ = transform().localToWorldMatrix();
    drawnPosition_ = transform().position();
    drawnRotation_ = transform().rotation();
    drawnParams_ = {viewAngle, meshResolution, edgeDstThreshold, viewRadius};
    drawnIterations_ = edgeResolveIterations;
    drawnMask_ = obstacleMask.value;
}

}  // namespace game
