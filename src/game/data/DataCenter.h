#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Result.h"
#include "game/data/GameData.h"

namespace game {

/// The stored form of the item map: parallel lists, pair i being (keys[i], values[i]).
struct TransformDictionary {
    std::vector<std::string> keys;
    std::vector<int> values;
    template <typename R>
    void Fields(R& r) {
        r("keys", keys);
        r("values", values);
    }
    /// Compact JSON text, keys first: {"keys":["Money"],"values":[57]}.
    std::string ToJson() const;
    /// Parses stored text; the error says what is wrong with it.
    static engine::Result<TransformDictionary> Parse(const std::string& text);
};

/// The player's inventory (item key -> amount) and the loaded game data.
class DataCenter {
public:
    GameData gd;
    /// Item key -> amount, in the order the keys were first added (the stored order).
    std::vector<std::pair<std::string, int>> items;

    int GetItemAmount(const std::string& itemKey) const;
    bool HasEnoughItems(const std::string& itemKey, int targetAmount) const;
    /// False and no change when less than `amount` is held.
    bool UseItem(const std::string& itemKey, int amount);
    /// Negative amounts subtract; nothing stops at zero, only at the ends of int.
    void AddItem(const std::string& itemKey, int amount);

    bool HasEnoughMoney(int amount) const;
    int GetMoney() const;
    void AddMoney(int amount);
    void UseMoney(int amount);

    /// Writes the items under "data_center" and flushes the stored settings. When that fails the
    /// player is told once by a toast (again only after a save has worked in between).
    void Save();
    static inline const std::string kSaveFailedText = "Progress cannot be saved";
    bool saveFailureShown = false;
    /// Reads "game_data" and the stored items. A damaged stored text is kept aside under
    /// "data_center_damaged" and the items stay as they were in memory.
    void Load();
    /// The items from a stored text; false (items untouched, `error` set) when the text is damaged.
    engine::Result<void> LoadItems(const std::string& text);

private:
    int* Find(const std::string& key);
    std::string saveText_;
};

}  // namespace game
