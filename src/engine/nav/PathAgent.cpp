/*
 * Turns a destination into motion. Each update lets an enabled DestinationSetter act first, then
 * checks whether the path is stale, then steers along the corners and turns the object. Planning
 * is split in two: SearchPath hands a request to the NavGrid, and ComputePathNow fills the corners
 * when that request is served, so the agent may go on walking an older path meanwhile.
 * OnPhysicsStep and OnFrame test the same body condition in opposite senses, so for a given body
 * state just one of them runs Tick.
 */
#include "engine/nav/PathAgent.h"

#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/NavGrid.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(PathAgent) {
    b.Field("maxSpeed", &PathAgent::maxSpeed);
    b.Field("rotationSpeed", &PathAgent::rotationSpeed);
    b.Field("canMove", &PathAgent::canMove);
    b.Field("enableRotation", &PathAgent::enableRotation);
    b.Field("endReachedDistance", &PathAgent::endReachedDistance);
    b.Field("slowdownDistance", &PathAgent::slowdownDistance);
    b.Field("repathRate", &PathAgent::repathRate);
    b.Method("SearchPath", &PathAgent::SearchPath);
    // Agents made ahead (enemies waiting for their wave) have their path storage before they walk.
    b.Loaded(&PathAgent::ReserveCorners);
}

