#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/io/StoredSettings.h"
#include "game/data/Haptics.h"
#include "game/data/SDKManager.h"
#include "game/flow/G.h"

using game::G;
using game::HapticIntensity;
using game::Haptics;
using game::SDKManager;

namespace {

/// Records what the game asks of the device.
class RecordingHaptics : public game::HapticsPlatform {
public:
    // Haptics takes ownership of this object, so the results go into variables the test keeps.
    // Those must still exist whenever Haptics calls it.
    explicit RecordingHaptics(std::vector<int>& log, int& inits) : log_(log), inits_(inits) {}
    bool ReadFeedbackConstants(int& light, int& medium, int& heavy) override {
        ++inits_;
        // Three different numbers, so a mix-up of levels shows in the recorded list.
        light = 10;
        medium = 11;
        heavy = 12;
        return true;
    }
    void PerformHapticFeedback(int c) override { log_.push_back(c); }

private:
    std::vector<int>& log_;
    int& inits_;
};

/// The Java side of the phone as the Android path sees it.
class FakeBridge : public game::AndroidBridge {
public:
    // Kept apart from the bridge because the bridge is moved into AndroidHaptics, and the test
    // still needs to read what happened.
    struct Log {
        std::vector<std::string> fieldsRead;
        std::vector<std::pair<std::string, int>> calls;
        int viewsTaken = 0;
    };
    FakeBridge(Log& log, bool hasView) : log_(log), hasView_(hasView) {}
    // Every request is noted before the lookup, so failed ones appear too. The class name is only
    // recorded, not matched; an unknown field returns false and leaves out untouched.
    bool GetStaticIntField(const std::string& cls, const std::string& field, int& out) override {
        log_.fieldsRead.push_back(cls + "." + field);
        static const std::map<std::string, int> kConstants = {{"LONG_PRESS", 0}, {"VIRTUAL_KEY", 1}, {"KEYBOARD_TAP", 3}};
        auto it = kConstants.find(field);
        if (it == kConstants.end()) return false;
        out = it->second;
        return true;
    }
    // Counts attempts, including those that yield no view.
    bool AcquireGameView() override {
        ++log_.viewsTaken;
        return hasView_;
    }
    void CallViewMethod(const std::string& method, int arg) override { log_.calls.emplace_back(method, arg); }

private:
    Log& log_;
    bool hasView_;
};

// Each line is parsed on its own, and nlohmann::json throws on a bad or empty one, which fails the
// test. A file that cannot be opened gives an empty list.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

}  // namespace

TEST(Haptics, LevelsFromIntensity) {
    // The sign does not matter, and the pairs sit close to the limits: 0.32 is light and 0.33
    // medium, 0.66 and above heavy. Infinity counts as heavy and NaN as light.
    const std::vector<std::pair<float, HapticIntensity>> cases = {
        {0.0f, HapticIntensity::Light},  {0.2f, HapticIntensity::Light},  {0.32f, HapticIntensity::Light},
        {0.33f, HapticIntensity::Medium}, {0.5f, HapticIntensity::Medium}, {-0.5f, HapticIntensity::Medium},
        {0.66f, HapticIntensity::Heavy},  {-0.7f, HapticIntensity::Heavy}, {3.0f, HapticIntensity::Heavy},
        // Beyond what an int holds, and no number at all.
        {1e12f, HapticIntensity::Heavy},  {-std::numeric_limits<float>::infinity(), HapticIntensity::Heavy},
        {std::numeric_limits<float>::quiet_NaN(), HapticIntensity::Light},
    };
    for (const auto& [intensity, level] : cases) EXPECT_EQ(Haptics::LevelOf(intensity), level) << intensity;
}

TEST(Haptics, ReadsConstantsOnceAndHonoursTheSwitch) {
    std::vector<int> performed;
    int inits = 0;
    Haptics::SetPlatform(std::make_unique<RecordingHaptics>(performed, inits));
    Haptics::Feedback(0.2f);
    Haptics::Feedback(0.5f);
    Haptics::Feedback(-0.7f);
    Haptics::Feedback(HapticIntensity::Heavy);
    // 0.2, 0.5 and -0.7 give light, medium and heavy, and the overload taking a level gives heavy
    // again. Four calls, yet the constants were read once.
    EXPECT_EQ(performed, (std::vector<int>{10, 11, 12, 12}));
    EXPECT_EQ(inits, 1);

    // The switch is looked up on each call: storing 0 silences the next one, and storing 1 brings
    // the one after back without a new platform.
    engine::StoredSettings::Get().SetInt(G::HAPTICS, 0);
    Haptics::Feedback(0.5f);
    EXPECT_EQ(performed.size(), 4u);
    engine::StoredSettings::Get().SetInt(G::HAPTICS, 1);
    Haptics::Feedback(0.5f);
    EXPECT_EQ(performed.size(), 5u);
}

