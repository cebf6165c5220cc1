/*
 * Checks the static helpers of G and a few shared constants against tables of inputs and expected
 * results. No scene is needed, but the decimal separator and the random generator are global
 * state, so the tests set what they depend on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/core/Random.h"
#include "game/flow/G.h"
#include "game/flow/Messages.h"
#include "game/flow/Scenes.h"

using game::G;
using engine::Vec2;
using engine::Vec3;

// A unit starts above its threshold: 1000 stays "1000" and 1001 becomes "1.0K". Rounding does not
// move a number up a unit, so 999950 reads "1000.0K". Negative numbers are never shortened.
TEST(FormatNum, ThresholdsSitOneAbovePowersOfTen) {
    G::SetDecimalSeparator('.');
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"},          {999, "999"},           {1000, "1000"},        {1001, "1.0K"},
        {1500, "1.5K"},    {1049, "1.0K"},         {1050, "1.1K"},        {1999, "2.0K"},
        {999949, "999.9K"}, {999950, "1000.0K"},   {1000000, "1000.0K"},  {1000001, "1.0M"},
        {2500000, "2.5M"}, {1000000000, "1000.0M"}, {1000000001, "1.0B"}, {2147483647, "2.1B"},
        {-5, "-5"},        {-2000000, "-2000000"},
    };
    for (const auto& [num, text] : cases) EXPECT_EQ(G::FormatNum(num), text) << num;
}

TEST(FormatNum, UsesTheDeviceDecimalSeparator) {
    G::SetDecimalSeparator(',');
    EXPECT_EQ(G::FormatNum(1500), "1,5K");
    EXPECT_EQ(G::FormatNum(999), "999");
    // Put back because the separator outlives the test.
    G::SetDecimalSeparator('.');
}

// Minutes have no upper limit and no hours appear: 6039 = 100 * 60 + 39 gives "100:39".
TEST(FormatTime, MinutesAndSecondsTwoDigitsEach) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {125, "02:05"}, {3600, "60:00"}, {6039, "100:39"},
    };
    for (const auto& [num, text] : cases) EXPECT_EQ(G::FormatTime(num), text) << num;
}

TEST(PointToAngle, DegreesFromPlusXTowardPlusZ) {
    // The height difference of 7 plays no part: x differs by 0 and z by 4, which is 90 degrees.
    EXPECT_FLOAT_EQ(G::PointToAngle(Vec3(1, 0, 1), Vec3(1, 7, 5)), 90.0f);
    EXPECT_FLOAT_EQ(G::PointToAngle(Vec3(0, 0, 0), Vec3(-3, 0, 0)), 180.0f);
    EXPECT_FLOAT_EQ(G::PointToAngle(Vec3(0, 0, 0), Vec3(2, 0, 0)), 0.0f);
    EXPECT_FLOAT_EQ(G::PointToAngle(Vec3(0, 0, 0), Vec3(0, 0, -2)), -90.0f);
    EXPECT_FLOAT_EQ(G::PointToAngle(Vec2(1, 1), Vec2(2, 2)), 45.0f);
    // A -0 height difference must still read 180, never -180.
    EXPECT_FLOAT_EQ(G::PointToAngle(Vec2(0, 0), Vec2(-1, -0.0f)), 180.0f);
}

TEST(PointXZDistance, IgnoresHeight) {
    EXPECT_FLOAT_EQ(G::PointXZDistance(Vec3(0, 5, 0), Vec3(3, -2, 4)), 5.0f);
    EXPECT_FLOAT_EQ(G::PointXZDistance(Vec3(1, 0, 1), Vec3(1, 100, 1)), 0.0f);
}

TEST(Guess, ZeroNeverOneAlmostAlways) {
    // A fixed seed makes the counts repeatable. For 20000 even draws the standard deviation is
    // about 71, so 400 is a wide margin.
    engine::Random::InitState(7);
    int zeroTrue = 0, oneTrue = 0, halfTrue = 0;
    for (int i = 0; i < 20000; ++i) {
        zeroTrue += G::Guess(0.0f);
        oneTrue += G::Guess(1.0f);
        halfTrue += G::Guess(0.5f);
    }
    EXPECT_EQ(zeroTrue, 0);
    EXPECT_EQ(oneTrue, 20000);
    EXPECT_NEAR(halfTrue, 10000, 400);
}

TEST(Constants, NamesAndTexts) {
    EXPECT_EQ(G::AUDIO, "Audio");
    EXPECT_EQ(G::DATA_CENTER, "data_center");
    EXPECT_EQ(G::NUMBER_POOL_NAME, "number_pool");
    EXPECT_EQ(G::FLY_COINS_DURATION, 0.5f);
    EXPECT_EQ(game::Scenes::PLAY_SCENE, "PlayScene");
    EXPECT_EQ(game::Messages::NO_MONEY, "Not enough money :(");
}
