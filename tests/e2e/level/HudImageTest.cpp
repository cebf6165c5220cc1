// Pictures of the HUD's pointers and of the skill in play against stored golden images.
// To accept a deliberate change of the look: TIMBERHOLD_UPDATE_GOLDEN=1 ctest -R HudImage
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    const char* flag;    ///< a state field that must be true then, or null
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name << " at " << s.at << " s"; }

class HudImage : public ::testing::TestWithParam<Shot> {};

}  // namespace

TEST_P(HudImage, PictureMatchesTheGoldenImage) {
    const Shot& s = GetParam();
    Scratch dir(std::string("hud_") + s.name);
    const fs::path shot = dir / "shot.png";
    const fs::path golden = fs::path(TIMBERHOLD_SOURCE_DIR) / "tests/e2e/level/golden" / (std::string(s.name) + ".png");
    std::ostringstream args;
    args << PlayArgs(dir / "settings.json", Script(s.script), dir / "state.jsonl", s.at + 0.1) << " --size 375x667"
         << " --screenshot " << shot.string() << "@" << s.at;
    const HostRun r = Host(args.str());
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().state.value("phase", -1), 2);
    if (s.flag) {
        EXPECT_TRUE(samples.back().state.value(s.flag, false)) << s.flag << " at the picture's moment";
    }
    Picture got;
    ASSERT_TRUE(got.Load(shot)) << "no picture written\n" << r.output;
    ExpectMatchesGolden(got, shot, golden);
}

// Walked away from the dock: the ship's tip with its distance at the frame, the spawners' rings at
// the edges. Fighting in the middle: the full rage bar and the whirl around the spinning character.
INSTANTIATE_TEST_SUITE_P(Level1, HudImage,
                         ::testing::Values(Shot{"ship_tip", "ship_tip.jsonl", 6.0, nullptr},
                                           Shot{"skill_spin", "rage.jsonl", 50.5, "skill"}),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });
