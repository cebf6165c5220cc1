/*
 * Records sessions, reads them back and checks what a replay would do with them. The same text is
 * read twice: ReadRecordedSession takes the header, frame times and size changes, while
 * ParseScript takes the touches that ScriptPlayer later sends. ApplyRecordedSession and
 * SeedStoredSettings then carry the header into the host options and the settings store. Input and
 * StoredSettings are shared by the whole process, so the tests that record, send mouse events or
 * seed settings reset them before and after.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ProcessTag.h"
#include "app/InputScript.h"
#include "ParseScript.h"
#include "app/SessionRecording.h"
#include "engine/input/Input.h"
#include "engine/io/StoredSettings.h"

using namespace app;
using engine::Input;
using engine::PointerEvent;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// The process tag in the name keeps test processes that run at the same time from writing to one
// file.
std::string TempFile(const char* name) {
    return (std::filesystem::path(::testing::TempDir()) / (test_support::ProcessTag() + name)).string();
}

// A file that cannot be opened reads as empty text, which the caller's check of the first line
// then catches.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The settings mix whole numbers, a fraction and a string that itself holds quoted JSON, so both
// value types and escaping have to survive the round trip. `present` is left for a test to set
// where it needs it.
RecordedSession Header() {
    RecordedSession h;
    h.seed = 42;
    h.width = 450;
    h.height = 800;
    h.fps = 60;
    h.variableFps = true;
    h.scene = "Boot";
    h.level = 3;
    h.settings = {{"Level", 3}, {"Audio", 0}, {"volume", 0.25}, {"data_center", "{\"keys\":[]}"}};
    return h;
}

}  // namespace

// What is written must read back bit for bit: a replay that lands a touch a float step away, or on a
// neighbouring frame, is a different game.
TEST(SessionRecordingTest, WrittenSessionReadsBackExactly) {
    const std::string file = TempFile("rec.jsonl");
    // One float step above 0.1f, so writing too few digits would bring back 0.1f and fail the
    // exact comparisons below.
    const float awkward = 0.1f + 1e-8f;  // no short decimal form
    {
        // The recorder lives in its own block so that it is destroyed, and its file finished,
        // before the text is read.
        SessionRecorder rec;
        std::string err;
        ASSERT_TRUE(rec.Open(file, err)) << err;
        rec.WriteHeader(Header());
        Input::Reset();
        rec.Frame(0, 0.0, 1.0f / 60, 450, 800);
        // Touches sent between two Frame calls belong to the coming frame: these two read back as
        // frame 1, and the one after Frame(1) as frame 2.
        rec.Touch(1000, TouchPhase::Began, {awkward, 399.7f});
        rec.Touch(1000, TouchPhase::Moved, {225.0f, 1e-7f});
        rec.Frame(1, 1.0 / 60, 0.0371f, 450, 800);
        // A frame in which game time stands still (time scale 0) still gets its own line.
        rec.Touch(1000, TouchPhase::Ended, {225.0f, 410.0f});
        rec.Frame(2, 1.0 / 60, awkward, 600, 900);
        Input::Reset();
    }
    const std::string text = ReadAll(file);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the header is the first thing in the file.
    EXPECT_EQ(text.rfind("{\"record\":1,", 0), 0u) << text;

    RecordedSession r;
    std::string err;
    ASSERT_TRUE(ReadRecordedSession(text, file, r, err)) << err;
    EXPECT_TRUE(r.present);
    EXPECT_EQ(r.seed, 42u);
    EXPECT_EQ(r.width, 450);
    EXPECT_EQ(r.height, 800);
    EXPECT_TRUE(r.variableFps);
    EXPECT_EQ(r.level, 3);
    EXPECT_EQ(r.settings, Header().settings);
    ASSERT_EQ(r.frameTimes.size(), 3u);
    // Plain equality is meant here and below: a near match would not be good enough for a replay.
    EXPECT_EQ(r.frameTimes[1], 0.0371f);
    EXPECT_EQ(r.frameTimes[2], awkward);
    // Frames 0 and 1 have the header's 450 by 800 and add no entry; only the change to 600 by 900
    // at frame 2 does.
    ASSERT_EQ(r.sizes.size(), 1u);
    EXPECT_EQ(r.sizes[0].frame, 2);
    EXPECT_EQ(r.sizes[0].width, 600);

    std::vector<ScriptAction> actions;
    // The parser skips the header and frame lines of the same text, leaving just the three
    // touches.
    ASSERT_TRUE(ParseScript(text, file, actions, err)) << err;
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].frame, 1);
    EXPECT_EQ(actions[0].finger, 1000);
    EXPECT_EQ(actions[0].phase, "began");
    EXPECT_EQ(actions[0].point.x, awkward);
    EXPECT_EQ(actions[0].point.y, 399.7f);
    EXPECT_EQ(actions[1].point.y, 1e-7f);
    EXPECT_EQ(actions[2].frame, 2);
    EXPECT_EQ(actions[2].phase, "ended");
    std::filesystem::remove(file);
}

// Game time is held at 1.0 throughout, so going by time alone would send both events on the first
// frame. The "f" number has to hold them back until frames 5 and 7.
TEST(SessionRecordingTest, RecordedEventsAreDueAtTheirFrameEvenWhenGameTimeStandsStill) {
    std::vector<ScriptAction> actions;
    std::string err;
    ASSERT_TRUE(ParseScript("{\"record\":1}\n"
                                 "{\"t\":1,\"f\":5,\"touch\":\"began\",\"finger\":3,\"x\":10,\"y\":20}\n"
                                 "{\"t\":1,\"f\":7,\"touch\":\"ended\",\"finger\":3,\"x\":10,\"y\":20}\n",
                                 "r.jsonl", actions, err))
        << err;
    std::vector<std::pair<int64_t, TouchPhase>> seen;
    ScriptPlayer p(actions, {750, 1334}, nullptr);
    // Declared outside the loop because the sink captures it by reference to note the frame in
    // which each touch arrives.
    int64_t frame = 0;
    p.SetTouchSink([&](int finger, TouchPhase phase, Vec2) {
        EXPECT_EQ(finger, 3);
        seen.emplace_back(frame, phase);
    });
    for (frame = 0; frame < 10; ++frame) ASSERT_TRUE(p.Before(1.0, frame));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(int64_t{5}, TouchPhase::Began));
    EXPECT_EQ(seen[1], std::make_pair(int64_t{7}, TouchPhase::Ended));
}

// The text breaks off inside the third frame line, as when the process dies while writing. That
// piece is dropped, leaving two frame times and one touch.
TEST(SessionRecordingTest, KilledRecordingReadsUpToItsLastWholeLine) {
    const std::string text =
        "{\"record\":1,\"fps\":30}\n"
        "{\"t\":0,\"f\":0,\"dt\":0.02}\n"
        "{\"t\":0.02,\"f\":1,\"dt\":0.03}\n"
        "{\"t\":0.05,\"f\":1,\"touch\":\"began\",\"finger\":1000,\"x\":1,\"y\":2}\n"
        "{\"t\":0.05,\"f\":2,\"dt\":0.0";
    RecordedSession r;
    std::string err;
    ASSERT_TRUE(ReadRecordedSession(text, "k.jsonl", r, err)) << err;
    EXPECT_EQ(r.frameTimes.size(), 2u);
    std::vector<ScriptAction> actions;
    // The script parser must forgive the cut line as well, which it does for text that begins with
    // a recording header.
    ASSERT_TRUE(ParseScript(text, "k.jsonl", actions, err)) << err;
    EXPECT_EQ(actions.size(), 1u);

    // A hand-written script with a broken last line is still an error.
    EXPECT_FALSE(ParseScript("{\"t\":0,\"quit\":true}\n{\"t\":1,", "h.jsonl", actions, err));
}

TEST(SessionRecordingTest, DamagedRecordingsNameFileLineAndField) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"header not first", "{\"t\":0,\"f\":0,\"dt\":0.1}\n{\"record\":1}\n", "r.jsonl:2: a recording's first line"},
        {"bad size", "{\"record\":1,\"size\":[450]}\n", "r.jsonl:1: field \"size\""},
        {"bad frame mode", "{\"record\":1,\"frames\":\"vsync\"}\n", "r.jsonl:1: field \"frames\""},
        {"frame skipped", "{\"record\":1}\n{\"t\":0,\"f\":0,\"dt\":0.1}\n{\"t\":0,\"f\":2,\"dt\":0.1}\n",
         "r.jsonl:3: frame 2 follows frame 0"},
        {"negative frame time", "{\"record\":1}\n{\"t\":0,\"f\":0,\"dt\":-1}\n", "r.jsonl:2: a frame line needs"},
    };
    for (const Case& c : cases) {
        RecordedSession r;
        std::string err;
        EXPECT_FALSE(ReadRecordedSession(c.text, "r.jsonl", r, err)) << c.name;
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.name << ": " << err;
    }
}

// Runs the same recording against untouched options, which take its values, and against options
// marked as given, which keep their own.
TEST(SessionRecordingTest, RecordingFillsOnlyWhatTheCommandLineLeftOpen) {
    RecordedSession r = Header();
    r.present = true;
    r.fps = 30;
    r.scene = "Demo";
    // The number of frame times becomes the frame limit, so 90 entries make the replay 90 frames
    // long.
    r.frameTimes.assign(90, 1.0f / 30);

    HostOptions plain;
    ApplyRecordedSession(r, plain);
    EXPECT_EQ(plain.seed, 42u);
    EXPECT_EQ(plain.width, 450);
    EXPECT_EQ(plain.height, 800);
    EXPECT_EQ(plain.fps, 30);
    EXPECT_EQ(plain.scene, "Demo");
    EXPECT_EQ(plain.frames, 90);

    HostOptions given;
    given.seed = 7;
    given.seedGiven = true;
    // The size has no flag set beside it, unlike seed, fps and scene; having a value is enough for
    // it to be kept.
    given.width = 750;
    given.height = 1334;
    given.fps = 60;
    given.fpsGiven = true;
    given.scene = "Boot";
    given.sceneGiven = true;
    given.frames = 10;
    // Without this mark the limit of 10 frames would give way to the recording's 90.
    given.timeLimitGiven = true;
    ApplyRecordedSession(r, given);
    EXPECT_EQ(given.seed, 7u);
    EXPECT_EQ(given.width, 750);
    EXPECT_EQ(given.fps, 60);
    EXPECT_EQ(given.scene, "Boot");
    EXPECT_EQ(given.frames, 10);

    // A hand-written script changes nothing.
    HostOptions script;
    ApplyRecordedSession(RecordedSession{}, script);
    // Seed 1 and -1 frames are the values a fresh HostOptions starts with.
    EXPECT_EQ(script.seed, 1u);
    EXPECT_EQ(script.frames, -1);
}

// Each setting is read back through the getter for its own type. The empty path at the end shows
// that seeding has not tied the store to a file, so a replay leaves the player's settings alone.
TEST(SessionRecordingTest, RecordedSettingsKeepTheirTypesInMemoryOnly) {
    engine::StoredSettings& s = engine::StoredSettings::Get();
    s.ResetForTests();
    RecordedSession r = Header();
    SeedStoredSettings(r);
    EXPECT_EQ(s.GetInt("Level"), 3);
    // The fallback of 1 tells a stored 0 apart from a missing entry, which would return 1.
    EXPECT_EQ(s.GetInt("Audio", 1), 0);
    EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
    EXPECT_EQ(s.GetString("data_center"), "{\"keys\":[]}");
    EXPECT_TRUE(s.path().empty());
    s.ResetForTests();
}

// Sends window events through the recorder's sink and follows one left-button press until it is
// released. Each Input::BeginFrame turns the events sent since the last one into that frame's
// touch state, so the phases depend on where those calls stand.
TEST(SessionRecordingTest, WindowMouseActsAsOneFinger) {
    SessionRecorder rec;
    Input::Reset();
    engine::PointerEventSink sink = rec.WindowSink();
    auto send = [&](PointerEvent::Kind k, int button, Vec2 p) { sink(PointerEvent{k, button, p}); };
    send(PointerEvent::Kind::MouseMove, 0, {5, 5});     // hovering is no touch
    send(PointerEvent::Kind::MouseDown, 1, {5, 5});     // nor is the right button
    send(PointerEvent::Kind::MouseDown, 0, {10, 20});
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, kMouseFinger);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The press counts as a touch only; if it also showed as a mouse button, one click could be
    // handled twice.
    EXPECT_FALSE(Input::GetMouseButton(0));
    send(PointerEvent::Kind::MouseMove, 0, {10, 60});
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 60));
    // Releasing the right button must not lift the finger that the left one holds down, so the
    // touch stays and is merely stationary.
    send(PointerEvent::Kind::MouseUp, 1, {10, 60});
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    send(PointerEvent::Kind::MouseUp, 0, {12, 60});
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // With the button up again, moving is just hovering, so no new touch starts.
    send(PointerEvent::Kind::MouseMove, 0, {50, 50});
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::Reset();
}
