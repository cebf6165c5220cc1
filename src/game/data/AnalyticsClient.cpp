#include "game/data/AnalyticsClient.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/StoredSettings.h"

namespace game {
namespace {

nlohmann::ordered_json ParamsJson(const AnalyticsParams& params) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [name, value] : params) std::visit([&, n = name](const auto& v) { j[n] = v; }, value);
    return j;
}

}  // namespace

DesktopAnalyticsClient::DesktopAnalyticsClient(std::string path) : path_(std::move(path)) {
    if (path_.empty())
        path_ = (std::filesystem::path(engine::StoredSettings::DefaultPath()).parent_path() / "analytics.jsonl").string();
}

void DesktopAnalyticsClient::Init(std::function<void()> onInitComplete) {
    initialized_ = true;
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
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(path_).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::ofstream out(path_, std::ios::app);
    if (!out) {
        engine::Log::Warning("analytics event not written: cannot open {}", path_);
        return;
    }
    out << line << '\n';
}

}  // namespace game
