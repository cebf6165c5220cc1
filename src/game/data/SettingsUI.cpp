/*
 * Keeps the audio and haptics flags in step with the stored settings. Start-up reads both and
 * flips the switches that must show "off"; later each toggle method flips its flag and writes it
 * back, while the switch changes its own picture.
 */
#include "game/data/SettingsUI.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/StoredSettings.h"
#include "game/data/Switch.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(SettingsUI) {
    b.Field("audioSwitch", &SettingsUI::audioSwitch);
    b.Field("hapticsSwitch", &SettingsUI::hapticsSwitch);
    b.Method("Show", &SettingsUI::Show);
    b.Method("Hide", &SettingsUI::Hide);
    b.Method("ToggleAudio", &SettingsUI::ToggleAudio);
    b.Method("ToggleHaptics", &SettingsUI::ToggleHaptics);
}

void SettingsUI::OnStart() {
    auto& settings = engine::StoredSettings::Get();
    const int a = settings.GetInt(G::AUDIO, 1);
    audioOn = a == 1;
    // One Toggle turns a switch from its initial "on" to "off"; it writes no setting. A stored 0,
    // or any value but 1, ends up here.
    if (a != 1 && audioSwitch) audioSwitch->Toggle();
    const int h = settings.GetInt(G::HAPTICS, 1);
    hapticsOn = h == 1;
    if (h != 1 && hapticsSwitch) hapticsSwitch->Toggle();
}

void SettingsUI::Show() { gameObject().SetActive(true); }
void SettingsUI::Hide() { gameObject().SetActive(false); }

void SettingsUI::ToggleAudio() {
    audioOn = !audioOn;
    engine::StoredSettings::Get().SetInt(G::AUDIO, audioOn ? 1 : 0);
}

void SettingsUI::ToggleHaptics() {
    hapticsOn = !hapticsOn;
    engine::StoredSettings::Get().SetInt(G::HAPTICS, hapticsOn ? 1 : 0);
}

}  // namespace game
