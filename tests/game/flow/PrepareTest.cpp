/*
 * Checks the launch step that stores the login times as text and then asks for the play scene. The
 * tests replace the static clock Prepare::now to get fixed times and a scoped scene loader to
 * catch the request, then run one frame to let the component act. Settings and clock are shared by
 * the whole process, so they are put back at the end.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/io/StoredSettings.h"
#include "game/flow/G.h"
#include "game/flow/Prepare.h"
#include "support/TestWorld.h"

using game::G;
using game::Prepare;
using namespace std::chrono;

namespace {
// Works because the clock counts from the start of 1970, so Unix seconds can be used directly as
// its time since epoch.
Prepare::Clock::time_point At(int64_t unixSeconds) { return Prepare::Clock::time_point(seconds(unixSeconds)); }
}  // namespace

TEST(BinaryDate, SignBitAndTicksSinceYearOne) {
    // 2024-01-01T00:00:00Z is 638396640000000000 ticks after 0001-01-01.
    const int64_t expected = static_cast<int64_t>(638396640000000000ULL | (1ULL << 63));
    // A tick is 100 ns, so the Unix time gives 17040672000000000 ticks. Adding the
    // 621355968000000000 ticks from year 1 to 1970 yields the number above, and the top bit is
    // then set.
    EXPECT_EQ(Prepare::ToBinaryDate(At(1704067200)), expected);
    EXPECT_LT(Prepare::ToBinaryDate(At(1704067200)), 0);
    // The top bit makes the signed value negative: 638396640000000000 - 2^63. This decimal text is
    // the form that is stored.
    EXPECT_EQ(std::to_string(Prepare::ToBinaryDate(At(1704067200))), "-8584975396854775808");
    // Sub-second ticks are kept.
    EXPECT_EQ(Prepare::ToBinaryDate(At(1704067200) + milliseconds(1)) - Prepare::ToBinaryDate(At(1704067200)), 10000);
}

TEST(PrepareScene, MarksBothTimesKeepsTheFirstAndLoadsThePlayScene) {
    auto& settings = engine::StoredSettings::Get();
    // The first login time is written when none exists yet, so a value left by another test would
    // be kept and fail the check.
    settings.ResetForTests();
    engine::test::TestWorld world;
    std::string requested;
    engine::ScopedSceneLoader loader([&](engine::MainLoop&, const std::string& name) {
        requested = name;
        return true;
    });

    Prepare::now = [] { return At(1704067200); };
    world.Create("Boot")->AddComponent<Prepare>();
    world.Frame();
    EXPECT_EQ(requested, "PlayScene");
    const std::string first = settings.GetString(G::FIRST_LOGIN_TIME);
    EXPECT_EQ(first, "-8584975396854775808");
    EXPECT_EQ(settings.GetString(G::LOGIN_TIME), first);

    // A later launch moves only the latest mark.
    Prepare::now = [] { return At(1704067200 + 3600); };
    world.Create("Boot2")->AddComponent<Prepare>();
    world.Frame();
    EXPECT_EQ(settings.GetString(G::FIRST_LOGIN_TIME), first);
    // One hour later is 36000000000 ticks more. The first login time above must not follow it.
    EXPECT_EQ(settings.GetString(G::LOGIN_TIME), std::to_string(Prepare::ToBinaryDate(At(1704067200 + 3600))));
    EXPECT_NE(settings.GetString(G::LOGIN_TIME), first);
    // The clock is static, so a fixed time left here would leak into later tests.
    Prepare::now = [] { return Prepare::Clock::now(); };
    settings.ResetForTests();
}

TEST(PrepareScene, TheShippedBootSceneMarksTheLaunchAndLoadsThePlayScene) {
    auto& settings = engine::StoredSettings::Get();
    settings.ResetForTests();
    engine::test::TestWorld world;
    // The boot scene is loaded before the recording loader is installed, so that just its own
    // request for the next scene is caught.
    const engine::Result<void> r = engine::SceneLoader::LoadScene(world.loop(), "Boot");
    ASSERT_TRUE(r.ok()) << r.Message();
    std::string requested;
    engine::ScopedSceneLoader loader([&](engine::MainLoop&, const std::string& name) {
        requested = name;
        return true;
    });
    world.Frame();
    EXPECT_EQ(requested, "PlayScene");
    EXPECT_TRUE(settings.Has(G::FIRST_LOGIN_TIME));
    // The real clock runs here, so the exact value is unknown. The minus sign still shows that the
    // top bit was set.
    EXPECT_EQ(settings.GetString(G::LOGIN_TIME).front(), '-');
    settings.ResetForTests();
}
