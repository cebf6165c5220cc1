/*
 * Turns the polled touch or mouse state into start, move, stationary and end callbacks.
 * UserControl is meant to run once per frame and picks the source: any finger down wins over the
 * mouse. Touches already carry a phase and map straight to a handler, while the mouse path derives
 * its events from the button state, `moving` and the previous position.
 */
#include "game/flow/UserInput.h"

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace game {

using engine::Input;
using engine::TouchPhase;
using engine::Vec2;

// This form leaves controlStationary empty; Report skips empty handlers, so resting input is then
// silently dropped.
UserInput::UserInput(Handler start, Handler move, Handler end)
    : controlStart(std::move(start)), controlMove(std::move(move)), controlEnd(std::move(end)) {}

UserInput::UserInput(Handler start, Handler move, Handler stationary, Handler end)
    : controlStart(std::move(start)),
      controlMove(std::move(move)),
      controlStationary(std::move(stationary)),
      controlEnd(std::move(end)) {}

void UserInput::UserControl(bool isMaskUI) {
    if (Input::touchCount() > 0) TouchControl(isMaskUI);
    else MouseControl(isMaskUI);
}

void UserInput::TouchControl(bool isMaskUI) {
    const engine::Touch touch = Input::GetTouch(0);
    // The mask applies to each phase, so no handler runs for a frame in which the finger is over a
    // control.
    if (isMaskUI && engine::EventSystem::IsPointerOverControl(touch.fingerId)) return;
    switch (touch.phase) {
        case TouchPhase::Began: Report(controlStart, touch.position); break;
        case TouchPhase::Moved: Report(controlMove, touch.position); break;
        case TouchPhase::Stationary: Report(controlStationary, touch.position); break;
        case TouchPhase::Ended: Report(controlEnd, touch.position); break;
        case TouchPhase::Canceled: break;
    }
}

void UserInput::MouseControl(bool isMaskUI) {
    const engine::Vec3 pos = Input::mousePosition();
    const Vec2 pos2(pos.x, pos.y);
    // The HUD test walks the whole screen UI: only asked when the button is down or just released.
    auto masked = [&] { return isMaskUI && engine::EventSystem::IsPointerOverControl(pos2); };
    if (Input::GetMouseButton(0)) {
        if (!masked()) {
            // A press that began over the HUD gets its start on the first frame the pointer is
            // clear of it. The same frame goes on to report a move or stationary event as well.
            if (!moving) {
                moving = true;
                Report(controlStart, pos2);
            }
            // With the threshold at 1, going from (100, 100) to (103, 104) is 5 pixels and a move;
            // going to (100.5, 100) is stationary.
            if (glm::distance(prevPos, pos) >= threshold) Report(controlMove, pos2);
            else Report(controlStationary, pos2);
        }
    } else if (Input::GetMouseButtonUp(0) && !masked()) {
        moving = false;
        Report(controlEnd, pos2);
    }
    // Stored with the button up too, so the first frame of a press is compared with the frame just
    // before it.
    prevPos = pos;
}

}  // namespace game
