// Runs the real game on a copy of its assets with one file broken: a file the game cannot do without
// ends the run with exit 3 and the loader's message, a lost material or sound is said once and play goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SourceDir.h"
#include "support/HostProcess.h"

namespace {

namespace fs = std::filesystem;
using test_support::HostRun;

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are, so a file written back differs only where it was changed.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Existing content is truncated. The temporary stream closes at the end of the statement, so the
// host started afterwards reads the whole text.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

/// Replaces the first `from` in the file with `to`; fails the test when it is not there.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = Read(file);
    const size_t at = text.find(from);
    // ASSERT returns from this helper alone, not from the test that called it. The file then stays
    // unchanged and the host still runs, so further failures may follow this one; the first
    // message is the one to read.
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    Write(file, text);
}

// The search resumes one character after each hit, so overlapping matches would count separately.
// The messages counted here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One way to damage the assets and what the host must make of it. The name also becomes the test's
// name in GoogleTest, so it must be unique and made of letters and digits.
struct BrokenCase {
    const char* name;
    // Receives the root of the test's own copy of the assets, so it may delete or overwrite
    // freely.
    std::function<void(const fs::path& assets)> breakIt;
    std::string script;  ///< input script lines, "" for none
    // In the cases below 3 means the run ended on the broken file, and 0 means it played to its
    // end despite the loss.
    int code;
    std::vector<std::string> expected;  ///< parts of the output
};
// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping the struct's bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenAssetTest : public ::testing::TestWithParam<BrokenCase> {
protected:
    // The process id keeps test processes running side by side out of each other's folders.
    // Clearing the folder first removes what an aborted run with the same id may have left, and
    // the fresh copy means that no test sees another's damage.
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("broken_assets_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(fs::path(TIMBERHOLD_SOURCE_DIR) / "assets", dir_ / "assets", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Passing 0 seconds leaves the --seconds flag out, so the caller can put another run length
    // into mode, as the window test does with --frames 300. An empty script likewise leaves
    // --input out.
    HostRun Run(const std::string& mode, double seconds, const std::string& script) {
        std::string args = mode + (seconds > 0 ? " --seconds " + std::to_string(seconds) : std::string()) +
                           " --assets " + (dir_ / "assets").string() +
                           " --settings " + (dir_ / "settings.json").string();
        if (!script.empty()) {
            Write(dir_ / "script.jsonl", script);
            args += " --input " + (dir_ / "script.jsonl").string();
        }
        return test_support::RunProgram(TIMBERHOLD_BIN, args);
    }
    fs::path dir_;
};

// Pressed at one second, so a run must last longer than that for the shop scene to be loaded at
// all; the parameterised test plays 3 seconds.
const char* kOpenShop = "{\"t\":1,\"press\":\"GameManager.GoToShopScene\"}\n";

}  // namespace

TEST_P(BrokenAssetTest, EndsWithTheLoadersMessageOrGoesOnWithAStandIn) {
    const BrokenCase& c = GetParam();
    // The damage must be done before the host starts, since most cases concern files read while
    // the first scene loads.
    c.breakIt(dir_ / "assets");
    HostRun r = Run("--headless", 3, c.script);
    EXPECT_EQ(r.code, c.code) << r.output;
    for (const std::string& part : c.expected) EXPECT_NE(r.output.find(part), std::string::npos) << part << "\n" << r.output;
    // The single-message rule is checked only for runs that end in failure; cases with code 0 are
    // judged by their expected parts alone.
    if (c.code == 3) {
        // One line says it, prefixed like every failure of the program.
        EXPECT_EQ(Count(r.output, "timberhold: "), 1u) << r.output;
    }
}

