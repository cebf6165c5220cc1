#pragma once
#include <memory>
#include <string>

#include "game/data/AnalyticsClient.h"

namespace game {

/// App events for the analytics service, under the service's standard event and parameter names.
class SDKManager {
public:
    /// The client in use; a desktop client until another is set.
    static AnalyticsClient& Client();
    static void SetClient(std::unique_ptr<AnalyticsClient> client);

    static void InitAnalytics();
    static void InitCallback();

    static void LogCompletedRegistrationEvent(const std::string& registrationMethod);
    static void LogCompletedTutorialEvent(const std::string& contentId, bool success);
    /// Dropped while the client is not initialised.
    static void LogAchievedLevelEvent(const std::string& level);
    /// Reported as "achieved_stage": the service defines no standard event for a stage.
    static void LogAchievedStageEvent(const std::string& story);
    static void LogUnlockedAchievementEvent(const std::string& description);
    static void LogInitiatedCheckoutEvent(const std::string& contentId, const std::string& contentType, int numItems,
                                          bool paymentInfoAvailable, const std::string& currency, double totalPrice);
    static void LogPurchasedEvent(int numItems, const std::string& contentType, const std::string& contentId,
                                  const std::string& currency, double price);
};

}  // namespace game
