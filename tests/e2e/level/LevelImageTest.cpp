// Pictures of the levels at Play time against the stored golden images: the island, the sea, the
// forests and rock fields, the character with its stack, and the HUD.
// To accept a deliberate change of the look: TIMBERHOLD_UPDATE_GOLDEN=1 ctest -R LevelImage
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LevelRun.h"
#include "support/Golden.h"

using namespace level_e2e;
namespace fs = std::filesystem;

namespace {

using test_support::ExpectMatchesGolden;
using test_support::Picture;

struct Shot {
    const char* name;    ///< golden file stem
    const char* script;  ///< committed input script
    double at;           ///< game time of the picture
    int level = 1;       ///< the stored level the run starts at
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name << " at " << s.at << " s"; }

class LevelImage : public ::testing::TestWithParam<Shot> {};

}  // namespace

TEST_P(LevelImage, PlayTimePictureMatchesTheGoldenImage) {
    const Shot& s = GetParam();
    Scratch dir(std::string("image_") + s.name);
    const fs::path shot = dir / "shot.png";
    const fs::path golden = fs::path(TIMBERHOLD_SOURCE_DIR) / "tests/e2e/level/golden" / (std::string(s.name) + ".png");
    if (s.level > 1) dir.Write("settings.json", "{\"Level\": " + std::to_string(s.level) + "}");
    std::ostringstream args;
    args << PlayArgs(dir / "settings.json", Script(s.script), dir / "state.jsonl", s.at + 0.1) << " --size 375x667"
         << " --screenshot " << shot.string() << "@" << s.at;
    const HostRun r = Host(args.str());
    ASSERT_EQ(r.code, 0) << r.output;
    // The picture is of the Play phase, with something carried, or it shows the wrong moment.
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().state.value("phase", -1), 2);
    EXPECT_GT(samples.back().state.value("wood", 0) + samples.back().state.value("stone", 0), 0);
    Picture got;
    ASSERT_TRUE(got.Load(shot)) << "no picture written\n" << r.output;
    EXPECT_EQ(got.width, 375);
    EXPECT_EQ(got.height, 667);
    ExpectMatchesGolden(got, shot, golden);
}

INSTANTIATE_TEST_SUITE_P(Level1, LevelImage,
                         ::testing::Values(Shot{"forest", "forest.jsonl", 6.0}, Shot{"rocks", "rocks.jsonl", 5.0},
                                           Shot{"tower_building", "tower.jsonl", 10.5},
                                           Shot{"tower_firing", "tower.jsonl", 32.0},
                                           Shot{"tower_damaged", "tower_away.jsonl", 67.0}),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

// Each island at play time, beside one of its forests.
INSTANTIATE_TEST_SUITE_P(Islands, LevelImage,
                         ::testing::Values(Shot{"level2", "level2.jsonl", 6.0, 2}, Shot{"level3", "level3.jsonl", 6.0, 3},
                                           Shot{"level4", "level4.jsonl", 6.0, 4}, Shot{"level5", "level5.jsonl", 6.0, 5}),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });
