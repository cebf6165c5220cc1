/*
 * Searches the current loop's buttons for one that matches and can be pressed, and returns its
 * middle as a place to tap.
 */
#include "app/ButtonFinder.h"

#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace app {

bool FindBoundButton(const std::string& handler, bool hasArg, int arg, engine::Vec2& centre) {
    using namespace engine;
    std::vector<Button*> buttons;
    MainLoop::Current().FindObjectsOfType<Button>(buttons);
    for (Button* b : buttons) {
        // An argument mismatch rules a button out only when hasArg is set.
        if (b->onClick != handler || (hasArg && b->arg != arg)) continue;
        if (!b->isActiveAndEnabled() || !b->IsInteractable()) continue;
        RectTransform* rt = b->GetComponent<RectTransform>();
        if (!rt) continue;
        Vec3 corners[4];
        rt->GetWorldCorners(corners);
        // Corners 0 and 2 are diagonal: (100, 40) and (300, 100) give (200, 70).
        centre = Vec2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
        return true;
    }
    return false;
}

}  // namespace app
