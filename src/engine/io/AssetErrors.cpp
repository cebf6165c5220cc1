#include "engine/io/AssetErrors.h"

#include <set>

#include "engine/core/Context.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
struct State {
    std::string firstFatal;
    bool fatal = false;
    std::set<std::string, std::less<>> reported;
};
State& GetState() { return Context::Get().Part<State>(); }
}  // namespace

void AssetErrors::Fatal(const std::string& message) {
    State& s = GetState();
    // The log has them all; the first is also the host's last line, later ones are usually its consequences.
    Log::Error("{}", message);
    if (s.fatal) return;
    s.fatal = true;
    s.firstFatal = message;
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
