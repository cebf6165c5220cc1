// A picture against its stored golden image, or, with TIMBERHOLD_UPDATE_GOLDEN set, the picture
// stored as the new golden image (the test is then skipped, so a run that updates never passes as checked).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/Picture.h"

namespace test_support {

struct GoldenTolerance {
    int threshold = 48;        ///< channel difference that makes a pixel far
    double farPixels = 0.003;  ///< share of far pixels allowed
    double mean = 1.5;         ///< mean channel difference allowed
};

/// `got` is the picture read from `shot`. Call it last in a test: the update skips from here.
inline void ExpectMatchesGolden(const Picture& got, const std::filesystem::path& shot,
                                const std::filesystem::path& golden, GoldenTolerance tolerance = {}) {
    namespace fs = std::filesystem;
    if (std::getenv("TIMBERHOLD_UPDATE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden image updated: " << golden;
    }
    Picture want;
    ASSERT_TRUE(want.Load(golden)) << golden;
    // llvmpipe repeats itself; the tolerance absorbs rounding between CPU generations, not a moved object.
    const Difference d = Compare(got, want, tolerance.threshold);
    ::testing::Test::RecordProperty("far_pixels", std::to_string(d.farPixels));
    EXPECT_LT(d.farPixels, tolerance.farPixels) << "pixels far from " << golden << "; mean difference " << d.mean;
    EXPECT_LT(d.mean, tolerance.mean) << golden;
}

}  // namespace test_support