namespace {

float GroundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

void PathAgent::OnCreate() {
    grid_ = &NavGrid::Get();
    ReserveCorners();
}

void PathAgent::ReserveCorners() { corners_.reserve(32); }

void PathAgent::OnEnable() {
    setter_ = GetComponent<DestinationSetter>();
    body_ = GetComponent<Rigidbody>();
    // Whatever happened while disabled, plan afresh.
    hasPath_ = false;
    // Clearing keeps the vector's capacity, so the storage from ReserveCorners survives being
    // disabled.
    corners_.clear();
    cornerIndex_ = 0;
    // Minus infinity marks "not asked since enabling": UpdateRepath tests it with isfinite and
    // then requests a path whatever repathRate says.
    lastRequestTime_ = -std::numeric_limits<double>::infinity();
}

void PathAgent::OnStart() {
    // Components added after this one in the same breath are there by now.
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (!setter_) setter_ = GetComponent<DestinationSetter>();
}

void PathAgent::AttachSetter(DestinationSetter* setter) { setter_ = setter; }

void PathAgent::OnDisable() { desiredVelocity_ = Vec3(0); }

void PathAgent::SetDestination(const Vec3& p) {
    destination_ = p;
    hasDestination_ = true;
}

void PathAgent::ClearDestination() {
    // queued_ stays as it is: if a request is still waiting, ComputePathNow finds no destination
    // when it is served and returns without planning.
    hasDestination_ = false;
    hasPath_ = false;
    corners_.clear();
    cornerIndex_ = 0;
    status_ = PathStatus::Failed;
}

void PathAgent::SearchPath() {
    if (!hasDestination_ || !isActiveAndEnabled()) return;
    lastRequestTime_ = Time::time;
    grid_->RequestPath(*this);
}

GridCell PathAgent::CellOf(const Vec3& p) const {
    // Without a graph two different points give the same cell, so comparing cells then shows no
    // movement.
    return grid_->hasGraph() ? grid_->graph().CellAt(p) : GridCell{0, 0};
}

void PathAgent::ComputePathNow() {
    if (!hasDestination_) return;
    status_ = grid_->FindPath(transform().position(), destination_, corners_);
    hasPath_ = status_ != PathStatus::Failed;
    // The index has to restart with the new list; one kept from a longer path could point past the
    // end.
    cornerIndex_ = 0;
    // Cell and revision are recorded for a failed search too, so the failure is retried after
    // repathRate and not in each update.
    pathDestinationCell_ = CellOf(destination_);
    pathRevision_ = grid_->revision();
}

void PathAgent::UpdateRepath() {
    if (!hasDestination_) return;
    // A waiting request is not doubled. Serving the queue here means the path may arrive in time
    // for this update's steering.
    if (queued_) {
        grid_->ServeRequests();
        return;
    }
    const bool never = !std::isfinite(lastRequestTime_);
    // A standing agent keeps its path until it walks again; then the checks below renew it.
    if (!never && hasPath_ && maxSpeed <= 0) return;
    // With repathRate 0.5 a request made at 10.0 falls due again at 10.5; a destination in another
    // cell or a new grid revision does not wait for that.
    const bool due = Time::time - lastRequestTime_ >= repathRate;
    const bool moved = !(CellOf(destination_) == pathDestinationCell_);
    const bool rescanned = grid_->revision() != pathRevision_;
    if (never || due || moved || rescanned) SearchPath();
}

Vec3 PathAgent::steeringTarget() const {
    if (!hasPath_ || corners_.empty()) return transform().position();
    return corners_[cornerIndex_];
}

float PathAgent::remainingDistance() const {
    if (!hasPath_ || corners_.empty()) return std::numeric_limits<float>::infinity();
    // The way to the next corner plus the legs after it: 2 to the corner, then legs of 3 and 4,
    // gives 9. Height is ignored.
    float d = GroundDistance(transform().position(), corners_[cornerIndex_]);
    for (size_t i = static_cast<size_t>(cornerIndex_) + 1; i < corners_.size(); ++i)
        d += GroundDistance(corners_[i - 1], corners_[i]);
    return d;
}

bool PathAgent::reachedEndOfPath() const { return hasPath_ && remainingDistance() <= endReachedDistance; }

void PathAgent::AdvanceCorners(const Vec3& pos, float stepDistance) {
    // A corner within one step counts as passed, so the agent does not overshoot it and turn back.
    // The loop stops at the last corner, which keeps cornerIndex_ valid for the callers.
    const float reach = std::max(stepDistance, 1e-3f);
    while (static_cast<size_t>(cornerIndex_) + 1 < corners_.size() &&
           GroundDistance(pos, corners_[cornerIndex_]) <= reach)
        ++cornerIndex_;
}

Vec3 PathAgent::DesiredVelocity(const Vec3& pos, float dt) {
    if (!hasPath_ || corners_.empty() || maxSpeed <= 0 || dt <= 0) return Vec3(0);
    AdvanceCorners(pos, maxSpeed * dt);
    const float remaining = remainingDistance();
    if (remaining <= endReachedDistance) return Vec3(0);
    const Vec3 target = corners_[cornerIndex_];
    Vec3 dir{target.x - pos.x, 0, target.z - pos.z};
    const float len = glm::length(dir);
    if (len < 1e-6f) return Vec3(0);
    float speed = maxSpeed;
    // With slowdownDistance 0.6, 0.3 left gives half speed, and under 0.06 the floor of a tenth
    // holds.
    if (slowdownDistance > 0 && remaining < slowdownDistance)
        speed *= std::max(0.1f, remaining / slowdownDistance);  // a floor, so the end is reached
    // On the last leg len / dt is the speed that lands exactly on the end: 0.01 away with dt 0.02
    // allows at most 0.5.
    if (static_cast<size_t>(cornerIndex_) + 1 == corners_.size()) speed = std::min(speed, len / dt);
    return dir * (speed / len);
}

void PathAgent::Turn(const Vec3& velocity, float dt) {
    if (!enableRotation || rotationSpeed <= 0) return;
    if (velocity.x * velocity.x + velocity.z * velocity.z < 1e-8f) return;
    Transform& t = transform();
    const Quat q = t.rotation();
    const Vec3 f = q * kForward;
    if (f.x * f.x + f.z * f.z < 1e-8f) return;  // facing straight up or down: no heading to turn
    const float current = glm::degrees(std::atan2(f.x, f.z));
    const float wanted = glm::degrees(std::atan2(velocity.x, velocity.z));
    const float maxStep = rotationSpeed * dt;
    // At 360 degrees per second and dt 0.02 the turn is held to 7.2 degrees either way.
    const float delta = std::clamp(DeltaAngle(current, wanted), -maxStep, maxStep);
    if (std::abs(delta) < 1e-4f) return;
    // Multiplying from the left turns about the world's vertical, so an existing tilt is kept.
    t.SetRotation(glm::normalize(glm::angleAxis(glm::radians(delta), kUp) * q));
}

void PathAgent::Tick(float dt, Rigidbody* body) {
    if (DestinationSetter* s = setter_.Get(); s && s->isActiveAndEnabled()) s->Apply();
    UpdateRepath();
    // Only a complete path may have its end dragged along; a partial one ends elsewhere, and
    // moving that corner would lead the agent off the walkable route.
    if (hasPath_ && status_ == PathStatus::Complete && !corners_.empty() &&
        CellOf(destination_) == pathDestinationCell_) {
        // Still the same cell: follow the destination without waiting for the next path.
        corners_.back().x = destination_.x;
        corners_.back().z = destination_.z;
    }
    const Vec3 pos = transform().position();
    const Vec3 v = DesiredVelocity(pos, dt);
    // Stored before the canMove test, so the wish can be read even while the object is left alone.
    desiredVelocity_ = v;
    if (!canMove) return;
    if (body) {
        // The vertical speed is passed through so that falling goes on; with no path v is zero and
        // the body is stopped horizontally.
        const Vec3 current = body->velocity();
        body->SetVelocity({v.x, current.y, v.z});
    } else if (v.x != 0 || v.z != 0) {
        transform().SetPosition(pos + v * dt);
    }
    Turn(v, dt);
}

void PathAgent::OnPhysicsStep() {
    Rigidbody* body = body_.Get();
    if (!body || body->isKinematic || !body->isActiveAndEnabled()) return;
    Tick(Time::fixedDeltaTime, body);
}

void PathAgent::OnFrame() {
    Rigidbody* body = body_.Get();
    if (body && !body->isKinematic && body->isActiveAndEnabled()) return;
    Tick(Time::deltaTime, nullptr);
}

}  // namespace engine