TEST(SDKManager, DesktopClientWritesEventsAsJsonLines) {
    const std::string path = (std::filesystem::temp_directory_path() / "timberhold_analytics_test.jsonl").string();
    // The test counts lines from the start of the file, so an old one must go first.
    std::filesystem::remove(path);
    auto client = std::make_unique<game::DesktopAnalyticsClient>(path);
    // Taken before the client is moved away, and valid only until SetClient replaces it below.
    game::DesktopAnalyticsClient* raw = client.get();
    SDKManager::SetClient(std::move(client));

    SDKManager::LogAchievedLevelEvent("3");  // before initialisation: dropped
    // Unlike the level event above, this one is written before initialisation, which is why it is
    // lines[0] and the activation comes second.
    SDKManager::LogCompletedTutorialEvent("intro", false);
    SDKManager::InitAnalytics();
    EXPECT_TRUE(raw->IsInitialized());
    SDKManager::LogAchievedLevelEvent("3");
    SDKManager::LogInitiatedCheckoutEvent("sku1", "coins", 2, true, "USD", 1.99);
    SDKManager::LogPurchasedEvent(1, "coins", "sku1", "EUR", 0.5);

    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["event"], "fb_mobile_tutorial_completion");
    EXPECT_EQ(lines[0]["params"]["fb_content_id"], "intro");
    // The flag false is stored as the number 0, not as a JSON boolean.
    EXPECT_EQ(lines[0]["params"]["fb_success"], 0);
    EXPECT_FALSE(lines[0].contains("value"));
    EXPECT_EQ(lines[1]["activate"], true);
    EXPECT_EQ(lines[2]["event"], "fb_mobile_level_achieved");
    EXPECT_EQ(lines[2]["params"]["fb_level"], "3");
    EXPECT_EQ(lines[3]["event"], "fb_mobile_initiated_checkout");
    // The tolerance leaves room for a price held as a float, which near 1.99 can be off by about
    // 0.00000006.
    EXPECT_NEAR(lines[3]["value"].get<double>(), 1.99, 1e-6);
    EXPECT_EQ(lines[3]["params"]["fb_payment_info_available"], 1);
    EXPECT_EQ(lines[3]["params"]["fb_num_items"], 2);
    EXPECT_EQ(lines[3]["params"]["fb_currency"], "USD");
    EXPECT_NEAR(lines[4]["purchase"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(lines[4]["currency"], "EUR");
    EXPECT_EQ(lines[4]["params"]["fb_content_type"], "coins");

    // A second start only reports the app active again.
    SDKManager::InitAnalytics();
    // Five lines from before plus one for the second start.
    EXPECT_EQ(ReadLines(path).size(), 6u);
    SDKManager::SetClient(nullptr);
    std::filesystem::remove(path);
}

// Three calls must read the three constants once, in the order light, medium, heavy, and take the
// view once. The values 0, 1 and 3 come from the fake's table, so 0.9 ends as
// performHapticFeedback with 3.
TEST(Haptics, AndroidPathReadsTheViewConstantsOnceAndCallsTheView) {
    FakeBridge::Log log;
    Haptics::SetPlatform(std::make_unique<game::AndroidHaptics>(std::make_unique<FakeBridge>(log, true)));
    Haptics::Feedback(0.2f);
    Haptics::Feedback(0.5f);
    Haptics::Feedback(0.9f);
    EXPECT_EQ(log.fieldsRead, (std::vector<std::string>{"android.view.HapticFeedbackConstants.LONG_PRESS",
                                                         "android.view.HapticFeedbackConstants.VIRTUAL_KEY",
                                                         "android.view.HapticFeedbackConstants.KEYBOARD_TAP"}));
    EXPECT_EQ(log.viewsTaken, 1);
    const std::vector<std::pair<std::string, int>> expected = {
        {"performHapticFeedback", 0}, {"performHapticFeedback", 1}, {"performHapticFeedback", 3}};
    EXPECT_EQ(log.calls, expected);

    // Without a view nothing is called, and nothing breaks.
    FakeBridge::Log noView;
    Haptics::SetPlatform(std::make_unique<game::AndroidHaptics>(std::make_unique<FakeBridge>(noView, false)));
    Haptics::Feedback(0.5f);
    EXPECT_TRUE(noView.calls.empty());
}

TEST(Haptics, DesktopRumblesWhereTheHostHasADeviceAndLogsOtherwise) {
    std::vector<std::pair<float, int>> rumbles;
    bool device = true;
    // The callback captures both locals by reference, so flipping device later changes its answer
    // without installing it again. Its return value says whether a device took the rumble.
    game::DesktopHaptics::SetRumble([&](float strength, int ms) {
        if (device) rumbles.emplace_back(strength, ms);
        return device;
    });
    auto desktop = std::make_unique<game::DesktopHaptics>();
    game::DesktopHaptics* d = desktop.get();
    Haptics::SetPlatform(std::move(desktop));
    Haptics::Feedback(0.2f);
    Haptics::Feedback(0.5f);
    Haptics::Feedback(0.9f);
    // Asserted because the following lines index three entries. Strength must rise with the level
    // and reach 1.0 for heavy.
    ASSERT_EQ(rumbles.size(), 3u);
    EXPECT_LT(rumbles[0].first, rumbles[1].first);
    EXPECT_LT(rumbles[1].first, rumbles[2].first);
    EXPECT_FLOAT_EQ(rumbles[2].first, 1.0f);
    for (const auto& r : rumbles) EXPECT_GT(r.second, 0);

    device = false;
    Haptics::Feedback(0.9f);
    EXPECT_EQ(rumbles.size(), 3u);
    // The fourth call found no device but still counts as performed, so there are 4 calls against
    // 3 rumbles.
    EXPECT_EQ(d->performed, 4);
    EXPECT_EQ(d->lastConstant, game::DesktopHaptics::kKeyboardTap);
}
