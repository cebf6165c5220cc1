#pragma once
#include <string_view>
#include <vector>

#include "engine/core/ComponentBase.h"
#include "engine/core/Math.h"

namespace engine {

/// Placement of a scene object: local position, rotation and scale under an optional parent.
class Transform final : public Component {
    ENGINE_COMPONENT(Transform, Component)
public:
    // ---- local ----
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(QuatFromEuler(e)); }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s);

    // ---- world ----
    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(QuatFromEuler(e)); }
    Vec3 lossyScale() const;
    const Mat4& localToWorldMatrix() const;
    const Mat4& worldToLocalMatrix() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    void SetForward(const Vec3& f) { SetRotation(LookRotation(f)); }

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
    Vec3 TransformVector(const Vec3& local) const;

    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    /// Rotates by Euler angles in local space.
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * QuatFromEuler(eulerDegrees)); }
    void LookAt(const Vec3& worldPoint, const Vec3& up = kUp);
    void LookAt(const Transform& target, const Vec3& up = kUp) { LookAt(target.position(), up); }

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    /// With `keepWorld` the world placement stays as it was; otherwise the local values stay.
    void SetParent(Transform* newParent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    using ChildList = std::vector<Transform*, PoolAllocator<Transform*>>;
    const ChildList& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    /// Finds a descendant by a path of child names ("a/b/c").
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    /// Bumped on every change of this transform or an ancestor; systems compare it to skip syncing.
    uint64_t changeStamp() const { return stampStale_ ? RefreshChainStamp() : chainStamp_; }
    /// The newest stamp handed to any transform: unchanged means no transform changed since it was read.
    static uint64_t latestChangeStamp();

    // Used by the scene runtime when an object is destroyed.
    void DetachFromParent();

private:
    void MarkDirty();
    /// MarkDirty for a change of position or scale only.
    void MarkMoved();
    void MarkWorldStale();
    void MarkPlacementStale();
    void MarkStampStale();
    uint64_t RefreshChainStamp() const;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    ChildList children_;
    mutable Mat4 world_{1.0f};
    // World rotation and inverse matrix, kept like world_ since placing children reads them often.
    mutable Mat4 worldInverse_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable bool dirty_ = true;
    mutable bool inverseDirty_ = true;
    mutable bool rotationDirty_ = true;
    // The newest stamp along the chain to the root, kept like the matrices: stale for a whole subtree
    // below a change, so a steady object answers without climbing.
    mutable bool stampStale_ = true;
    mutable uint64_t chainStamp_ = 0;
    uint64_t changeStamp_ = 0;
};

}  // namespace engine
