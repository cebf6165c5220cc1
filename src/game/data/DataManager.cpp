#include "game/data/DataManager.h"

namespace game {

DataManager& DataManager::GetInstance() {
    static DataManager instance;
    return instance;
}

}  // namespace game
