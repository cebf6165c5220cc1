/*
 * Sends the game's app events to one analytics client kept in the engine context. Start-up
 * activates a client that is already initialised; otherwise it starts the initialisation and
 * leaves activation to the callback. The logging methods build a fresh parameter list and pass it
 * on with an event name, except that a purchase has its own client call.
 */
#include "game/data/SDKManager.h"

#include "engine/core/Context.h"
#include "engine/core/Log.h"

namespace game {
namespace {
struct ClientSlot {
    std::unique_ptr<AnalyticsClient> client;
};
// Returns the pointer itself by reference, so callers can test, fill or replace it in place.
std::unique_ptr<AnalyticsClient>& Slot() { return engine::Context::Get().Part<ClientSlot>().client; }
}  // namespace

AnalyticsClient& SDKManager::Client() {
    // Also runs after SetClient was given null, so the dereference below always has an object.
    if (!Slot()) Slot() = std::make_unique<DesktopAnalyticsClient>();
    return *Slot();
}

// The former client is destroyed here, so a reference from an earlier Client() call must not be
// kept across this one. The new client is not initialised by the swap.
void SDKManager::SetClient(std::unique_ptr<AnalyticsClient> client) { Slot() = std::move(client); }

void SDKManager::InitAnalytics() {
    if (Client().IsInitialized()) Client().ActivateApp();
    else Client().Init(&SDKManager::InitCallback);
}

void SDKManager::InitCallback() {
    // The callback receives no result, so the outcome is read back from the client.
    if (Client().IsInitialized()) Client().ActivateApp();
    else engine::Log::Debug("Failed to Initialize the analytics SDK");
}

void SDKManager::LogCompletedRegistrationEvent(const std::string& registrationMethod) {
    AnalyticsParams p;
    p.emplace_back("fb_registration_method", registrationMethod);
    Client().LogAppEvent("fb_mobile_complete_registration", std::nullopt, p);
}

void SDKManager::LogCompletedTutorialEvent(const std::string& contentId, bool success) {
    AnalyticsParams p;
    p.emplace_back("fb_content_id", contentId);
    p.emplace_back("fb_success", success ? 1 : 0);
    Client().LogAppEvent("fb_mobile_tutorial_completion", std::nullopt, p);
}

void SDKManager::LogAchievedLevelEvent(const std::string& level) {
    if (!Client().IsInitialized()) return;
    AnalyticsParams p;
    p.emplace_back("fb_level", level);
    Client().LogAppEvent("fb_mobile_level_achieved", std::nullopt, p);
}

void SDKManager::LogAchievedStageEvent(const std::string& story) {
    AnalyticsParams p;
    p.emplace_back("level", story);
    Client().LogAppEvent("achieved_stage", std::nullopt, p);
}

void SDKManager::LogUnlockedAchievementEvent(const std::string& description) {
    AnalyticsParams p;
    p.emplace_back("fb_description", description);
    Client().LogAppEvent("fb_mobile_achievement_unlocked", std::nullopt, p);
}

void SDKManager::LogInitiatedCheckoutEvent(const std::string& contentId, const std::string& contentType, int numItems,
                                           bool paymentInfoAvailable, const std::string& currency, double totalPrice) {
    AnalyticsParams p;
    p.emplace_back("fb_content_id", contentId);
    p.emplace_back("fb_content_type", contentType);
    p.emplace_back("fb_num_items", numItems);
    p.emplace_back("fb_payment_info_available", paymentInfoAvailable ? 1 : 0);
    p.emplace_back("fb_currency", currency);
    // The total travels as the event's value, not as a parameter. Narrowing to float keeps about
    // seven significant digits: 16777217 becomes 16777216.
    Client().LogAppEvent("fb_mobile_initiated_checkout", static_cast<float>(totalPrice), p);
}

void SDKManager::LogPurchasedEvent(int numItems, const std::string& contentType, const std::string& contentId,
                                   const std::string& currency, double price) {
    AnalyticsParams p;
    p.emplace_back("fb_num_items", numItems);
    p.emplace_back("fb_content_type", contentType);
    p.emplace_back("fb_content_id", contentId);
    p.emplace_back("fb_currency", currency);
    // The currency is passed twice, as an argument and in the list.
    Client().LogPurchase(static_cast<float>(price), currency, p);
}

}  // namespace game
