/*
 * Holds the names that scenes are loaded by, kept in one place.
 */
#pragma once
#include <string>

namespace game {

/// Scene names.
struct Scenes {
    static inline const std::string PLAY_SCENE = "PlayScene";
    static inline const std::string SHOP_SCENE = "ShopScene";
};

}  // namespace game
