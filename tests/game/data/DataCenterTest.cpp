/*
 * Checks how DataCenter keeps item amounts in memory, writes them as JSON text into StoredSettings
 * and reads them back, and how it loads the game data resource beside them. The fixture points the
 * settings singleton at a file in a temporary directory, so a test can compare memory, settings
 * and disk. Text that cannot be read must leave the amounts in memory alone, log an error and
 * survive under a second key. Tests that swap the Resources root also clear its cache, both on the
 * way in and on the way out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/Resources.h"
#include "engine/io/StoredSettings.h"
#include "game/data/DataCenter.h"
#include "game/flow/G.h"

using game::DataCenter;
using game::TransformDictionary;
using game::G;

namespace {

class DataCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the path, so tests of this fixture do not share a settings
        // file.
        dir_ = std::filesystem::temp_directory_path() /
               ("dc_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run would otherwise be read as stored amounts.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        (void)settings().Open((dir_ / "settings.json").string());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    static engine::StoredSettings& settings() { return engine::StoredSettings::Get(); }
    /// What a fresh launch would read from the file.
    std::string StoredOnDisk(const std::string& key) {
        // The singleton is emptied and reopened, so the answer comes from the file and not from
        // memory. As a side effect, later reads through settings() also see what the file held.
        engine::StoredSettings& s = settings();
        s.ResetForTests();
        (void)s.Open((dir_ / "settings.json").string());
        return s.GetString(key);
    }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(DataCenterTest, AddMoneySavesTheExactTextAndAReloadReadsIt) {
    DataCenter dc;
    dc.AddMoney(57);
    dc.Save();
    // Key i belongs to value i in the two arrays. StoredOnDisk has also reopened the settings, so
    // the Load below works from the saved file.
    EXPECT_EQ(StoredOnDisk(G::DATA_CENTER), R"({"keys":["Money"],"values":[57]})");

    DataCenter fresh;
    fresh.Load();
    EXPECT_EQ(fresh.GetMoney(), 57);
}

TEST_F(DataCenterTest, ItemsKeepTheirFirstAddedOrder) {
    DataCenter dc;
    dc.AddItem("Zebra", 1);
    dc.AddMoney(3);
    dc.AddItem("Apple", -4);
    dc.Save();
    // The order is that of the first add, not alphabetical: Zebra, Money, Apple. A container that
    // sorts its keys would break the text.
    EXPECT_EQ(settings().GetString(G::DATA_CENTER), R"({"keys":["Zebra","Money","Apple"],"values":[1,3,-4]})");
}

// The expected text comes from nlohmann::json rather than being typed by hand, so quotes, control
// characters, UTF-8 and the empty key must all be escaped exactly as that library does it.
TEST_F(DataCenterTest, KeysThatNeedEscapingAreStoredAsTheJsonLibraryWritesThemAndReadBack) {
    const std::vector<std::string> keys = {"quote \" and \\", "tab\tnewline\n", "\x01", "✓ gem", "del\x7f", ""};
    DataCenter dc;
    // The amounts run from -2 to 3, so negative values and zero make the round trip as well.
    for (size_t i = 0; i < keys.size(); ++i) dc.AddItem(keys[i], static_cast<int>(i) - 2);
    dc.Save();
    TransformDictionary d;
    d.keys = keys;
    for (size_t i = 0; i < keys.size(); ++i) d.values.push_back(static_cast<int>(i) - 2);
    nlohmann::ordered_json j;
    j["keys"] = d.keys;
    j["values"] = d.values;
    EXPECT_EQ(d.ToJson(), j.dump());
    EXPECT_EQ(settings().GetString(G::DATA_CENTER), j.dump());

    DataCenter fresh;
    fresh.Load();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(fresh.GetItemAmount(keys[i]), static_cast<int>(i) - 2) << i;
}

// 10 + 10 gives 20. Using 25 or 21 is refused as a whole instead of taking what is there, while
// using exactly 20 succeeds and leaves 0. An item never added counts as 0, which is enough when 0
// is asked for.
TEST_F(DataCenterTest, RefusedUseChangesNothing) {
    DataCenter dc;
    dc.AddMoney(10);
    dc.AddMoney(10);
    dc.UseMoney(25);
    EXPECT_EQ(dc.GetMoney(), 20);
    EXPECT_FALSE(dc.UseItem(G::MONEY, 21));
    EXPECT_TRUE(dc.UseItem(G::MONEY, 20));
    EXPECT_EQ(dc.GetMoney(), 0);
    EXPECT_EQ(dc.GetItemAmount("Absent"), 0);
    EXPECT_TRUE(dc.HasEnoughItems("Absent", 0));
    EXPECT_FALSE(dc.HasEnoughMoney(1));
}

TEST_F(DataCenterTest, AmountsStopAtTheEndsOfTheIntRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    DataCenter dc;
    // From one below the maximum, adding 57 would pass the end of int, which is undefined for
    // signed numbers. The amount must stop at the maximum instead.
    dc.AddMoney(kMax - 1);
    dc.AddMoney(57);
    EXPECT_EQ(dc.GetMoney(), kMax);
    dc.AddItem("Debt", kMin);
    dc.AddItem("Debt", -1);
    EXPECT_EQ(dc.GetItemAmount("Debt"), kMin);
    // A negative use adds; it must not wrap either.
    EXPECT_TRUE(dc.UseItem(G::MONEY, kMin));
    // Taking away the smallest int means adding 2147483648 to an amount already at the maximum, so
    // it has to stay there.
    EXPECT_EQ(dc.GetMoney(), kMax);
}

// Nothing was saved, so Load finds no text and must leave the 5 in place rather than clear it.
TEST_F(DataCenterTest, EmptyStoredTextKeepsTheMapInMemory) {
    DataCenter dc;
    dc.AddMoney(5);
    dc.Load();
    EXPECT_EQ(dc.GetMoney(), 5);
}

// Load replaces and does not merge: money becomes 9, not 109, and Other, missing from the saved
// text, goes back to 0.
TEST_F(DataCenterTest, LoadReplacesTheMapWithTheSavedCopy) {
    settings().SetString(G::DATA_CENTER, R"({"keys":["Money","Gem"],"values":[9,2]})");
    DataCenter dc;
    dc.AddMoney(100);
    dc.AddItem("Other", 1);
    dc.Load();
    EXPECT_EQ(dc.GetMoney(), 9);
    EXPECT_EQ(dc.GetItemAmount("Gem"), 2);
    EXPECT_EQ(dc.GetItemAmount("Other"), 0);
}

TEST_F(DataCenterTest, DamagedStoredTextIsKeptAsideAndReported) {
    // Besides text that does not parse, these cover arrays of unequal length, a value of the wrong
    // type, a repeated key and a top level that is not an object. Each must be refused as a whole,
    // so the Money of 9 in the second case is not taken over.
    const std::vector<std::string> damaged = {
        "not json at all",
        R"({"keys":["Money","Gem"],"values":[9]})",
        R"({"keys":["Money"],"values":["nine"]})",
        R"({"keys":["Money","Money"],"values":[1,2]})",
        R"([57])",
        // Amounts an int cannot hold must not wrap into other amounts.
        R"({"keys":["Money"],"values":[3000000000]})",
        R"({"keys":["Money"],"values":[-3000000000]})",
    };
    for (const std::string& text : damaged) {
        // Removes the copy that the previous case left under the damaged key.
        settings().DeleteAll();
        settings().SetString(G::DATA_CENTER, text);
        DataCenter dc;
        dc.AddMoney(12);
        // The log counters run on through the process, so the test compares against the count
        // taken just before Load.
        const int errorsBefore = engine::Log::ErrorCount();
        dc.Load();
        EXPECT_EQ(engine::Log::ErrorCount(), errorsBefore + 1) << text;
        EXPECT_NE(engine::Log::LastProblem().find("data_center_damaged"), std::string::npos) << text;
        EXPECT_NE(engine::Log::LastProblem().find("settings.json"), std::string::npos) << engine::Log::LastProblem();
        EXPECT_EQ(dc.GetMoney(), 12) << text;  // the store as it stood in memory
        // Read from the file although Save was never called, so Load itself must have put the copy
        // on disk. The reopening also means that the next check sees the stored file.
        EXPECT_EQ(StoredOnDisk(G::DATA_CENTER_DAMAGED), text);
        EXPECT_EQ(settings().GetString(G::DATA_CENTER), text);  // nothing lost before the next save
    }
}

// The key may hold a number instead of text. That must not pass for "nothing stored", which would
// skip the report; the number is kept aside as text, 57 or 2.5.
TEST_F(DataCenterTest, ANumberUnderTheStoreKeyIsDamageNotAnEmptyStore) {
    for (const bool asFloat : {false, true}) {
        settings().DeleteAll();
        if (asFloat) settings().SetFloat(G::DATA_CENTER, 2.5f);
        else settings().SetInt(G::DATA_CENTER, 57);
        DataCenter dc;
        dc.AddMoney(3);
        const int errorsBefore = engine::Log::ErrorCount();
        dc.Load();
        EXPECT_EQ(engine::Log::ErrorCount(), errorsBefore + 1) << asFloat;
        EXPECT_NE(engine::Log::LastProblem().find("\"data_center\""), std::string::npos) << engine::Log::LastProblem();
        EXPECT_EQ(dc.GetMoney(), 3);
        EXPECT_EQ(StoredOnDisk(G::DATA_CENTER_DAMAGED), asFloat ? "2.5" : "57");
    }
}

// The values array is missing. With nothing in memory the amounts come out empty, and the copy
// under the damaged key is what tells this apart from a first run.
TEST_F(DataCenterTest, DamagedTextOnAFirstLoadGivesAnEmptyStoreNotAValidOne) {
    settings().SetString(G::DATA_CENTER, R"({"keys":["Money"]})");
    DataCenter dc;
    dc.Load();
    EXPECT_EQ(dc.GetMoney(), 0);
    EXPECT_TRUE(settings().Has(G::DATA_CENTER_DAMAGED));
}

TEST_F(DataCenterTest, LoadReadsTheShippedGameData) {
    DataCenter dc;
    const int warningsBefore = engine::Log::WarningCount();
    const int errorsBefore = engine::Log::ErrorCount();
    dc.Load();
    // LastProblem is streamed in so that a failure shows which part of the shipped data was
    // complained about.
    EXPECT_EQ(engine::Log::WarningCount(), warningsBefore) << engine::Log::LastProblem();
    EXPECT_EQ(engine::Log::ErrorCount(), errorsBefore) << engine::Log::LastProblem();
    EXPECT_FALSE(dc.gd.levels.empty());
    EXPECT_FALSE(dc.gd.trees.empty());
    EXPECT_EQ(dc.gd.levelDict.size() > 0, true);
}

TEST_F(DataCenterTest, GameDataTheGameCannotPlayWithIsReported) {
    const std::filesystem::path assets = dir_ / "assets";
    std::filesystem::create_directories(assets / "resources");
    std::ofstream(assets / "resources" / "game_data.json") << R"({"levels": [], "trees": [{"nameStr": "Oak"}]})";
    const std::string oldRoot = engine::Resources::Root();
    // The root is global, and a game_data read earlier may still be cached. Both are therefore
    // switched together, here and again at the end, or later tests would see this directory.
    engine::Resources::SetRoot(assets.string());
    engine::Resources::ClearCache();
    DataCenter dc;
    const int warningsBefore = engine::Log::WarningCount();
    dc.Load();
    // Two problems make two warnings: the empty levels list and the unknown tree name. The tree
    // comes second, so it is the one LastProblem shows.
    EXPECT_EQ(engine::Log::WarningCount(), warningsBefore + 2);
    EXPECT_NE(engine::Log::LastProblem().find("game_data: trees[0].nameStr"), std::string::npos)
        << engine::Log::LastProblem();
    engine::Resources::SetRoot(oldRoot);
    engine::Resources::ClearCache();
}

TEST_F(DataCenterTest, MalformedOrMissingGameDataEndsTheRunNamingTheFile) {
    const std::filesystem::path assets = dir_ / "assets";
    std::filesystem::create_directories(assets / "resources");
    // The second comma in a row is the 23rd character of the first line, which is where the
    // expected message 1:23 comes from.
    std::ofstream(assets / "resources" / "game_data.json") << "{\"levels\": [{\"id\": 1},,]}";
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(assets.string());
    engine::Resources::ClearCache();

    engine::AssetErrors::Reset();
    DataCenter dc;
    dc.Load();
    EXPECT_TRUE(dc.gd.levels.empty());
    ASSERT_TRUE(engine::AssetErrors::HasFatal());
    EXPECT_NE(engine::AssetErrors::FirstFatal().find("game_data.json:1:23: malformed JSON"), std::string::npos)
        << engine::AssetErrors::FirstFatal();

    // FirstFatal must now show the second failure, so the first is wiped before the file is
    // removed. The cache is cleared as well, to make Load go back to the disk.
    engine::AssetErrors::Reset();
    std::filesystem::remove(assets / "resources" / "game_data.json");
    engine::Resources::ClearCache();
    dc.Load();
    ASSERT_TRUE(engine::AssetErrors::HasFatal());
    EXPECT_NE(engine::AssetErrors::FirstFatal().find("\"game_data\" could not be read"), std::string::npos)
        << engine::AssetErrors::FirstFatal();

    engine::AssetErrors::Reset();
    engine::Resources::SetRoot(oldRoot);
    engine::Resources::ClearCache();
}
