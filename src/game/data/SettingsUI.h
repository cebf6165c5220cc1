#pragma once
#include "engine/core/Component.h"

namespace game {

class Switch;

/// The settings panel: the sound and vibration switches, mirrored from the stored settings.
class SettingsUI : public engine::Component {
    ENGINE_COMPONENT(SettingsUI, engine::Component)
public:
    engine::Ref<Switch> audioSwitch;
    engine::Ref<Switch> hapticsSwitch;
    bool audioOn = true;
    bool hapticsOn = true;

    void OnStart() override;
    void Show();
    void Hide();
    void ToggleAudio();
    void ToggleHaptics();
};

}  // namespace game
