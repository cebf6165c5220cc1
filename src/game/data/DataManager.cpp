/*
 * Hands out the single DataManager held by the current engine context.
 */
#include "game/data/DataManager.h"

#include "engine/core/Context.h"

namespace game {

DataManager& DataManager::GetInstance() { return engine::Context::Get().Part<DataManager>(); }

}  // namespace game