// Positions in the expected messages are line:column, counted from 1. An empty file fails at 1:1
// and one of two spaces at 1:3, just past its end. With 50000 opening brackets the limit of 256
// levels is crossed by the 257th, hence 1:257.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenAssetTest,
    ::testing::Values(
        BrokenCase{"EmptyPlayScene", [](const fs::path& a) { Write(a / "scenes/PlayScene.json", ""); }, "", 3,
                   {"scene \"PlayScene\" failed to load", "PlayScene.json:1:1: malformed JSON"}},
        BrokenCase{"TruncatedPlayScene",
                   [](const fs::path& a) { Write(a / "scenes/PlayScene.json", Read(a / "scenes/PlayScene.json").substr(0, 200)); },
                   "", 3, {"PlayScene.json:", "malformed JSON"}},
        BrokenCase{"LevelSectionFieldOfTheWrongType",
                   [](const fs::path& a) { Replace(a / "resources/Levels/Level1.json", "\"needWood\": 30", "\"needWood\": \"lots\""); },
                   "", 3, {"Level1.json: Level1: LevelControl.needWood: expected an integer, got \"lots\""}},
        BrokenCase{"CharacterMaterialOfTheWrongType",
                   [](const fs::path& a) {
                       Replace(a / "resources/Player/Player.json", "\"material\": \"Materials/PlayerShirt\"", "\"material\": 12");
                   },
                   "", 3, {"Player.json: ", "MeshRenderer.material: expected a material path"}},
        BrokenCase{"EmptyTreeTemplate", [](const fs::path& a) { Write(a / "resources/Items/Tree/TreeHeight.json", "  "); },
                   "", 3, {"TreeHeight.json:1:3: malformed JSON"}},
        BrokenCase{"NumberBeyondADoubleInATreeTemplate",
                   [](const fs::path& a) { Replace(a / "resources/Items/Tree/TreeHeight.json", "\"radius\": 0.245", "\"radius\": 1e309"); },
                   "", 3, {"TreeHeight.json:", "malformed JSON: number 1e309 is out of range"}},
        BrokenCase{"SceneNestedTooDeep",
                   [](const fs::path& a) { Write(a / "scenes/PlayScene.json", std::string(50000, '[') + std::string(50000, ']')); },
                   "", 3, {"PlayScene.json:1:257: malformed JSON: nested deeper than 256 levels"}},
        BrokenCase{"TreeTemplateWithFiftyThousandColliders",
                   [](const fs::path& a) {
                       std::string many;
                       // Each entry ends in a comma, so the block can be put in front of the
                       // array's existing first element and the JSON stays well formed. The file
                       // must be refused for its 50000 colliders against a limit of 2048, not for
                       // its syntax.
                       for (int i = 0; i < 50000; ++i) many += "{\"type\": \"SphereCollider\", \"radius\": 0.2},";
                       Replace(a / "resources/Items/Tree/TreeHeight.json", "\"components\": [", "\"components\": [" + many);
                   },
                   "", 3, {"TreeHeight.json: TreeHeight: more than 2048 colliders in one file; refused"}},
        BrokenCase{"SceneWithFiftyThousandRenderers",
                   [](const fs::path& a) {
                       std::string many;
                       // Each added object carries one renderer, 50000 against a limit of 8192.
                       // They are all named b, which is the name the expected message gives.
                       for (int i = 0; i < 50000; ++i) many += "{\"name\": \"b\", \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": \"box\"}]},";
                       Replace(a / "scenes/PlayScene.json", "\"objects\": [", "\"objects\": [" + many);
                   },
                   "", 3, {"PlayScene.json: b: more than 8192 renderers in one file; refused"}},
        BrokenCase{"MalformedGameData",
                   [](const fs::path& a) { Replace(a / "resources/game_data.json", "\"count\": 6}", "\"count\": 6,}"); }, "",
                   3, {"game_data.json:", "malformed JSON"}},
        BrokenCase{"MissingGameData", [](const fs::path& a) { fs::remove(a / "resources/game_data.json"); }, "", 3,
                   {"game data resource \"game_data\" could not be read"}},
        BrokenCase{"AnimatorParameterTypeIsANumber",
                   [](const fs::path& a) {
                       // Replace changes the first match only, and the message names
                       // parameters[0], so the first parameter in the file has to be a bool for
                       // this case to hold.
                       Replace(a / "resources/Animators/Player.json", "\"type\": \"bool\"", "\"type\": 1");
                   },
                   "", 3, {"Animators/Player", "parameters[0].type: expected bool, trigger, float or int"}},
        BrokenCase{"BrokenShopSceneAtTheShopButton",
                   [](const fs::path& a) { Write(a / "scenes/ShopScene.json", "{\"objects\": [\n  {\"name\": }]}"); },
                   kOpenShop, 3, {"scene \"ShopScene\" failed to load", "ShopScene.json:2:12: malformed JSON"}},
        BrokenCase{"MissingMaterial", [](const fs::path& a) { fs::remove(a / "resources/Materials/PlayerShirt.json"); },
                   "", 0, {"material \"Materials/PlayerShirt\" cannot be used", "drawn in magenta"}},
        BrokenCase{"MaterialColourGivenAsANumber",
                   [](const fs::path& a) { Write(a / "resources/Materials/PlayerShirt.json", "{\"_Color\": 12}"); }, "", 0,
                   {"PlayerShirt.json: property \"_Color\": expected a colour"}},
        BrokenCase{"NoSounds",
                   [](const fs::path& a) {
                       // Only the files go; the empty Sounds folder remains.
                       for (const auto& e : fs::directory_iterator(a / "resources/Sounds")) fs::remove(e.path());
                   },
                   "", 0, {"no sound \"Sounds/tap\"", "no sound \"Sounds/music\""}}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// A plain TEST_F on the parameterised fixture: GetParam has no value here, so the test does its
// own damage after SetUp. The press at one second leaves about three of the four seconds for the
// reloaded scene to ask for the lost files again.
TEST_F(BrokenAssetTest, AStandInIsReportedOnceHoweverOftenItIsUsed) {
    fs::remove(dir_ / "assets/resources/Materials/Leaf.json");
    for (const auto& e : fs::directory_iterator(dir_ / "assets/resources/Sounds")) fs::remove(e.path());
    // Retrying reloads the scene: the stand-ins are not said again.
    HostRun r = Run("--headless", 4, "{\"t\":1,\"press\":\"GameManager.GameStart\"}\n");
    EXPECT_EQ(r.code, 0) << r.output;
    // Exactly one is required: none would mean the loss went unreported, two that the reload
    // reported it again.
    EXPECT_EQ(Count(r.output, "material \"Materials/Leaf\" cannot be used"), 1u) << r.output;
    EXPECT_EQ(Count(r.output, "no sound \"Sounds/tap\""), 1u) << r.output;
}

// Leaves out --headless to go through the window path. At a sixtieth of a second or more per
// frame, 300 frames last at least 5 seconds, well past the press at one second.
TEST_F(BrokenAssetTest, AWindowEndsTheSameWay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    // An empty array is valid JSON, so the failure expected here concerns the shape of a scene and
    // not a parse error.
    Write(dir_ / "assets/scenes/ShopScene.json", "[]");
    // Counted in frames: a window's first frames can take long on a busy machine, and each frame lasts at
    // least a sixtieth of a second, so the shop's press at one second always comes.
    HostRun r = Run("--frames 300", 0, kOpenShop);
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_NE(r.output.find("ShopScene.json: a scene is {\"objects\": [...]}"), std::string::npos) << r.output;
}
