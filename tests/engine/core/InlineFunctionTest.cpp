/*
 * Checks a move-only callable wrapper on both of its storage paths, in place for small captures
 * and on the heap for large ones. A counter of live captured values follows the callables through
 * construction, moves, assignment and clearing, and must be back at zero once the scope closes.
 * The remaining tests cover empty sources and the passing of arguments and results.
 */
#include "engine/core/InlineFunction.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

using engine::InlineFunction;

namespace {

/// Counts its live copies, so a test sees every captured value destroyed exactly once.
struct Tracked {
    explicit Tracked(int* live) : live_(live) { ++*live_; }
    Tracked(const Tracked& o) : live_(o.live_) { ++*live_; }
    // A move adds one as well, because the moved-from object still runs its own destructor later.
    Tracked(Tracked&& o) noexcept : live_(o.live_) { ++*live_; }
    ~Tracked() { --*live_; }
    int* live_;
};

using Small = std::array<char, 8>;
using Large = std::array<char, 200>;

}  // namespace

TEST(InlineFunction, SmallAndLargeCallablesCallMoveAndDieOnce) {
    int live = 0;
    {
        Small small{};
        Large large{};
        large[199] = 7;
        auto inPlace = [t = Tracked(&live), small] { return 1 + small[0]; };
        auto onHeap = [t = Tracked(&live), large] { return static_cast<int>(large[199]); };
        // These pin each lambda to its storage path. If a new buffer size put both on the same
        // path, the run-time checks could still pass, so the build fails instead.
        static_assert(InlineFunction<int()>::FitsInPlace<decltype(inPlace)>());
        static_assert(!InlineFunction<int()>::FitsInPlace<decltype(onHeap)>());

        InlineFunction<int()> a(std::move(inPlace)), b(std::move(onHeap));
        EXPECT_EQ(a(), 1);
        EXPECT_EQ(b(), 7);
        // Two lambdas moved from, two held.
        EXPECT_EQ(live, 4);

        InlineFunction<int()> a2(std::move(a)), b2(std::move(b));
        EXPECT_FALSE(a);
        EXPECT_FALSE(b);
        EXPECT_EQ(a2(), 1);
        EXPECT_EQ(b2(), 7);

        // Assigning over a held callable destroys it first.
        a2 = std::move(b2);
        EXPECT_EQ(a2(), 7);
        EXPECT_FALSE(b2);
        // Four values were live; the assignment from b2 destroyed one and this destroys the other
        // held one, leaving two.
        a2 = nullptr;
        EXPECT_FALSE(a2);
        EXPECT_EQ(live, 2);  // only the moved-from lambdas of this scope
    }
    EXPECT_EQ(live, 0);
}

TEST(InlineFunction, EmptySourcesStayEmptyAndCallingOneThrows) {
    // A wrapper that stored the empty std::function as an ordinary callable would test true here.
    InlineFunction<void()> fromEmpty{std::function<void()>()};
    InlineFunction<void()> fromNull{static_cast<void (*)()>(nullptr)};
    InlineFunction<void()> fromNothing;
    EXPECT_FALSE(fromEmpty);
    EXPECT_FALSE(fromNull);
    EXPECT_FALSE(fromNothing);
    EXPECT_THROW(fromNothing(), std::bad_function_call);

    int calls = 0;
    InlineFunction<void()> wrapped{std::function<void()>([&calls] { ++calls; })};
    ASSERT_TRUE(wrapped);
    wrapped();
    EXPECT_EQ(calls, 1);
}

TEST(InlineFunction, ArgumentsAndResultsPassThrough) {
    auto owned = std::make_unique<int>(40);
    // Move-only captures are fine: the function itself is move-only.
    InlineFunction<int(int, const std::string&)> f([p = std::move(owned)](int a, const std::string& s) {
        return *p + a + static_cast<int>(s.size());
    });
    EXPECT_EQ(f(1, "ab"), 43);
    // The string must arrive by reference; a copy would leave text at "hi".
    InlineFunction<void(std::string&)> append([](std::string& s) { s += "!"; });
    std::string text = "hi";
    append(text);
    EXPECT_EQ(text, "hi!");
}
