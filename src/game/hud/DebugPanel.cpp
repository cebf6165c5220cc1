/*
 * Switches the test panel on and off. Both buttons play the tap sound first, even when opening is
 * then refused. Open depends on the shared `allowed` flag, which is off by default, while Close
 * works without it.
 */
#include "game/hud/DebugPanel.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/data/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DebugPanel) {
    b.Field("panel", &DebugPanel::panel);
    b.Method("Open", &DebugPanel::Open);
    b.Method("Close", &DebugPanel::Close);
}

void DebugPanel::Open() {
    if (AudioManager::instance) AudioManager::instance->Tap();
    if (!allowed) {
        engine::Log::Info("the test panel opens only when the game runs with --debug");
        return;
    }
    if (panel) panel->SetActive(true);
}

void DebugPanel::Close() {
    if (AudioManager::instance) AudioManager::instance->Tap();
    if (panel) panel->SetActive(false);
}

}  // namespace game
