/*
 * Parses script text through the ParseScript helper and checks the actions or the error, then
 * plays parsed actions through ScriptPlayer with a hand-driven clock. Before runs ahead of
 * Input::BeginFrame in each frame, so that the touches it sends are visible when the test reads
 * them. Input is shared by the whole process, which is why the drag test resets it first.
 */
#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "ParseScript.h"
#include "engine/input/Input.h"

using namespace app;

TEST(InputScriptTest, ParsesEveryActionKind) {
    std::vector<ScriptAction> a;
    std::string err;
    ASSERT_TRUE(ParseScript(
        "{\"t\":1,\"press\":\"GameManager.GameStart\"}\n"
        "\n"
        "{\"t\":1.5,\"press\":\"GameManager.TowerBtnChoose\",\"arg\":2}\n"
        "{\"t\":2,\"touch\":\"cancelled\",\"x\":375,\"y\":400}\n"
        "{\"t\":2,\"drag\":[0,150],\"for\":3}\n"
        "{\"t\":60,\"quit\":true}",
        "s.jsonl", a, err))
        << err;
    // Stops the test here on a wrong count, since the checks below index into the list.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].handler, "GameManager.GameStart");
    EXPECT_TRUE(a[1].hasArg);
    EXPECT_EQ(a[1].arg, 2);
    EXPECT_EQ(a[2].phase, "cancelled");
    EXPECT_EQ(a[3].offset, engine::Vec2(0, 150));
    EXPECT_EQ(a[4].kind, ScriptAction::Kind::Quit);
    EXPECT_EQ(a[4].line, 6);
}

// Field errors give file and line, and malformed JSON adds a column. In {"t":1,,} the second comma
// is the 8th character; the two-line case also gives 8, so columns start again on each line.
TEST(InputScriptTest, ErrorsNameFileLineAndField) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{\"press\":\"A.B\"}", "s.jsonl:1: field \"t\""},
        {"{\"t\":1,\"press\":\"nodot\"}", "s.jsonl:1: field \"press\""},
        {"{\"t\":1}\n", "s.jsonl:1: a line needs one of"},
        {"{\"t\":1,\"quit\":true}\n{\"t\":2,\"touch\":\"pressed\",\"x\":1,\"y\":1}", "s.jsonl:2: field \"touch\""},
        {"{\"t\":1,\"touch\":\"began\",\"x\":1}", "s.jsonl:1: field \"y\""},
        {"{\"t\":1,\"drag\":[1],\"for\":1}", "s.jsonl:1: field \"drag\""},
        {"{\"t\":3,\"quit\":true}\n{\"t\":2,\"quit\":true}", "s.jsonl:2: field \"t\" goes back"},
        {"{\"t\":1,,}", "s.jsonl:1:8: malformed JSON"},
        {"{\"t\":1,\"quit\":true}\n{\"t\":2,,}", "s.jsonl:2:8: malformed JSON"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptAction> a;
        std::string err;
        EXPECT_FALSE(ParseScript(c.text, "s.jsonl", a, err)) << c.text;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err << "\nwanted: " << c.expected;
    }
}

// The centre of a 750 by 1334 screen is (375, 667), and the offset of 150 takes y to 817. At 60
// frames a second a 0.05 s drag lasts three frames and lifts on the fourth.
TEST(InputScriptTest, DragPressesAtCentreMovesHoldsAndLifts) {
    using engine::Input;
    using engine::TouchPhase;
    Input::Reset();
    std::vector<ScriptAction> a;
    std::string err;
    ASSERT_TRUE(ParseScript("{\"t\":0,\"drag\":[0,150],\"for\":0.05}", "s", a, err));
    ScriptPlayer p(a, {750, 1334}, nullptr);
    std::vector<TouchPhase> phases;
    double t = 0;
    for (int frame = 0; frame < 6; ++frame, t += 1.0 / 60) {
        p.Before(t);
        Input::BeginFrame();
        // The last two frames have no touch and add nothing, so the expected list holds four
        // phases for six frames.
        if (Input::touchCount() > 0) {
            phases.push_back(Input::GetTouch(0).phase);
            if (frame == 0) {
                EXPECT_EQ(Input::GetTouch(0).position, engine::Vec2(375, 667));
            } else if (frame == 1) {
                EXPECT_EQ(Input::GetTouch(0).position, engine::Vec2(375, 817));
            }
        }
    }
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary,
                                               TouchPhase::Ended}));
}

TEST(InputScriptTest, QuitStopsAndMissingButtonIsReported) {
    std::vector<ScriptAction> a;
    std::string err;
    ASSERT_TRUE(ParseScript("{\"t\":0.5,\"press\":\"X.Y\"}\n{\"t\":1,\"quit\":true}", "s", a, err));
    // The handler callback returns false for each press, as if no such button were there.
    ScriptPlayer p(a, {750, 1334}, [](const std::string&, bool, int, engine::Vec2&) { return false; });
    EXPECT_TRUE(p.Before(0.0));
    EXPECT_TRUE(p.Before(0.5));
    // A press that finds no button is noted as a problem but does not stop the run; only the quit
    // at 1.0 makes Before return false.
    EXPECT_EQ(p.problems().size(), 1u);
    EXPECT_FALSE(p.Before(1.0));
}
