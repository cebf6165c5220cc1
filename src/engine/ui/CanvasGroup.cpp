/*
 * Registers the group's fields by name; the values take effect elsewhere, for example in
 * Button::IsInteractable.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(CanvasGroup) {
    b.Field("alpha", &CanvasGroup::alpha);
    b.Field("interactable", &CanvasGroup::interactable);
    b.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace engine
