/*
 * Feeds small JSON texts to DataManager and checks the GameData that comes out: fields matched by
 * name, values worked out after reading, and messages that point at the faulty place. The Parse
 * helper covers texts that must be readable and runs Init on the result. Texts that must fail go
 * to ParseObject directly, since there the error is what counts. Problems is a separate, later
 * step for data that reads well but lacks content.
 */
#include <gtest/gtest.h>

#include "game/data/DataManager.h"
#include "game/data/GameData.h"

using game::DataManager;
using game::GameData;

namespace {
// Init runs after parsing, and the checks on maxRetryAdSeqId and levelDict rely on this order. If
// reading fails, the expectation reports the message and the test goes on with a blank GameData.
GameData Parse(const std::string& text) {
    engine::Result<GameData> read = DataManager::ParseObject<GameData>(text, "game_data");
    EXPECT_EQ(read.Message(), "");
    GameData gd = read ? std::move(*read) : GameData();
    gd.Init();
    return gd;
}
}  // namespace

TEST(GameData, ReadsEveryRecordByName) {
    GameData gd = Parse(R"({
        "levels": [{"id": 1, "showAd": 0}, {"id": 2, "showAd": 1}],
        "adsConfig": {"masterSwitch": 1, "retryAdSeq": [2, 7, 4], "retryAdPeriod": 3,
                      "noNextLevelAdsDays": 2, "nextLevelSafeDuration": 30},
        "userConfig": {"minTouchRadius": 5.5, "maxTouchRadius": 200},
        "beasts": [{}, {}],
        "trees": [{"nameStr": "TreeHeight", "count": 3}, {"nameStr": "TreeMid"}],
        "somethingNew": true})");
    // The lists are asserted first because the next lines index into them. Absent fields stay at
    // their defaults, such as the second tree's count of 0, and the unknown key somethingNew is no
    // error.
    ASSERT_EQ(gd.levels.size(), 2u);
    EXPECT_EQ(gd.levels[1].showAd, 1);
    EXPECT_EQ(gd.adsConfig.retryAdPeriod, 3);
    EXPECT_FLOAT_EQ(gd.userConfig.minTouchRadius, 5.5f);
    EXPECT_EQ(gd.beasts.size(), 2u);
    ASSERT_EQ(gd.trees.size(), 2u);
    EXPECT_EQ(gd.trees[0].count, 3);
    EXPECT_EQ(gd.trees[1].nameStr, "TreeMid");
    EXPECT_EQ(gd.trees[1].count, 0);
    // The greatest entry of retryAdSeq, 2, 7, 4, and not the last one.
    EXPECT_EQ(gd.maxRetryAdSeqId, 7);
}

TEST(GameData, MaxRetryAdSeqIdKeepsAGreaterReadValue) {
    // The result is the greater of the read 9 and the sequence's 7. With neither present it is 0.
    EXPECT_EQ(Parse(R"({"maxRetryAdSeqId": 9, "adsConfig": {"retryAdSeq": [2, 7, 4]}})").maxRetryAdSeqId, 9);
    EXPECT_EQ(Parse(R"({})").maxRetryAdSeqId, 0);
}

TEST(GameData, LevelsByPositionAndDistinctIds) {
    GameData gd = Parse(R"({"levels": [{"id": 10}, {"id": 20, "showAd": 1}, {"id": 10, "showAd": 5}]})");
    // Positions count from 1, so 3 is the last of the three entries; 0 and 4 both give a blank
    // record.
    EXPECT_EQ(gd.GetLevelData(3).id, 10);  // by position, not by id
    EXPECT_EQ(gd.GetLevelData(3).showAd, 5);
    EXPECT_EQ(gd.GetLevelData(2).id, 20);
    EXPECT_EQ(gd.GetLevelData(4).id, 0);  // beyond the data: blank
    EXPECT_EQ(gd.GetLevelData(4).showAd, 0);
    EXPECT_EQ(gd.GetLevelData(0).id, 0);
    ASSERT_EQ(gd.levelDict.size(), 2u);  // the duplicate id counts once, the later entry wins
    EXPECT_EQ(gd.levelDict[10].showAd, 5);

    GameData two = Parse(R"({"levels": [{"id": 1}, {"id": 2}]})");
    // Position 3 is one past two entries, the nearest miss at the end.
    EXPECT_EQ(two.GetLevelData(3).id, 0);
}

