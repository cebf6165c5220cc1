#pragma once
// The --state stream: one JSON object per frame in which something changed, with the frame "f", the game
// time "t" and the fields that changed since the previous line.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

class StateStream {
public:
    ~StateStream();
    /// "-" writes to stdout. Returns false with `error` when the file cannot be opened.
    bool Open(const std::string& target, std::string& error);
    bool open() const { return out_ != nullptr; }
    /// Writes the fields of `state` that differ from the last written values (all of them the first time).
    void Sample(int64_t frame, double time, const nlohmann::json& state);
    void Close();

private:
    std::FILE* out_ = nullptr;
    bool ownsFile_ = false;
    nlohmann::json last_ = nlohmann::json::object();
};

}  // namespace app
