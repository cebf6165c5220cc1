// Pictures of the first level's beast, trap net and crows against the stored golden images.
// To accept a deliberate change of the look: TIMBERHOLD_UPDATE_GOLDEN=1 ctest -R BeastImage
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/level/LevelRun.h"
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
    /// What the stream must say at that moment, or the picture shows the wrong moment.
    bool (*moment)(const nlohmann::json& state);
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name << " at " << s.at << " s"; }

bool Patrolling(const nlohmann::json& s) { return s.value("chase", true) == false && s.value("beast", -1) == 1; }
bool Noticing(const nlohmann::json& s) { return s.value("chase", true) == false && s.value("beast", -1) == 0; }
bool Chasing(const nlohmann::json& s) { return s.value("chase", false) == true; }
bool Held(const nlohmann::json& s) { return s.value("caught", false) == true; }
bool Playing(const nlohmann::json& s) { return s.value("phase", -1) == 2; }

class BeastImage : public ::testing::TestWithParam<Shot> {};

}  // namespace

TEST_P(BeastImage, PictureMatchesTheGoldenImage) {
    const Shot& s = GetParam();
    Scratch dir(std::string("beast_image_") + s.name);
    const fs::path shot = dir / "shot.png";
    const fs::path golden = fs::path(TIMBERHOLD_SOURCE_DIR) / "tests/e2e/beasts/golden" / (std::string(s.name) + ".png");
    std::ostringstream args;
    args << PlayArgs(dir / "settings.json", Script(s.script), dir / "state.jsonl", s.at + 0.05) << " --size 375x667"
         << " --screenshot " << shot.string() << "@" << s.at;
    const HostRun r = Host(args.str());
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(s.moment(samples.back().state)) << samples.back().state.dump();
    Picture got;
    ASSERT_TRUE(got.Load(shot)) << "no picture written\n" << r.output;
    ExpectMatchesGolden(got, shot, golden);
}

INSTANTIATE_TEST_SUITE_P(Level1, BeastImage,
                         ::testing::Values(Shot{"sight_cone", "sight.jsonl", 3.75, Patrolling},
                                           Shot{"exclamation_mark", "sight.jsonl", 4.5, Noticing},
                                           Shot{"sight_cone_seen", "sight.jsonl", 5.6, Chasing},
                                           Shot{"beast_in_net", "trap.jsonl", 7.0, Held},
                                           Shot{"crows_over_water", "crows.jsonl", 5.5, Playing}),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });
