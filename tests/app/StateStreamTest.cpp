/*
 * Samples named values into a StateStream, parses the file it leaves line by line, and checks how
 * a failed open is reported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/StateStream.h"

// Four samples give three lines: the second repeats the first and writes nothing, the third writes
// only the changed phase, and the fourth writes money as null because it has gone. Times are
// rounded to three decimals, 0.0167 to 0.017.
TEST(StateStreamTest, WritesOnlyChangedFieldsAndSkipsQuietFrames) {
    const std::string path = ::testing::TempDir() + "state_stream_test.jsonl";
    {
        // The block ends the stream's life, so the file is complete before it is read.
        app::StateStream s;
        std::string err;
        ASSERT_TRUE(s.Open(path, err)) << err;
        s.Sample(1, 0.0167, {{"phase", 0}, {"money", 5}});
        s.Sample(2, 0.0333, {{"phase", 0}, {"money", 5}});
        s.Sample(3, 0.05, {{"phase", 1}, {"money", 5}});
        s.Sample(4, 0.0667, {{"phase", 1}});
    }
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (nlohmann::json{{"f", 1}, {"t", 0.017}, {"phase", 0}, {"money", 5}}));
    EXPECT_EQ(lines[1], (nlohmann::json{{"f", 3}, {"t", 0.05}, {"phase", 1}}));
    EXPECT_EQ(lines[2], (nlohmann::json{{"f", 4}, {"t", 0.067}, {"money", nullptr}}));
    std::remove(path.c_str());
}

TEST(StateStreamTest, UnwritableTargetIsAClearError) {
    app::StateStream s;
    std::string err;
    EXPECT_FALSE(s.Open("/nonexistent-dir/x/state.jsonl", err));
    // The message has to contain the path, so the user can see which target failed.
    EXPECT_NE(err.find("/nonexistent-dir/x/state.jsonl"), std::string::npos);
}
