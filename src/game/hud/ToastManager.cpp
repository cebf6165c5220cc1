/*
 * Finds the scene's toast by name, caches it in static references and passes messages to it. Show
 * calls Prepare each time, but the search is repeated only once the cached canvas is gone.
 */
#include "game/hud/ToastManager.h"

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "game/hud/Toast.h"

namespace game {

void ToastManager::Prepare() {
    if (canvas) return;
    canvas = engine::Scene::Find("Canvas");
    theToast.Reset();
    curToast.Reset();
    if (!canvas) return;
    for (engine::Transform* child : canvas->transform().children())
        if (child->gameObject().name() == "Toast") {
            theToast = &child->gameObject();
            break;
        }
    if (theToast) curToast = theToast->GetComponent<Toast>();
}

void ToastManager::Show(const std::string& text, float duration) {
    Prepare();
    if (!theToast || !curToast) {
        engine::Log::Warning("no toast to show \"{}\": the scene needs \"Canvas\" with a child \"Toast\"", text);
        return;
    }
    // The last sibling is drawn on top of the canvas's other children.
    theToast->transform().SetAsLastSibling();
    curToast->ShowToast(text, duration);
}

}  // namespace game
