// The game data (levels, waves, tree kinds) and the stored item data.
#include "FuzzCommon.h"
#include "game/data/DataCenter.h"
#include "game/data/DataManager.h"
#include "game/data/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::string text = fuzz::Text(data, size);
    game::GameData gd;
    if (game::DataManager::ParseObject(text, "game_data.json", gd).empty()) gd.Init();
    game::DataCenter dc;
    std::string error;
    dc.LoadItems(text, error);
    return 0;
}
