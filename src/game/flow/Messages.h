#pragma once
#include <string>

namespace game {

/// User messages for toasts.
struct Messages {
    static inline const std::string NO_ADS = "No ads now, try later :(";
    static inline const std::string NO_MONEY = "Not enough money :(";
};

}  // namespace game
