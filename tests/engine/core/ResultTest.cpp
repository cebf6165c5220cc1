/*
 * Checks how a LoadError turns its parts into text, how outer places are put in front of it, and
 * how Result carries either a value or a list of errors.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Result.h"

using namespace engine;

TEST(LoadError, TextLeavesOutTheMissingParts) {
    // Parts not named in an initializer keep their defaults, which Text takes as missing and skips
    // together with their separators.
    struct Case {
        LoadError error;
        const char* text;
    } cases[] = {
        {{.file = "a.json", .line = 3, .column = 18, .message = "malformed JSON"}, "a.json:3:18: malformed JSON"},
        {{.file = "a.json", .message = "resource not found"}, "a.json: resource not found"},
        {{.file = "s.jsonl", .line = 4, .message = "field \"t\" goes back"}, "s.jsonl:4: field \"t\" goes back"},
        {{.file = "a.json", .objectPath = "x/y", .field = "Tower.range", .message = "expected a number"},
         "a.json: x/y: Tower.range: expected a number"},
        {{.file = "a.json", .field = "Tower.range", .message = "bad"}, "a.json: Tower.range: bad"},
        {{.field = "[2]", .message = "expected a bool"}, "[2]: expected a bool"},
        // A position without a file has nothing to point into.
        {{.line = 4, .column = 2, .message = "odd"}, "odd"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.Text(), c.text);
}

TEST(LoadError, SeenFromOutsideItReadsAsTheOuterPlaceThenTheInnerText) {
    const LoadError bare{.field = "[1]", .message = "expected an integer"};
    const LoadError placed{.file = "inline material", .message = "unknown field \"x\""};
    const LoadError parsed{.file = "t.json", .line = 2, .column = 5, .message = "malformed JSON"};
    // The three shapes are a field alone, a file alone and a file with a position. At and In work
    // on a copy, as inner is needed again for the expected text.
    for (const LoadError& inner : {bare, placed, parsed}) {
        LoadError outer = LoadError(inner).At("scene.json", "a/b", "Linker.list");
        EXPECT_EQ(outer.Text(), "scene.json: a/b: Linker.list: " + inner.Text());
        EXPECT_EQ(outer.file, "scene.json");
        EXPECT_EQ(outer.objectPath, "a/b");
        EXPECT_EQ(LoadError(inner).In("levels").Text(), "levels: " + inner.Text());
    }
    // A field path keeps growing by part, so the outer place can still be read from the fields.
    const LoadError grown = LoadError(bare).In("list").At("s.json", "x", "Linker");
    // Each step puts its part in front: "[1]" becomes "list: [1]", then "Linker: list: [1]". The
    // message stays as it was.
    EXPECT_EQ(grown.field, "Linker: list: [1]");
    EXPECT_EQ(grown.message, "expected an integer");
}

TEST(Result, HoldsTheValueOrEveryError) {
    // A unique_ptr cannot be copied, so the value has to be moved in. The first star below opens
    // the Result, the second the pointer.
    Result<std::unique_ptr<int>> value = std::make_unique<int>(7);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(**value, 7);
    EXPECT_EQ(value.Message(), "");

    Result<int> failed = LoadErrors{{.file = "a", .message = "one"}, {.file = "b", .message = "two"}};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "one");
    // Message joins the errors with line breaks, in their order.
    EXPECT_EQ(failed.Message(), "a: one\nb: two");
    // Moves the errors into a Result of another type, as a caller does when it passes a failure
    // on; failed is not read afterwards.
    Result<void> handed = std::move(failed).TakeErrors();
    EXPECT_EQ(handed.errors().size(), 2u);

    const int cached = 3;
    Result<const int&> ref = cached;
    ASSERT_TRUE(ref);
    // The same address shows that a Result of a reference refers to the original and holds no
    // copy.
    EXPECT_EQ(&*ref, &cached);
    EXPECT_TRUE(Result<void>().ok());
    // An empty error list counts as success.
    EXPECT_TRUE(Result<void>(LoadErrors{}).ok());
}
