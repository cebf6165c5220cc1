#include "game/data/GameData.h"

#include <algorithm>

namespace game {

void GameData::Init() {
    for (const LevelData& l : levels) levelDict[l.id] = l;
    for (int seq : adsConfig.retryAdSeq) maxRetryAdSeqId = std::max(maxRetryAdSeqId, seq);
}

LevelData GameData::GetLevelData(int curLevel) const {
    if (static_cast<int>(levels.size()) < curLevel || curLevel < 1) return FakeLevelData(curLevel);
    return levels[curLevel - 1];
}

LevelData GameData::FakeLevelData(int) { return LevelData{}; }

}  // namespace game
