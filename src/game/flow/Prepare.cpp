/*
 * Records when the game was launched and then moves on to the play scene. OnStart drives it: the
 * first-login mark, the login mark, then the scene load. Both marks go through Mark, which reads
 * the clock, stores the packed value under its key and logs the same instant in local time.
 */
#include "game/flow/Prepare.h"

#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/StoredSettings.h"
#include "game/flow/G.h"
#include "game/flow/Scenes.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Prepare) {}

// The Unix epoch itself gives 62135596800 * 10000000 = 621355968000000000 ticks, well below 2^62,
// so the mask leaves it unchanged.
int64_t Prepare::ToBinaryDate(Clock::time_point t) {
    // Seconds from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
    constexpr int64_t kEpochOffsetSeconds = 62135596800LL;
    constexpr int64_t kTicksPerSecond = 10000000LL;
    constexpr int64_t kTicksCeiling = int64_t{1} << 62;
    // A tick is 100 ns, so one second after the epoch adds 10000000.
    const int64_t ticksSinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count() / 100;
    int64_t ticks = kEpochOffsetSeconds * kTicksPerSecond + ticksSinceUnix;
    if (ticks < 0) ticks += kTicksCeiling;
    ticks &= kTicksCeiling - 1;
    // The flag is set in unsigned arithmetic because 1 << 63 does not fit a signed 64-bit value.
    return static_cast<int64_t>(static_cast<uint64_t>(ticks) | (uint64_t{1} << 63));
}

void Prepare::Mark(const std::string& key, const char* logText) {
    // Read once, so the stored value and the log line describe the same instant.
    const Clock::time_point t = now();
    engine::StoredSettings::Get().SetString(key, std::to_string(ToBinaryDate(t)));
    const std::time_t tt = Clock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    engine::Log::Debug("{}{}", logText, text);
}

void Prepare::FirstLoginMark() {
    // The key's presence is what tells a later launch from the first; overwriting it would lose
    // the first time.
    if (engine::StoredSettings::Get().Has(G::FIRST_LOGIN_TIME)) return;
    Mark(G::FIRST_LOGIN_TIME, "Saving first login time:");
}

void Prepare::LoginMark() { Mark(G::LOGIN_TIME, "Saving login time:"); }

void Prepare::OnStart() {
    FirstLoginMark();
    LoginMark();
    engine::Scene::Load(Scenes::PLAY_SCENE);
}

}  // namespace game
