// Runs the host on the demo scene and compares its pictures with the stored golden image.
// To accept a deliberate change of the demo's look: TIMBERHOLD_UPDATE_GOLDEN=1 ctest -R test_e2e_render
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/HostProcess.h"
#include "support/Golden.h"
#include "support/Picture.h"

namespace {

namespace fs = std::filesystem;

// Points into the source tree, not the temporary directory, so the stored picture survives the
// cleanup after each test.
const fs::path kGolden = fs::path(TIMBERHOLD_SOURCE_DIR) / "tests/e2e/render/demo_golden.png";

using test_support::Compare;
using test_support::Difference;
using test_support::ExpectMatchesGolden;
using test_support::HostRun;
using test_support::Picture;

HostRun Host(const std::string& args) { return test_support::RunProgram(TIMBERHOLD_BIN, args); }

// Gives each test a directory named after the process id, so test processes running at the same
// time do not share files. Tests within one process reuse the same name, which is why TearDown
// removes it with everything in it.
class DemoImage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("render_e2e_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Settings() const { return "--settings " + (dir_ / "settings.json").string(); }
    fs::path dir_;
};

TEST_F(DemoImage, HeadlessScreenshotMatchesTheGoldenImage) {
    const fs::path shot = dir_ / "demo.png";
    // The run must outlast the shot: 0.6 s leaves 0.1 s after the picture at 0.5 s, and a shot
    // timed past the end is not taken.
    HostRun r = Host("--headless --scene Demo --screenshot " + shot.string() + "@0.5 --seconds 0.6 " + Settings());
    ASSERT_EQ(r.code, 0) << r.output;
    Picture got;
    ASSERT_TRUE(got.Load(shot)) << "no picture written\n" << r.output;
    EXPECT_EQ(got.width, 750);
    EXPECT_EQ(got.height, 1334);
    // Tighter limits than in the window test (0.002 far pixels against 0.03), since a headless run
    // does not depend on wall-clock frames.
    ExpectMatchesGolden(got, shot, kGolden, {.threshold = 48, .farPixels = 0.002, .mean = 1.0});
}

TEST_F(DemoImage, ScreenshotsAreTakenAtTheirTimesAndMissedOnesAreReported) {
    const fs::path first = dir_ / "first.png", later = dir_ / "later.png", never = dir_ / "never.png";
    // The shots are listed out of time order, 0.75 before 0, and the one at 5 s lies beyond the 1
    // s run.
    HostRun r = Host("--headless --scene Demo --size 150x267 --seconds 1 " + Settings() + " --screenshot " +
                 later.string() + "@0.75 --screenshot " + first.string() + "@0 --screenshot " + never.string() + "@5");
    ASSERT_EQ(r.code, 0) << r.output;
    Picture a, b;
    ASSERT_TRUE(a.Load(first)) << r.output;
    ASSERT_TRUE(b.Load(later)) << r.output;
    EXPECT_EQ(a.width, 150);
    EXPECT_EQ(a.height, 267);
    // Any difference at all is enough here: it shows that the two files do not hold the same
    // frame.
    EXPECT_GT(Compare(a, b, 48).farPixels, 0.0) << "the sparks have moved between the two";
    EXPECT_FALSE(fs::exists(never));
    EXPECT_NE(r.output.find("never.png"), std::string::npos) << "a shot after the end is reported\n" << r.output;
}

TEST_F(DemoImage, AScreenshotThatCannotBeWrittenFailsInOneLine) {
    HostRun r = Host("--headless --scene Demo --seconds 0.2 " + Settings() + " --screenshot " +
                 (dir_ / "no/such/dir/x.png").string() + "@0.1");
    // Unlike a shot that was never due, which still exits with 0, a failed write makes the whole
    // run fail.
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("timberhold: screenshot"), std::string::npos) << r.output;
}

// CI runs the tests with a display (Xvfb); without one there is no window to test.
TEST_F(DemoImage, TheWindowShowsTheSameScene) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const fs::path windowShot = dir_ / "window.png", headlessShot = dir_ / "headless.png";
    // No --size here, so the picture has the window's own default size. The headless run below is
    // given 450x800 explicitly, so that both pictures have the same dimensions when compared.
    HostRun w = Host("--scene Demo --seconds 0.8 " + Settings() + " --screenshot " + windowShot.string() + "@0.5");
    ASSERT_EQ(w.code, 0) << w.output;
    HostRun h = Host("--headless --size 450x800 --scene Demo --seconds 0.6 " + Settings() + " --screenshot " +
                 headlessShot.string() + "@0.5");
    ASSERT_EQ(h.code, 0) << h.output;
    Picture win, head;
    ASSERT_TRUE(win.Load(windowShot)) << w.output;
    ASSERT_TRUE(head.Load(headlessShot)) << h.output;
    EXPECT_EQ(win.width, 450) << "the default window";
    EXPECT_EQ(win.height, 800);
    // Wall-clock frames put the sparks a little elsewhere; everything else is the same picture.
    Difference d = Compare(win, head, 48);
    EXPECT_LT(d.farPixels, 0.03) << "mean difference " << d.mean;
}

}  // namespace
