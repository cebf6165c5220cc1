#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/nav/GridGraph.h"

namespace engine {

class DestinationSetter;
class NavGrid;
class Rigidbody;

/// Walks its object over the NavGrid to a destination. With a non-kinematic Rigidbody it steers the
/// body's horizontal velocity in each physics step (forces from other code add to it); otherwise it
/// moves the transform every frame. It turns about the vertical toward its motion, never faster than
/// `rotationSpeed`, and stands while `maxSpeed` is 0.
class PathAgent final : public Component {
    ENGINE_COMPONENT(PathAgent, Component)
public:
    float maxSpeed = 1.0f;
    /// Degrees per second.
    float rotationSpeed = 360.0f;
    /// When false the agent plans but leaves its object alone.
    bool canMove = true;
    /// Turn toward the motion.
    bool enableRotation = true;
    /// The agent stops this close to the end of its path.
    float endReachedDistance = 0.1f;
    /// Within this distance of the end the agent slows down linearly (0: no slowing).
    float slowdownDistance = 0.6f;
    /// Seconds between regular repaths.
    float repathRate = 0.5f;

    void SetDestination(const Vec3& p);
    void ClearDestination();
    bool hasDestination() const { return hasDestination_; }
    const Vec3& destination() const { return destination_; }

    /// Asks for a new path now (served within the grid's per-frame budget).
    void SearchPath();
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return queued_; }
    /// The destination could not be reached: the path ends at the nearest reachable cell.
    bool pathPartial() const { return status_ == PathStatus::Partial; }
    /// The corners still to walk, the next first.
    const std::vector<Vec3>& corners() const { return corners_; }
    int cornerIndex() const { return cornerIndex_; }
    /// The corner the agent heads for now, or its position without a path.
    Vec3 steeringTarget() const;
    /// Ground distance along the path to its end (infinite without a path).
    float remainingDistance() const;
    /// Within `endReachedDistance` of the end of the current path (which may be partial).
    bool reachedEndOfPath() const;
    /// The horizontal velocity the agent asked for in its last update.
    const Vec3& desiredVelocity() const { return desiredVelocity_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnPhysicsStep() override;
    void OnFrame() override;

    /// Used by a DestinationSetter added after the agent, so the agent asks it first in each update.
    void AttachSetter(DestinationSetter* setter);
    /// Used by NavGrid when the agent's queued request is served.
    void ComputePathNow();
    void OnDequeued() { queued_ = false; }
    bool MarkQueued() {
        if (queued_) return false;
        queued_ = true;
        return true;
    }

private:
    void ReserveCorners();
    void Tick(float dt, Rigidbody* body);
    void UpdateRepath();
    void AdvanceCorners(const Vec3& pos, float stepDistance);
    Vec3 DesiredVelocity(const Vec3& pos, float dt);
    void Turn(const Vec3& velocity, float dt);
    GridCell CellOf(const Vec3& p) const;

    NavGrid* grid_ = nullptr;
    Ref<DestinationSetter> setter_;
    Ref<Rigidbody> body_;
    Vec3 destination_{0, 0, 0};
    bool hasDestination_ = false;
    bool hasPath_ = false;
    bool queued_ = false;
    PathStatus status_ = PathStatus::Failed;
    std::vector<Vec3> corners_;
    int cornerIndex_ = 0;
    GridCell pathDestinationCell_{-1, -1};
    uint32_t pathRevision_ = 0;
    double lastRequestTime_ = -1e9;
    Vec3 desiredVelocity_{0, 0, 0};
};

}  // namespace engine
