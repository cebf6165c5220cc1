#pragma once
#include <map>
#include <string>
#include <vector>

namespace game {

struct LevelData {
    int id = 0;
    int showAd = 0;
    template <typename R>
    void Fields(R& r) {
        r("id", id);
        r("showAd", showAd);
    }
};

struct AdsConfig {
    int masterSwitch = 0;
    std::vector<int> retryAdSeq;
    int retryAdPeriod = 0;
    int noNextLevelAdsDays = 0;
    int nextLevelSafeDuration = 0;
    template <typename R>
    void Fields(R& r) {
        r("masterSwitch", masterSwitch);
        r("retryAdSeq", retryAdSeq);
        r("retryAdPeriod", retryAdPeriod);
        r("noNextLevelAdsDays", noNextLevelAdsDays);
        r("nextLevelSafeDuration", nextLevelSafeDuration);
    }
};

/// Touch radii of the game data; the joystick keeps its own fixed radii.
struct UserConfig {
    float minTouchRadius = 0;
    float maxTouchRadius = 0;
    template <typename R>
    void Fields(R& r) {
        r("minTouchRadius", minTouchRadius);
        r("maxTouchRadius", maxTouchRadius);
    }
};

struct BeastConfig {
    template <typename R>
    void Fields(R&) {}
};

struct PlayerConfig {
    template <typename R>
    void Fields(R&) {}
};

struct TreeConfig {
    std::string nameStr;  ///< one of "TreeHeight", "TreeMid", "TreeShort"
    int count = 0;
    template <typename R>
    void Fields(R& r) {
        r("nameStr", nameStr);
        r("count", count);
    }
};

/// The shipped game data resource "game_data".
struct GameData {
    std::vector<LevelData> levels;
    AdsConfig adsConfig;
    UserConfig userConfig;
    std::vector<BeastConfig> beasts;
    std::vector<TreeConfig> trees;
    /// Built by Init: level id -> record (a later duplicate id wins).
    std::map<int, LevelData> levelDict;
    int maxRetryAdSeqId = 0;

    template <typename R>
    void Fields(R& r) {
        r("levels", levels);
        r("adsConfig", adsConfig);
        r("userConfig", userConfig);
        r("beasts", beasts);
        r("trees", trees);
        r("maxRetryAdSeqId", maxRetryAdSeqId);
    }

    void Init();
    /// What the game cannot play with (no level, no tree kind, a tree name that is no tree kind), each
    /// naming its field.
    std::vector<std::string> Problems() const;
    /// Level k is entry k - 1 by position; a blank record past the end.
    LevelData GetLevelData(int curLevel) const;
    static LevelData FakeLevelData(int curLevel);
};

}  // namespace game
