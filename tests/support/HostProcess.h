// Runs the host program as a child process and keeps its exit code and everything it printed.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct HostRun {
    int code = -1;  ///< exit code; -1 when it did not exit normally
    std::string output;  ///< stdout and stderr together
};

inline HostRun RunProgram(const std::string& program, const std::string& args) {
    const std::string cmd = program + " " + args + " 2>&1";
    HostRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace test_support
