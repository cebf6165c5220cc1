/*
 * Answers pointer queries by turning a finger or the mouse into a screen point and raycasting the
 * running loop's UI there. With no loop or no UI system the raycast gives null, hence false.
 */
#include "engine/ui/EventSystem.h"

#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

namespace engine {

Graphic* EventSystem::RaycastTop(Vec2 screenPoint) {
    if (!MainLoop::HasCurrent()) return nullptr;
    UiSystem* ui = MainLoop::Current().FindSystem<UiSystem>();
    return ui ? ui->Raycast(screenPoint) : nullptr;
}

bool EventSystem::IsPointerOverControl(Vec2 screenPoint) { return RaycastTop(screenPoint) != nullptr; }

bool EventSystem::IsPointerOverControl(int fingerId) {
    // A finger id is not an index into the touches, so the list is searched.
    for (const Touch& t : Input::touches())
        if (t.fingerId == fingerId) return IsPointerOverControl(t.position);
    return false;
}

bool EventSystem::IsPointerOverControl() {
    if (Input::touchCount() > 0) return IsPointerOverControl(Input::GetTouch(0).position);
    return IsPointerOverControl(Vec2(Input::mousePosition()));
}

}  // namespace engine
