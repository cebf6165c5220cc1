/*
 * Exposes a canvas's layout fields, keeps it in the UI system's list while it is enabled, and
 * tells that system whether it is a root and how many screen pixels one of its units covers.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Canvas) {
    b.Field("renderMode", &Canvas::renderMode);
    b.Field("sortingOrder", &Canvas::sortingOrder);
    b.Field("referenceResolution", &Canvas::referenceResolution);
    b.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    // Blending in log space keeps a canvas that matches half and half fair to both axes: doubling the
    // width and halving the height leaves the scale at 1.
    float w = std::log2(screen.x / reference.x), h = std::log2(screen.y / reference.y);
    // Against a 750 x 1334 reference, a 1500 x 1334 screen gives w = 1 and h = 0: match 0 scales
    // by 2, match 1 by 1, match 0.5 by about 1.41.
    return std::exp2(w + (h - w) * match);
}

float Canvas::scaleFactor() const {
    if (!isScreenSpace()) return 1;
    Vec2 screen = MainLoop::HasCurrent() ? MainLoop::Current().GetSystem<UiSystem>().screenSize() : Vec2(750, 1334);
    return ScaleFor(screen, referenceResolution, matchWidthOrHeight);
}

bool Canvas::IsRoot() const {
    const uint64_t now = SceneObject::structureChanges();
    if (rootKnownAt_ != now) {
        const Transform* p = transform().parent();
        // The search starts at the parent, so this canvas does not find itself.
        root_ = !p || !p->gameObject().GetComponentInParent<Canvas>();
        rootKnownAt_ = now;
    }
    return root_;
}

void Canvas::OnEnable() { MainLoop::Current().GetSystem<UiSystem>().Add(this); }

void Canvas::OnDisable() {
    if (UiSystem* ui = MainLoop::Current().FindSystem<UiSystem>()) ui->Remove(this);
}

}  // namespace engine
