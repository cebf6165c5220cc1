#include "engine/io/AssetErrors.h"

#include <set>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct State {
    std::string firstFatal;
    bool fatal = false;
    std::set<std::string, std::less<>> reported;
};
State& GetState() {
    static State state;
    return state;
}
}  // namespace

void AssetErrors::Fatal(const std::string& message) {
    State& s = GetState();
    // The first one is the host's one-line report; later ones are usually its consequences.
    if (!s.fatal) {
        s.fatal = true;
        s.firstFatal = message;
        return;
    }
    Log::Error("{}", message);
}

bool AssetErrors::HasFatal() { return GetState().fatal; }

const std::string& AssetErrors::FirstFatal() { return GetState().firstFatal; }

bool AssetErrors::ReportOnce(std::string_view key, const std::string& message) {
    State& s = GetState();
    if (s.reported.count(key)) return false;
    s.reported.emplace(key);
    Log::Error("{}", message);
    return true;
}

void AssetErrors::Reset() { GetState() = State(); }

}  // namespace engine
