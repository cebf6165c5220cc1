#pragma once
// Enumerations shared by every subsystem of the game.

namespace game {

enum class GamePhase { Prepare = 0, Start = 1, Play = 2, GameOver = 3, DoNothing = 4 };
enum class ItemType { Wood = 0, Stone = 1, Heath = 2, Coin = 3 };
enum class TreeType { TreeHeight = 0, TreeMid = 1, TreeShort = 2 };
enum class EnermyType { MeleeMonKey = 0, MeleeGorilla = 1, RangeMonkey = 2 };
enum class EnermyStatus { Idle = 0, Walk = 1, Attack = 2, Die = 3, Hit = 4 };
enum class TargetType { Player = 0, Tower = 1 };
enum class MaterialUse { Build = 0, Repair = 1 };
enum class PlayerStatus { Idle = 0, Walk = 1, Run = 2, Skill = 3 };
enum class BeastStatus { Idle = 0, Walk = 1, Attack = 2, Eat = 3, Die = 4 };

/// Names of the tree kinds as the game data and the pool names write them.
inline const char* TreeTypeName(TreeType t) {
    switch (t) {
        case TreeType::TreeHeight: return "TreeHeight";
        case TreeType::TreeMid: return "TreeMid";
        case TreeType::TreeShort: return "TreeShort";
    }
    return "";
}

}  // namespace game
