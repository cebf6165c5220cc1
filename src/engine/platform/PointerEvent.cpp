/*
 * Turns each pointer event into one call on Input: mouse kinds become button or move injections,
 * finger kinds become touches with the matching phase.
 */
#include "engine/platform/PointerEvent.h"

#include "engine/input/Input.h"

namespace engine {

void InjectPointerEvent(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::Kind::MouseDown:
            // For mouse buttons, the finger field carries the button number.
            Input::InjectMouseButton(e.finger, true, e.position);
            break;
        case PointerEvent::Kind::MouseUp:
            Input::InjectMouseButton(e.finger, false, e.position);
            break;
        case PointerEvent::Kind::MouseMove:
            Input::InjectMouseMove(e.position);
            break;
        case PointerEvent::Kind::FingerDown:
            Input::InjectTouch(e.finger, TouchPhase::Began, e.position);
            break;
        case PointerEvent::Kind::FingerMove:
            Input::InjectTouch(e.finger, TouchPhase::Moved, e.position);
            break;
        case PointerEvent::Kind::FingerUp:
            Input::InjectTouch(e.finger, TouchPhase::Ended, e.position);
            break;
        case PointerEvent::Kind::FingerCancel:
            // Kept apart from Ended so that a touch broken off can be told from a finger lifted
            // normally.
            Input::InjectTouch(e.finger, TouchPhase::Canceled, e.position);
            break;
    }
}

}  // namespace engine
