/*
 * Checks that saved settings survive both a clean exit and a kill at any moment, by running a
 * helper program as a child process. The crash test repeats a round: spawn the child, wait for the
 * byte it writes to a pipe after its first save, sleep for a random time, kill it, reap it, then
 * read the file. All rounds use the same file, so each child continues from the counter the last
 * one left. That makes a lost save or a mix of two saves visible as a wrong counter or payload.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "CrashPayload.h"
#include "TempDir.h"

namespace {

// Holds the process id and the reading end of its pipe. Both stay -1 if the pipe cannot be made,
// which the caller's check for a positive pid catches.
struct Child {
    pid_t pid = -1;
    int ready = -1;
};

Child Spawn(const std::string& file) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The writing end stays open across exec, so the child only needs its number, passed as
        // text.
        std::string fd = std::to_string(fds[1]);
        ::execl(SETTINGS_CRASH_CHILD, SETTINGS_CRASH_CHILD, file.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

/// True once the child has made its first save and goes on saving.
bool WaitReady(const Child& child) {
    pollfd p{child.ready, POLLIN, 0};
    char byte = 0;
    // A child that dies before its first save closes the pipe, so poll wakes and read returns 0,
    // giving false without the full wait of 10 seconds. This works because the parent has closed
    // its own writing end.
    return ::poll(&p, 1, 10000) == 1 && ::read(child.ready, &byte, 1) == 1;
}

std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// A child saves growing values in a loop and is killed at random moments: every time, the file left
// behind must be one whole save, never older than the one before.
#ifdef __EMSCRIPTEN__
#define SKIP_WITHOUT_PROCESSES() GTEST_SKIP() << "wasm cannot start a child process"
#else
// GTEST_SKIP returns from the function it stands in, so this has to be a macro used in the test
// body.
#define SKIP_WITHOUT_PROCESSES() (void)0
#endif

TEST(StoredSettingsExit, CleanExitFlushesTheProcessStore) {
    SKIP_WITHOUT_PROCESSES();
    TempDir dir;
    const std::string file = dir / "settings.json";
    // The child adds 1 to the stored counter and leaves main without calling Save: the first run
    // must leave 1, the second 2.
    for (int run = 1; run <= 2; ++run) {
        int status = std::system(("'" SETTINGS_CRASH_CHILD "' --exit '" + file + "'").c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        nlohmann::json doc = nlohmann::json::parse(ReadText(file), nullptr, false);
        EXPECT_EQ(doc["counter"], run);
    }
}

TEST(StoredSettingsCrash, FileIsAlwaysOneWholeSaveAfterSigkill) {
    SKIP_WITHOUT_PROCESSES();
    TempDir dir;
    const std::string file = dir / "settings.json";
    // A new seed each run tries other kill moments; the trace prints it so that a failure can be
    // repeated with the same delays.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 5000);

    int last = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Child child = Spawn(file);
        ASSERT_GT(child.pid, 0);
        // Not asserted yet, so that a child that never reported is still killed and reaped first.
        bool ready = WaitReady(child);
        ::close(child.ready);
        if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child.pid, SIGKILL);
        // Waiting reaps the child and also makes sure that nothing is still writing when the file
        // is read.
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        // A child that stopped by itself found a damaged file or failed to save.
        ASSERT_TRUE(ready && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        ASSERT_TRUE(std::filesystem::exists(file)) << "the file vanished";
        const std::string text = ReadText(file);
        // With exceptions off, broken text gives a discarded value that is not an object, so the
        // next check can show the start of the file.
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << text.substr(0, 200);
        ASSERT_TRUE(doc["counter"].is_number_integer());
        int counter = doc["counter"].get<int>();
        // The counter may jump ahead by many saves in one round, but falling below the last round
        // would mean an older file came back.
        ASSERT_GE(counter, last);
        // The payload follows from the counter: 5 gives "v5:" and fifteen times 'f'. Parts of two
        // different saves would therefore not agree.
        ASSERT_EQ(doc["payload"], CrashPayload(counter));
        ASSERT_EQ(doc["half"].get<double>(), static_cast<float>(counter) * 0.5f);
        last = counter;
    }
    // Every round saved at least once before its kill.
    EXPECT_GE(last, 200) << "saves made: " << last;
    // A name with ".damaged" would mean that some child found a broken file and set it aside, even
    // if later saves hid it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
    }
}
