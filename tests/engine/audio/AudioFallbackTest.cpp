#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

using namespace engine;

// Its own program: OpenAL Soft reads its driver list once per process.
TEST(AudioFallbackTest, NoDeviceMeansSilentWithOneWarning) {
    setenv("ALSOFT_DRIVERS", "nosuch", 1);
    test::TestWorld world;
    AudioSystem& audio = world.loop().GetSystem<AudioSystem>();
    int warnings = Log::WarningCount();
    EXPECT_FALSE(audio.UseOpenAl());
    EXPECT_FALSE(audio.UseOpenAl());
    EXPECT_TRUE(audio.silent());
    EXPECT_EQ(Log::WarningCount(), warnings + 1);
}
