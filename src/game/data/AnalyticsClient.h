#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace game {

using AnalyticsValue = std::variant<std::string, int, double>;
/// Named parameters in the order they were filled.
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

/// The analytics service as the game sees it.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual bool IsInitialized() const = 0;
    /// Starts the client; `onInitComplete` runs when it has finished (successfully or not).
    virtual void Init(std::function<void()> onInitComplete) = 0;
    /// Reports the app as active.
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                             const AnalyticsParams& params) = 0;
    virtual void LogPurchase(float amount, const std::string& currency, const AnalyticsParams& params) = 0;
};

/// Desktop client: appends every event as one JSON line through the platform's storage (a local file on
/// the desktop); never touches the network.
class DesktopAnalyticsClient final : public AnalyticsClient {
public:
    /// "" writes next to the stored settings, as analytics.jsonl.
    explicit DesktopAnalyticsClient(std::string path = "");
    const std::string& path() const { return path_; }

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete) override;
    void ActivateApp() override;
    void LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                     const AnalyticsParams& params) override;
    void LogPurchase(float amount, const std::string& currency, const AnalyticsParams& params) override;

private:
    void Append(const std::string& line);
    std::string path_;
    bool initialized_ = false;
};

}  // namespace game
