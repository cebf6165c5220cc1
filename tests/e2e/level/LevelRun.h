// Runs the real host program headless on the shipped assets and reads its state stream.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HostProcess.h"

namespace level_e2e {

using test_support::HostRun;

inline HostRun Host(const std::string& args) { return test_support::RunProgram(TIMBERHOLD_BIN, args); }

inline std::string Script(const std::string& name) { return std::string(LEVEL_SCRIPTS_DIR) + "/" + name; }

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// One line of the stream with every field carried forward from the lines before it.
struct Sample {
    int64_t f = 0;
    double t = 0;
    nlohmann::json state;  ///< the full state after this line
    nlohmann::json changed;  ///< the fields this line wrote
};

inline std::vector<Sample> ReadStream(const std::filesystem::path& p) {
    std::vector<Sample> out;
    std::ifstream in(p);
    std::string line;
    nlohmann::json state = nlohmann::json::object();
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        Sample s;
        s.f = j.value("f", int64_t{0});
        s.t = j.value("t", 0.0);
        s.changed = j;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "f" && it.key() != "t") state[it.key()] = it.value();
        s.state = state;
        out.push_back(std::move(s));
    }
    return out;
}

/// Game time of the first sample whose state satisfies `pred`.
inline std::optional<double> FirstTime(const std::vector<Sample>& samples,
                                       const std::function<bool(const nlohmann::json&)>& pred) {
    for (const Sample& s : samples)
        if (pred(s.state)) return s.t;
    return std::nullopt;
}

/// Largest value a numeric field reached up to game time `until`.
inline int MaxOf(const std::vector<Sample>& samples, const char* field, double until = 1e300) {
    int best = 0;
    for (const Sample& s : samples) {
        if (s.t > until) break;
        if (s.state.contains(field) && s.state[field].is_number()) best = std::max(best, s.state[field].get<int>());
    }
    return best;
}

/// A scratch folder per test, removed afterwards.
class Scratch {
public:
    explicit Scratch(const std::string& tag)
        : dir_(std::filesystem::path(::testing::TempDir()) / ("level_e2e_" + tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

private:
    std::filesystem::path dir_;
};

/// The usual headless run: shipped assets, seed 1, a settings file, a script and a state file.
inline std::string PlayArgs(const std::filesystem::path& settings, const std::string& script,
                            const std::filesystem::path& state, double seconds, int seed = 1) {
    std::ostringstream a;
    a << "--headless --scene PlayScene --seconds " << seconds << " --seed " << seed << " --settings " << settings.string()
      << " --state " << state.string();
    if (!script.empty()) a << " --input " << script;
    return a.str();
}

}  // namespace level_e2e
