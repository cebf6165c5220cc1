// Every test starts and ends on a fresh engine context, whether its program runs one test or all of them.
#include <gtest/gtest.h>

#include "engine/core/Context.h"

namespace {

class FreshContext final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { engine::Context::Get().Reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override { engine::Context::Get().Reset(); }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshContext);
    return true;
}();

}  // namespace
