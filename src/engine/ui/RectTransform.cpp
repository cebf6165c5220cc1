/*
 * Turns anchors, pivot and size delta into a rectangle and keeps the anchored position and the
 * Transform's local position in agreement. SyncWithin does this by comparing the local position
 * with the one it last recorded, then placing the element from its parent's rectangle. Sync looks
 * up the parent's size itself, while a walk down the tree hands it in.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(RectTransform) {
    b.Field("anchorMin", &RectTransform::anchorMin);
    b.Field("anchorMax", &RectTransform::anchorMax);
    b.Field("pivot", &RectTransform::pivot);
    b.Field("anchoredPosition", &RectTransform::anchored_);
    b.Field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::OnCreate() { Sync(); }

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::SizeWithin(const RectTransform* parent, Vec2 parentSize) const {
    if (driven_) return drivenSize_;
    // Anchors 0 to 1 in a parent 750 wide with a sizeDelta of -20 give 730; equal anchors span
    // nothing, so sizeDelta is the whole size.
    Vec2 span = parent ? parentSize * (anchorMax - anchorMin) : Vec2(0, 0);
    return span + sizeDelta;
}

Vec2 RectTransform::size() const {
    // Without a driven size this climbs parent by parent, until a driven rect or a root ends it.
    if (driven_) return drivenSize_;
    const RectTransform* parent = parentRect();
    return SizeWithin(parent, parent ? parent->size() : Vec2(0, 0));
}

UiRect RectTransform::rect() const { return RectOfSize(size()); }

void RectTransform::Sync() {
    const RectTransform* parent = parentRect();
    SyncWithin(parent, parent ? parent->size() : Vec2(0, 0));
}

Vec2 RectTransform::SyncWithin(const RectTransform* parent, Vec2 parentSize) {
    // A root (no parent rect) is placed by its Transform alone.
    if (!parent) {
        anchored_ = Vec2(transform().localPosition());
        lastLocal_ = anchored_;
        synced_ = true;
        return SizeWithin(nullptr, parentSize);
    }
    const UiRect pr = parent->RectOfSize(parentSize);
    const Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
    // In a 200 x 100 parent with a centred pivot, min is (-100, -50), so anchor (1, 1) lands at
    // (100, 50).
    const Vec2 reference = pr.min() + pr.size() * anchor;
    Vec3 local = transform().localPosition();
    // Someone moved the Transform since we last placed it: that move is the new anchored position.
    if (synced_ && Vec2(local) != lastLocal_) anchored_ = Vec2(local) - lastReference_;
    Vec2 wanted = reference + anchored_;
    if (!synced_ || wanted != Vec2(local)) transform().SetLocalPosition({wanted.x, wanted.y, local.z});
    lastLocal_ = wanted;
    // The next sync measures an outside move from this reference; using the new one would count a
    // parent's resize as part of the move.
    lastReference_ = reference;
    synced_ = true;
    return SizeWithin(parent, parentSize);
}

Vec2 RectTransform::anchoredPosition() {
    Sync();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    // Takes in a pending Transform move first; otherwise the second Sync would find it and
    // overwrite p.
    Sync();
    anchored_ = p;
    Sync();
}

void RectTransform::SetDrivenSize(Vec2 s) {
    driven_ = true;
    drivenSize_ = s;
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    const UiRect r = rect();
    const Mat4& m = transform().localToWorldMatrix();
    // TransformPoint's sums, (m0 x + m1 y) + (m2 z + m3), with the products the corners share made once.
    const Vec3 x0 = Vec3(m[0]) * r.xMin(), x1 = Vec3(m[0]) * r.xMax();
    const Vec3 y0 = Vec3(m[1]) * r.yMin(), y1 = Vec3(m[1]) * r.yMax();
    const Vec3 rest = Vec3(m[2]) * 0.0f + Vec3(m[3]);
    out[0] = (x0 + y0) + rest;
    out[1] = (x0 + y1) + rest;
    out[2] = (x1 + y1) + rest;
    out[3] = (x1 + y0) + rest;
}

}  // namespace engine
