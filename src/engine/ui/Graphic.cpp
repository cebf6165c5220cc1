#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Graphic) {
    b.Field("color", &Graphic::color);
    b.Field("raycastTarget", &Graphic::raycastTarget);
}

UiRect Graphic::LocalRect() const {
    if (const RectTransform* rt = GetComponent<RectTransform>()) return rt->rect();
    // Without a rect of its own a graphic covers its parent's, seen from where it sits.
    const Transform* parent = transform().parent();
    const RectTransform* prt = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!prt) return {};
    UiRect r = prt->rect();
    r.x -= transform().localPosition().x;
    r.y -= transform().localPosition().y;
    return r;
}

}  // namespace engine
