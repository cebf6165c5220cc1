/*
 * Readies the parsed game data, lists its faults as text and looks up levels. DataCenter::Load
 * runs Init first and then logs what Problems returns; neither stops the game.
 */
#include "game/data/GameData.h"

#include <algorithm>

#include "game/flow/GameTypes.h"

namespace game {

void GameData::Init() {
    for (const LevelData& l : levels) levelDict[l.id] = l;
    // Only ever raises the value read from the data: 5 with retryAdSeq {2, 7} becomes 7, with {2,
    // 3} it stays 5.
    for (int seq : adsConfig.retryAdSeq) maxRetryAdSeqId = std::max(maxRetryAdSeqId, seq);
}

std::vector<std::string> GameData::Problems() const {
    std::vector<std::string> out;
    if (levels.empty()) out.push_back("levels: none listed; the first level section is played");
    if (trees.empty()) out.push_back("trees: none listed; no tree pools are built");
    for (size_t i = 0; i < trees.size(); ++i) {
        bool known = false;
        for (TreeType t : {TreeType::TreeHeight, TreeType::TreeMid, TreeType::TreeShort})
            known |= trees[i].nameStr == TreeTypeName(t);
        if (!known)
            out.push_back("trees[" + std::to_string(i) + "].nameStr: \"" + trees[i].nameStr +
                          "\" is no tree kind (TreeHeight, TreeMid, TreeShort)");
    }
    return out;
}

LevelData GameData::GetLevelData(int curLevel) const {
    // With three levels, 1 to 3 read entries 0 to 2; 0, negatives and 4 get the blank record.
    if (static_cast<int>(levels.size()) < curLevel || curLevel < 1) return FakeLevelData(curLevel);
    return levels[curLevel - 1];
}

LevelData GameData::FakeLevelData(int) { return LevelData{}; }

}  // namespace game
