/*
 * Changes global settings, a context part and an object handle, then resets the Context and checks
 * that the values are back at their defaults. A second world then shows that a slot can be reused
 * without reviving the old handle.
 */
#include <gtest/gtest.h>

#include "engine/core/Context.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/io/StoredSettings.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {
struct Counter {
    int value = 0;
};
}  // namespace

TEST(Context, ResetGivesFreshStateButNoOldHandleFindsANewObject) {
    Time::timeScale = 0.25f;
    Resources::SetRoot("/nowhere");
    StoredSettings::Get().SetInt("k", 3);
    Counter& counter = Context::Get().Part<Counter>();
    counter.value = 7;
    Ref<SceneObject> old;
    uint32_t oldSlot = 0;
    {
        test::TestWorld w;
        SceneObject* gone = w.Create("gone");
        old = gone;
        // Saved while the object lives, since the emptied Ref can no longer supply it.
        oldSlot = gone->HandleSlot();
    }
    EXPECT_FALSE(old);

    Context::Get().Reset();
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(Resources::Root(), Resources::DefaultRoot());
    EXPECT_FALSE(StoredSettings::Get().Has("k"));
    EXPECT_EQ(&Context::Get().Part<Counter>(), &counter) << "a part keeps its address";
    EXPECT_EQ(counter.value, 0);

    // The new world reuses the freed slot; the old handle must still read as none.
    test::TestWorld w;
    bool reused = false;
    for (int i = 0; i < 4; ++i) {
        SceneObject* fresh = w.Create("fresh");
        // The object and its transform each have a slot, and either may receive the freed one.
        reused = reused || fresh->HandleSlot() == oldSlot || fresh->transform().HandleSlot() == oldSlot;
    }
    EXPECT_TRUE(reused);
    EXPECT_FALSE(old);
    EXPECT_EQ(&MainLoop::Current(), &w.loop());
}
