/*
 * Writes state snapshots as JSON lines that hold only what changed. Each sample is compared with
 * the last written values, which are updated as differences are found, so an unchanged frame
 * writes nothing. Open must succeed first; until then samples are ignored.
 */
#include "app/StateStream.h"

#include <cmath>

namespace app {

StateStream::~StateStream() { Close(); }

bool StateStream::Open(const std::string& target, std::string& error) {
    Close();
    if (target == "-") {
        out_ = stdout;
        ownsFile_ = false;
        return true;
    }
    out_ = std::fopen(target.c_str(), "w");
    if (!out_) {
        error = target + ": cannot open the state stream for writing";
        return false;
    }
    ownsFile_ = true;
    return true;
}

void StateStream::Sample(int64_t frame, double time, const nlohmann::json& state) {
    if (!out_) return;
    nlohmann::json line = nlohmann::json::object();
    for (auto it = state.begin(); it != state.end(); ++it) {
        auto old = last_.find(it.key());
        if (old != last_.end() && *old == it.value()) continue;
        line[it.key()] = it.value();
        last_[it.key()] = it.value();
    }
    // A field that disappeared (its object went away) reads as null once.
    for (auto it = last_.begin(); it != last_.end();) {
        if (!state.contains(it.key())) {
            line[it.key()] = nullptr;
            it = last_.erase(it);
        } else {
            ++it;
        }
    }
    if (line.empty()) return;
    nlohmann::json full = nlohmann::json::object();
    full["f"] = frame;
    // Time is kept to the millisecond: 1.23456 becomes 1.235.
    full["t"] = std::round(time * 1000.0) / 1000.0;
    full.update(line);
    const std::string text = full.dump();
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    // Flushed per line so that a reader on a pipe sees each change at once.
    std::fflush(out_);
}

void StateStream::Close() {
    // Standard output belongs to the process and stays open; only a file opened here is closed.
    if (out_ && ownsFile_) std::fclose(out_);
    out_ = nullptr;
    ownsFile_ = false;
}

}  // namespace app
