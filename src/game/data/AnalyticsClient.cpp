/*
 * Writes each analytics event as one JSON object on a line of its own, added to the end of path_.
 * The public calls build the object, ParamsJson turns the parameters into a nested one, and Append
 * hands the finished line to the storage. A failed write ends in a warning, so callers are not
 * told of it.
 */
#include "game/data/AnalyticsClient.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Storage.h"
#include "engine/io/StoredSettings.h"
#include "engine/platform/Files.h"

namespace game {
namespace {

nlohmann::ordered_json ParamsJson(const AnalyticsParams& params) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // The visit passes the held value in its own type, so a number is not written as text. The
    // copy n is there because a lambda cannot capture a structured binding by name before C++20.
    for (const auto& [name, value] : params) std::visit([&, n = name](const auto& v) { j[n] = v; }, value);
    return j;
}

}  // namespace

DesktopAnalyticsClient::DesktopAnalyticsClient(std::string path) : path_(std::move(path)) {
    // An empty path puts the events beside the stored settings: settings in data/ give
    // data/analytics.jsonl.
    if (path_.empty()) path_ = engine::Files::Parent(engine::StoredSettings::DefaultPath()) + "/analytics.jsonl";
}

void DesktopAnalyticsClient::Init(std::function<void()> onInitComplete) {
    initialized_ = true;
    // The callback runs before Init returns, with initialized_ already set.
    if (onInitComplete) onInitComplete();
}

void DesktopAnalyticsClient::ActivateApp() {
    nlohmann::ordered_json j;
    j["activate"] = true;
    Append(j.dump());
}

void DesktopAnalyticsClient::LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                                         const AnalyticsParams& params) {
    nlohmann::ordered_json j;
    j["event"] = eventName;
    // Without a sum the key is left out, which keeps it distinct from a sum of 0.
    if (valueToSum) j["value"] = *valueToSum;
    j["params"] = ParamsJson(params);
    Append(j.dump());
}

void DesktopAnalyticsClient::LogPurchase(float amount, const std::string& currency, const AnalyticsParams& params) {
    nlohmann::ordered_json j;
    j["purchase"] = amount;
    j["currency"] = currency;
    j["params"] = ParamsJson(params);
    Append(j.dump());
}

void DesktopAnalyticsClient::Append(const std::string& line) {
    // Through the platform's storage: files on the desktop, the page's console in the browser.
    std::string error;
    if (!engine::Storage::Current().Append(path_, line + "\n", error))
        engine::Log::Warning("analytics event not written: {}", error);
}

}  // namespace game
