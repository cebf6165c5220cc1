// The game data (levels, waves, tree kinds) and the stored item data.
#include "FuzzCommon.h"
#include "game/data/DataCenter.h"
#include "game/data/DataManager.h"
#include "game/data/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const std::string text = fuzz::Text(data, size);
    engine::Result<game::GameData> gd = game::DataManager::ParseObject<game::GameData>(text, "game_data.json");
    if (gd) gd->Init();
    else (void)gd.Message();
    game::DataCenter dc;
    (void)dc.LoadItems(text).Message();
    return 0;
}
