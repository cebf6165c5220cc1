/*
 * Stores each node's local position, rotation and scale, and works out world values from them on
 * demand. Setters write the local value and mark caches stale down the subtree; a stale reader
 * brings its parent up to date first, then clears its own flag. Change stamps come from one
 * counter shared by all transforms, so a single number tells whether anything from a node up to
 * its root has changed. SetParent updates both ends of the link, marks the subtree stale and only
 * then lets the object recompute its active state.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Transform) {}

namespace {
uint64_t g_stampCounter = 0;
}

uint64_t Transform::latestChangeStamp() { return g_stampCounter; }

void Transform::MarkDirty() {
    MarkWorldStale();
    // The newest stamp of all is the newest along any chain.
    changeStamp_ = chainStamp_ = ++g_stampCounter;
    // MarkWorldStale flagged this node too, but the stamp just written is already right.
    // Descendants stay flagged and fetch theirs through the parent.
    stampStale_ = false;
}

void Transform::MarkMoved() {
    MarkPlacementStale();
    changeStamp_ = chainStamp_ = ++g_stampCounter;
    stampStale_ = false;
}

void Transform::MarkWorldStale() {
    dirty_ = inverseDirty_ = rotationDirty_ = stampStale_ = true;
    // Reading a child's world values reads its parent's first, so a child with every cache stale has
    // a whole subtree already stale: an animated skeleton is then marked once per frame, not per bone.
    for (Transform* c : children_)
        if (!(c->dirty_ && c->rotationDirty_ && c->stampStale_)) c->MarkWorldStale();
}

void Transform::MarkPlacementStale() {
    // World rotations do not depend on positions or scales, so they stay.
    dirty_ = inverseDirty_ = stampStale_ = true;
    for (Transform* c : children_)
        if (!(c->dirty_ && c->stampStale_)) c->MarkPlacementStale();
}

void Transform::MarkStampStale() {
    stampStale_ = true;
    for (Transform* c : children_)
        if (!c->stampStale_) c->MarkStampStale();
}

uint64_t Transform::RefreshChainStamp() const {
    // The larger stamp wins: a node last changed at 7 under a parent whose chain reads 9 answers
    // 9. A root has nothing above it and answers its own.
    const uint64_t above = parent_ ? parent_->changeStamp() : 0;
    chainStamp_ = changeStamp_ < above ? above : changeStamp_;
    stampStale_ = false;
    return chainStamp_;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkMoved();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Kept at unit length because the matrix is built straight from this value, and a longer or
    // shorter quaternion would distort it.
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkMoved();
}

const Mat4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        // Translation * rotation * scale written out: multiplying by those matrices' zeros and ones
        // only adds zeros to the same products.
        const glm::mat3 r = glm::mat3_cast(localRotation_);
        Mat4 local;
        local[0] = Vec4(r[0] * localScale_.x, 0);
        local[1] = Vec4(r[1] * localScale_.y, 0);
        local[2] = Vec4(r[2] * localScale_.z, 0);
        local[3] = Vec4(localPosition_, 1);
        // The parent's call refreshes any stale matrix above before this one is multiplied, so no
        // separate pass from the root is needed.
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

const Mat4& Transform::worldToLocalMatrix() const {
    if (inverseDirty_) {
        // The inverse is refreshed only after localToWorldMatrix has cleared dirty_, so a node
        // with dirty_ set has a stale inverse as well. The marking walks can therefore test dirty_
        // alone.
        worldInverse_ = glm::inverse(localToWorldMatrix());
        inverseDirty_ = false;
    }
    return worldInverse_;
}

Vec3 Transform::position() const {
    // A root's matrix holds its local position as it is, so reading it needs no matrix.
    if (!parent_) return localPosition_;
    return Vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (rotationDirty_) {
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
        rotationDirty_ = false;
    }
    return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
    // Undoing the parent's rotation on the left makes parent * local come out as q again.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

// Multiplies axis by axis and ignores rotation, so it is only approximate below a turned node.
// Under a parent scaled (2, 1, 1), a child turned 90 degrees about z still reads (2, 1, 1), though
// its own y axis is the one stretched.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::TransformPoint(const Vec3& local) const { return Vec3(localToWorldMatrix() * Vec4(local, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}
Vec3 Transform::TransformVector(const Vec3& local) const { return Vec3(localToWorldMatrix() * Vec4(local, 0.0f)); }

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
    const Vec3 d = worldPoint - position();
    // A point this close gives no usable direction, so the rotation stays as it is.
    if (glm::length(d) < 1e-6f) return;
    SetRotation(LookRotation(d, up));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // World values are read before detaching, while the old parent still counts towards them.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    const bool wasActive = gameObject().activeInHierarchy();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        // The new parent and its ancestors gained a subtree, so they are stamped. This object is
        // not, as its own subtree is built as before.
        parent_->gameObject().NoteTreeChange();
    } else {
        SceneObject::NoteStructureChange();
    }
    if (keepWorld) {
        // The fields are written directly rather than through the setters, so the subtree is
        // marked once, by the MarkDirty below. That call is needed without keepWorld too, since
        // the same local values mean another place under a new parent.
        localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * wr) : wr;
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        // A world scale of 6 under a parent scale of 2 becomes a local 3. An axis the parent
        // scales by 0 cannot be divided, so it takes the world scale as it is.
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    MarkDirty();
    // Comes last because hooks may run here and read world values or reparent again.
    gameObject().OnHierarchyChanged(wasActive);
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_->gameObject().NoteTreeChange();
    parent_ = nullptr;
    // The chain lost its upper part, so the newest stamp along it may now be an older one.
    MarkStampStale();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts the siblings without this one: moving A to 2 among A, B, C leaves B, C,
    // then puts A at the end.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // The size still includes this node, so it is one too high; the clamp in SetSiblingIndex
    // brings it back to the end.
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Goes down one name for each part of the path. The first child with a matching name is taken, and
// a later one of the same name is not tried if the rest of the path fails. An empty path gives
// this node, and a slash at the end changes nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself, because the walk starts at this node.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
