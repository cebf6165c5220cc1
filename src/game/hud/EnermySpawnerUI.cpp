/*
 * Gives out indicator widgets through a cursor that only moves forward, so no two calls get the
 * same list entry and none is taken back. Running out logs a warning and returns null, which
 * callers must handle.
 */
#include "game/hud/EnermySpawnerUI.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(EnermySpawnerUI) { b.Field("PosUIList", &EnermySpawnerUI::PosUIList); }

engine::SceneObject* EnermySpawnerUI::CurPosUI() {
    if (current < 0 || current >= static_cast<int>(PosUIList.size())) {
        engine::Log::Warning("EnermySpawnerUI on {} has no indicator widget left ({} in the list)", name(),
                             PosUIList.size());
        return nullptr;
    }
    return PosUIList[current++].Get();
}

}  // namespace game
