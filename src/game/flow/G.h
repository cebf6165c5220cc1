#pragma once
#include <string>
#include <string_view>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "game/data/DataCenter.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Transform;
}

namespace game {

/// Shared constants, the one item store and small helpers.
struct G {
    // Stored-settings keys.
    static inline const std::string AUDIO = "Audio";
    static inline const std::string HAPTICS = "Haptics";
    static inline const std::string LEVEL = "Level";
    static inline const std::string DATA_CENTER = "data_center";
    /// Where a stored item text that could not be read is kept.
    static inline const std::string DATA_CENTER_DAMAGED = "data_center_damaged";
    static inline const std::string FIRST_LOGIN_TIME = "first_login_time";
    static inline const std::string LOGIN_TIME = "login_time";
    // Item keys.
    static inline const std::string MONEY = "Money";
    // Pool names.
    static inline const std::string TREEPOOL = "TreePool";
    static inline const std::string WOODPOOL = "WoodPool";
    static inline const std::string PICKWOODPOOL = "PickWoodPool";
    static inline const std::string HEATHPOOL = "HeathPool";
    static inline const std::string COINPOOL = "CoinPool";
    static inline const std::string NUMBER_POOL_NAME = "number_pool";
    static inline const std::string SHELLPOOL = "ShellPool";
    static inline const std::string ARROWPOOL = "ArrowPool";
    static inline const std::string THROWSTONEPOOL = "ThrowStonePool";
    static inline const std::string RAGEUIPOOL = "RageUIPool";
    static inline const std::string RAGEUIFXPOOL = "RageUIFxPool";
    static inline const std::string STONEPOOL = "StonePool";

    static constexpr float FLY_COINS_DURATION = 0.5f;

    /// The item store of the process, kept in the engine context; it survives scene loads.
    static inline DataCenter& dc = engine::Context::Get().Part<DataCenter>();

    /// Short money text: 1.5K, 2.5M, 1.0B; up to 1000 (and negatives) as plain integers.
    static std::string FormatNum(int num);
    /// Seconds as mm:ss (minutes not capped: 3600 gives 60:00).
    static std::string FormatTime(int num);
    /// True with the given probability.
    static bool Guess(float probability);
    /// Degrees from p1 toward p2, in (-180, 180].
    static float PointToAngle(engine::Vec2 p1, engine::Vec2 p2);
    /// The same in the ground plane: 0 along +x, 90 along +z.
    static float PointToAngle(engine::Vec3 p31, engine::Vec3 p32);
    static float PointXZDistance(engine::Vec3 a, engine::Vec3 b);
    /// The pool of a tree kind's wood pieces: "WoodPool_" + kind + "Wood".
    static std::string WoodPoolName(std::string_view treeKind);
    /// The same for a kind of tree, without building the text again.
    static const std::string& WoodPoolName(TreeType treeKind);
    /// A floating number from the pool "number_pool" at `pos`.
    static void ShowNumber(const std::string& v, engine::Color colour, engine::Vec3 pos);
    /// Whether `touchPos`, taken as a viewport point, lies above 1 - screenTop on the screen.
    static bool ScreenUpTouchBan(engine::Vec2 touchPos, float screenTop);
    /// Destroys the object of every child of `container`.
    static void CleanContentContainer(engine::Transform& container);

    /// Logs "name: [ a b c ]".
    template <typename Seq>
    static void DebugArray(const Seq& arr, const std::string& arrName) {
        std::string line = arrName.empty() ? std::string() : arrName + ": ";
        line += "[ ";
        for (const auto& e : arr) line += fmt::format("{} ", e);
        line += "]";
        engine::Log::Debug("{}", line);
    }

    /// The device's decimal separator used by FormatNum; read from the user's locale on first use.
    static char DecimalSeparator();
    static void SetDecimalSeparator(char c);
};

}  // namespace game
