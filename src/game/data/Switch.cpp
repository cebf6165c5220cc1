/*
 * Flips a button between two sprites, on a press or when other code calls Toggle, as the settings
 * panel does at start.
 */
#include "game/data/Switch.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/data/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Switch) {
    b.Field("spOn", &Switch::spOn);
    b.Field("spOff", &Switch::spOff);
    b.Field("IsOn", &Switch::IsOn);
    b.Method("Toggle", &Switch::Toggle);
}

void Switch::OnCreate() {
    img = GetComponent<engine::Image>();
    // The button's bound handler (the setting) runs first, then the picture flips.
    if (auto* button = GetComponent<engine::Button>()) {
        // The listener holds a reference that it tests before use, instead of a bare pointer to
        // this switch.
        engine::Ref<Switch> self(this);
        button->AddListener([self] {
            if (self) self->Toggle();
        });
    }
}

void Switch::Toggle() {
    if (AudioManager::instance) AudioManager::instance->Tap();
    IsOn = !IsOn;
    if (img) img->sprite = IsOn ? spOn : spOff;
}

}  // namespace game