TEST(GameData, MalformedTextNamesThePlace) {
    const auto parse = [](const std::string& text) {
        const engine::Result<GameData> read = DataManager::ParseObject<GameData>(text, "game_data");
        EXPECT_FALSE(read) << text;
        return read.Message();
    };
    // The missing value sits on the third line of the text, and the message must carry that
    // number. The column is left open.
    std::string error = parse("{\"levels\": [\n  {\"id\": 1},\n  {\"id\": }\n]}");
    EXPECT_NE(error.find("game_data:3:"), std::string::npos) << error;

    error = parse(R"({"levels": [{"id": 1}, {"id": "two"}]})");
    EXPECT_NE(error.find("levels[1].id"), std::string::npos) << error;
    EXPECT_NE(error.find("integer"), std::string::npos) << error;
    // Parsed again to reach the error object: file and field must be available separately, not
    // only inside the message. The index counts from 0, so the second level is levels[1].
    const engine::Result<GameData> wrongType =
        DataManager::ParseObject<GameData>(R"({"levels": [{"id": 1}, {"id": "two"}]})", "game_data");
    ASSERT_FALSE(wrongType);
    EXPECT_EQ(wrongType.error().file, "game_data");
    EXPECT_EQ(wrongType.error().field, "levels[1].id");

    // This is 2^32 + 1. Cut to 32 bits it would become 1, a believable showAd, so it has to be
    // refused rather than narrowed.
    error = parse(R"({"levels": [{"id": 1, "showAd": 4294967297}]})");
    EXPECT_NE(error.find("levels[0].showAd"), std::string::npos) << error;
    EXPECT_NE(error.find("out of the integer range"), std::string::npos) << error;

    error = parse(R"([1, 2])");
    EXPECT_NE(error.find("expected an object"), std::string::npos) << error;
}

// TryReadObject hands the failure to the caller, while ReadObject returns a blank object for the
// same name.
TEST(GameData, MissingResourceIsReportedNotFatal) {
    const engine::Result<GameData> read = DataManager::GetInstance().TryReadObject<GameData>("no_such_game_data");
    ASSERT_FALSE(read);
    EXPECT_NE(read.Message().find("no_such_game_data"), std::string::npos) << read.Message();
    EXPECT_TRUE(DataManager::GetInstance().ReadObject<GameData>("no_such_game_data").levels.empty());
}

TEST(GameData, ProblemsNameTheField) {
    struct Case {
        const char* text;
        std::vector<std::string> mentions;  // one per expected problem, in order
    };
    // The first case is complete and yields no problem. In the last one TreeShort is accepted,
    // while Oak and the tree without a name are each reported with their index counted from 0.
    const std::vector<Case> cases = {
        {R"({"levels": [{"id": 1}], "trees": [{"nameStr": "TreeMid"}]})", {}},
        {R"({"trees": [{"nameStr": "TreeMid"}]})", {"levels"}},
        {R"({"levels": [{"id": 1}]})", {"trees"}},
        {R"({"levels": [{"id": 1}], "trees": [{"nameStr": "TreeShort"}, {"nameStr": "Oak"}, {}]})",
         {"trees[1].nameStr: \"Oak\"", "trees[2].nameStr: \"\""}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = Parse(c.text).Problems();
        // Asserted because the loop uses the same index for both lists.
        ASSERT_EQ(problems.size(), c.mentions.size()) << c.text;
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.mentions[i]), std::string::npos) << problems[i];
    }
}
