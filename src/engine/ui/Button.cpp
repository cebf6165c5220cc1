/*
 * Turns a click into calls: first the handler named in onClick, looked up among the running loop's
 * objects, then the listeners added from code. Click does not consult IsInteractable, so a caller
 * that must respect disabled buttons asks it first.
 */
#include "engine/ui/Button.h"

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Button) {
    b.Field("onClick", &Button::onClick);
    b.Field("arg", &Button::arg);
    b.Field("interactable", &Button::interactable);
    b.Method("Click", &Button::Click);
}

bool Button::IsInteractable() const {
    if (!interactable) return false;
    // The walk starts at the button's own object, so a group beside it counts too. Disabled groups
    // are passed over.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>();
        if (g && g->enabled() && !g->interactable) return false;
    }
    return true;
}

void Button::Click() {
    if (!onClick.empty()) {
        size_t dot = onClick.find('.');
        // "GameManager.TowerBtnChoose" splits at the first dot into type and method; with no dot
        // the type stays null and the registry is not asked.
        const TypeInfo* type = dot == std::string::npos ? nullptr : TypeRegistry::Get().Find(onClick.substr(0, dot));
        if (!type) {
            Log::Warning("button {}: handler \"{}\" names no component type", gameObject().name(), onClick);
        } else {
            const std::string method = onClick.substr(dot + 1);
            Component* target = nullptr;
            // The first live match in object order wins; IsA also accepts types derived from the
            // named one.
            for (const auto& o : MainLoop::Current().objects()) {
                if (o->destroyed() || !o->activeInHierarchy()) continue;
                for (const auto& c : o->components())
                    if (!c->runtime().destroyed && c->isActiveAndEnabled() && c->Type().IsA(*type)) {
                        target = c.get();
                        break;
                    }
                if (target) break;
            }
            if (target) target->CallMethod(method, CallArg(arg));
            else Log::Warning("button {}: no active {} for \"{}\"", gameObject().name(), type->name, onClick);
        }
    }
    // Handlers may add or clear listeners; call the ones present at the click.
    std::vector<std::function<void()>> listeners = listeners_;
    for (auto& f : listeners) f();
}

}  // namespace engine
