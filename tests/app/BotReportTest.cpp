// The bot report's command-line pieces: the level range and where the JSON goes beside the table.
#include <gtest/gtest.h>

#include "app/BotReport.h"

// Empty text is accepted as 0 to 0, and a single number is both ends of its range. Levels start at
// 1, the range may not run backwards, and trailing characters refuse the whole text.
TEST(BotReport, LevelRangesAreReadOrRefusedWithTheirText) {
    struct Case {
        const char* text;
        bool ok;
        int first, last;
    } cases[] = {
        {"", true, 0, 0},     {"1-5", true, 1, 5},  {"3", true, 3, 3},     {"2-2", true, 2, 2},
        {"5-2", false, 0, 0}, {"0-3", false, 0, 0}, {"1-5x", false, 0, 0}, {"a-b", false, 0, 0},
        {"-3", false, 0, 0},  {"1-", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1, a value no case expects, shows that success really writes both ends.
        int first = -1, last = -1;
        std::string error;
        EXPECT_EQ(app::ParseLevelRange(c.text, first, last, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST(BotReport, TheJsonLiesBesideTheTableAndNeverOverwritesIt) {
    EXPECT_EQ(app::ReportJsonPath("docs/bot-report.md"), "docs/bot-report.json");
    EXPECT_EQ(app::ReportJsonPath("report"), "report.json");
    EXPECT_EQ(app::ReportJsonPath("out/report.json"), "out/report.json.json");
}
