#include "game/data/DataCenter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "engine/core/Log.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/StoredSettings.h"
#include "game/data/DataManager.h"
#include "game/flow/G.h"
#include "game/hud/Toast.h"
#include "game/hud/ToastManager.h"

namespace game {

namespace {
/// Appends `s` as a JSON string: plain printable ASCII as it is, anything else through the library.
void AppendJsonString(std::string& out, const std::string& s) {
    for (const char c : s)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            out += nlohmann::json(s).dump();
            return;
        }
    out += '"';
    out += s;
    out += '"';
}

template <typename Key, typename Value>
void WriteDictionary(std::string& out, size_t keyCount, Key key, size_t valueCount, Value value) {
    out.assign("{\"keys\":[");
    for (size_t i = 0; i < keyCount; ++i) {
        if (i) out += ',';
        AppendJsonString(out, key(i));
    }
    out += "],\"values\":[";
    for (size_t i = 0; i < valueCount; ++i) {
        if (i) out += ',';
        fmt::format_to(std::back_inserter(out), "{}", value(i));
    }
    out += "]}";
}
}  // namespace

std::string TransformDictionary::ToJson() const {
    std::string out;
    WriteDictionary(
        out, keys.size(), [this](size_t i) -> const std::string& { return keys[i]; }, values.size(),
        [this](size_t i) { return values[i]; });
    return out;
}

engine::Result<TransformDictionary> TransformDictionary::Parse(const std::string& text) {
    const std::string where = "stored \"" + G::DATA_CENTER + "\"";
    engine::Result<TransformDictionary> d = DataManager::ParseObject<TransformDictionary>(text, where);
    if (d && d->keys.size() != d->values.size())
        return engine::LoadError{.file = where,
                                 .message = std::to_string(d->keys.size()) + " keys but " +
                                            std::to_string(d->values.size()) + " values"};
    return d;
}

int* DataCenter::Find(const std::string& key) {
    for (auto& [k, v] : items)
        if (k == key) return &v;
    return nullptr;
}

int DataCenter::GetItemAmount(const std::string& itemKey) const {
    for (const auto& [k, v] : items)
        if (k == itemKey) return v;
    return 0;
}

bool DataCenter::HasEnoughItems(const std::string& itemKey, int targetAmount) const {
    return GetItemAmount(itemKey) >= targetAmount;
}

namespace {
/// Amounts stop at the ends of int instead of wrapping round (a fortune turning into a debt).
int Saturated(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

bool DataCenter::UseItem(const std::string& itemKey, int amount) {
    if (GetItemAmount(itemKey) < amount) return false;
    if (int* v = Find(itemKey)) *v = Saturated(int64_t{*v} - amount);
    else items.emplace_back(itemKey, Saturated(-int64_t{amount}));
    return true;
}

void DataCenter::AddItem(const std::string& itemKey, int amount) {
    if (int* v = Find(itemKey)) *v = Saturated(int64_t{*v} + amount);
    else items.emplace_back(itemKey, amount);
}

bool DataCenter::HasEnoughMoney(int amount) const { return HasEnoughItems(G::MONEY, amount); }
int DataCenter::GetMoney() const { return GetItemAmount(G::MONEY); }
void DataCenter::AddMoney(int amount) { AddItem(G::MONEY, amount); }
void DataCenter::UseMoney(int amount) { UseItem(G::MONEY, amount); }

void DataCenter::Save() {
    // The text of TransformDictionary{keys, values}.ToJson(), written straight from the items into a
    // buffer kept between saves: the game saves with every coin.
    WriteDictionary(
        saveText_, items.size(), [this](size_t i) -> const std::string& { return items[i].first; }, items.size(),
        [this](size_t i) { return items[i].second; });
    auto& settings = engine::StoredSettings::Get();
    settings.SetString(G::DATA_CENTER, saveText_);
    // The store logs why; the player hears of it once, and every later save tries again.
    if (settings.Save()) {
        saveFailureShown = false;
        return;
    }
    if (saveFailureShown) return;
    ToastManager::Prepare();
    if (!ToastManager::curToast) return;
    ToastManager::Show(kSaveFailedText, 3.0f);
    saveFailureShown = true;
}

engine::Result<void> DataCenter::LoadItems(const std::string& text) {
    engine::Result<TransformDictionary> parsed = TransformDictionary::Parse(text);
    if (!parsed) return std::move(parsed).TakeErrors();
    const TransformDictionary& d = *parsed;
    std::vector<std::pair<std::string, int>> loaded;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        for (const auto& entry : loaded)
            if (entry.first == d.keys[i]) {
                // Which of the two amounts is the player's cannot be told.
                return engine::LoadError{.file = "stored \"" + G::DATA_CENTER + "\"",
                                         .message = "key \"" + d.keys[i] + "\" appears twice"};
            }
        loaded.emplace_back(d.keys[i], d.values[i]);
    }
    items = std::move(loaded);
    return {};
}

void DataCenter::Load() {
    engine::Result<GameData> data = DataManager::GetInstance().TryReadObject<GameData>("game_data");
    // Without its levels and tree kinds there is no game to play: trees would drop nothing.
    if (!data) engine::AssetErrors::Fatal(data.error().Text());
    gd = data ? std::move(*data) : GameData();
    gd.Init();
    if (data)
        for (const std::string& problem : gd.Problems()) engine::Log::Warning("game_data: {}", problem);
    std::string error;

    auto& settings = engine::StoredSettings::Get();
    // A stored number under the key reads as no text at all; it is as damaged as broken text.
    const std::string notText(1, '\0');
    std::string text = settings.GetString(G::DATA_CENTER, notText);
    if (text == notText) {
        if (!settings.Has(G::DATA_CENTER)) return;
        // Stored floats are never NaN, so NaN here means the number is an int.
        const float asFloat = settings.GetFloat(G::DATA_CENTER, std::numeric_limits<float>::quiet_NaN());
        text = std::isnan(asFloat) ? std::to_string(settings.GetInt(G::DATA_CENTER)) : fmt::format("{}", asFloat);
        error = "stored \"" + G::DATA_CENTER + "\" is the number " + text + ", not text";
    } else if (text.empty()) {
        return;
    } else if (const engine::Result<void> loaded = LoadItems(text); loaded) {
        return;
    } else {
        error = loaded.error().Text();
    }
    // Keep the player's data for inspection instead of losing it at the next save.
    settings.SetString(G::DATA_CENTER_DAMAGED, text);
    (void)settings.Save();  // logs its own failure; the copy stays in memory either way
    const std::string where = settings.path().empty() ? std::string("the stored settings") : settings.path();
    engine::Log::Error("damaged item store in {} ({}); kept it under \"{}\" and went on with the items in memory",
                       where, error, G::DATA_CENTER_DAMAGED);
}

}  // namespace game
