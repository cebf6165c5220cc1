// The first level played headless from a committed input script, without drawing: walking, felling,
// mining and carrying through its waves for two minutes of game time at 60 frames per second on one core.
// Measures game seconds simulated per wall second and the heap allocations of the frames after the warm-up.
// Then a horde: 200 enemies chasing the character while ten towers fire into them. Then the fifth level
// played by the built-in bot from its start to its result.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "app/ButtonFinder.h"
#include "app/InputScript.h"
#include "engine/core/Context.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/StoredSettings.h"
#include "engine/render/Screen.h"
#include "engine/core/SceneObject.h"
#include "game/enemies/EnermyBase.h"
#include "game/enemies/EnermySpawner.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelControl.h"
#include "game/player/PlayerControl.h"
#include "game/towers/Tower.h"

#include "AllocationCounter.h"

namespace {

// SIM_BENCH_ALLOC_SITES=1 records where the steady frames allocate (call stacks, printed at the end).
constexpr int kSiteDepth = 14;
struct Site {
    void* frames[kSiteDepth];
    int depth;
    long long count;
};
bool g_traceSites = false;
bool g_inSteadyFrame = false;
thread_local bool t_tracing = false;
Site g_sites[512];
int g_siteCount = 0;

void RecordSite() {
    if (!g_traceSites || !g_inSteadyFrame || t_tracing) return;
    t_tracing = true;
    void* frames[kSiteDepth + 3];
    const int n = backtrace(frames, kSiteDepth + 3);
    // Skip this function, the counter and operator new.
    const int skip = n > 3 ? 3 : 0;
    const int depth = n - skip;
    int i = 0;
    for (; i < g_siteCount; ++i)
        if (g_sites[i].depth == depth && std::equal(frames + skip, frames + n, g_sites[i].frames)) break;
    if (i == g_siteCount && g_siteCount < 512) {
        std::copy(frames + skip, frames + n, g_sites[i].frames);
        g_sites[i].depth = depth;
        g_sites[i].count = 0;
        ++g_siteCount;
    }
    if (i < g_siteCount) ++g_sites[i].count;
    t_tracing = false;
}

/// The function name of a backtrace line ("prog(_ZN6engine...+0x1f) [0x...]"), demangled, without
/// its arguments; empty when it is not the game's or the engine's.
std::string FrameName(const char* line) {
    const char* open = std::strchr(line, '(');
    const char* plus = open ? std::strchr(open, '+') : nullptr;
    if (!open || !plus || plus == open + 1) return {};
    const std::string mangled(open + 1, plus);
    int status = 0;
    char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : mangled;
    std::free(d);
    if (const size_t paren = name.find('('); paren != std::string::npos) name.resize(paren);
    for (const char* ours : {"engine::", "game::", "app::"})
        if (name.rfind(ours, 0) == 0) return name;
    return {};
}

void PrintSites() {
    std::sort(g_sites, g_sites + g_siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    for (int i = 0; i < g_siteCount && i < 16; ++i) {
        std::printf("-- %lld allocations from:", g_sites[i].count);
        char** lines = backtrace_symbols(g_sites[i].frames, g_sites[i].depth);
        int shown = 0;
        for (int k = 0; lines && k < g_sites[i].depth && shown < 6; ++k) {
            const std::string name = FrameName(lines[k]);
            if (name.empty()) continue;
            std::printf("%s %s", shown ? " <" : "", name.c_str());
            ++shown;
        }
        std::printf("\n");
        std::free(lines);
    }
}

}  // namespace

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
/// Frames before this game time build pools, grow trees and start the level; they are not steady.
constexpr double kWarmUp = 10.0;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int Runs() {
    const char* env = std::getenv("SIM_BENCH_RUNS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 3;
}

/// What every part measures: game time played over the processor time of its measured frames.
struct Run {
    bool ok = false;
    std::string error;
    double gameSeconds = 0;
    double cpuSeconds = 0;
};

/// Runs `play(loop)` in the play scene, freshly loaded from a fresh settings file (holding `level`
/// when it is above 0). False with `error` when the scene does not load.
template <typename Play>
bool InPlayScene(const char* part, int level, std::string& error, Play&& play) {
    using namespace engine;
    const std::filesystem::path settings = std::filesystem::temp_directory_path() /
                                           (std::string("sim_bench_") + part + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settings);
    (void)StoredSettings::Get().Open(settings.string());
    if (level > 0) StoredSettings::Get().SetInt(game::G::LEVEL, level);
    bool ok = false;
    {
        MainLoop loop;
        Random::InitState(1);
        SceneLoader::Install();
        Result<void> r = SceneLoader::LoadScene(loop, "PlayScene");
        if (r.ok()) {
            ok = true;
            play(loop);
        } else {
            error = r.Message();
        }
    }
    std::filesystem::remove(settings);
    return ok;
}

/// One benchmark part: its runs, the last one kept for the report, and the least disturbed one's time.
template <typename R>
struct Part {
    explicit Part(R (*p)()) : play(p) {}
    R (*play)();
    R last;
    double bestCpu = 0;

    bool ran() const { return bestCpu > 0; }
    double speed() const { return last.gameSeconds / bestCpu; }

    void Register(const char* name) {
        benchmark::RegisterBenchmark(name, [this](benchmark::State& state) {
            for (auto _ : state) {
                last = play();
                if (!last.ok) {
                    state.SkipWithError(last.error.c_str());
                    return;
                }
                // Every run plays the same frames; the fastest one is the least disturbed by other processes.
                if (bestCpu == 0 || last.cpuSeconds < bestCpu) bestCpu = last.cpuSeconds;
                state.SetIterationTime(last.cpuSeconds);
            }
            state.counters["game_s"] = last.gameSeconds;
        })->UseManualTime()->Iterations(Runs())->Unit(benchmark::kMillisecond);
    }
};

// ---- the first level from its script ---------------------------------------------------------

struct PlayResult : Run {
    int frames = 0;
    double wallSeconds = 0;  ///< frames only, without loading the scene
    long long steadyFrames = 0;
    long long steadyAllocs = 0;
    long long worstFrameAllocs = 0;
    long long allocatingFrames = 0;
    // Frames in which no scene object was created: pooled objects reused, routines, physics, the HUD.
    long long reuseFrames = 0;
    long long reuseAllocs = 0;
    long long allocatingReuseFrames = 0;
    int wood = 0, stone = 0;  ///< carried at the end, to show the script did play the level
};

PlayResult PlayOnce() {
    using namespace engine;
    PlayResult out;
    Result<std::vector<app::ScriptAction>> actions = app::LoadInputScript(SIM_BENCH_SCRIPT);
    if (!actions) {
        out.error = actions.Message();
        return out;
    }
    out.ok = InPlayScene("level_", 0, out.error, [&](MainLoop& loop) {
        app::ScriptPlayer player(std::move(*actions),
                                 Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)),
                                 app::FindBoundButton);
        double wall = 0;
        const double cpu0 = ThreadCpuSeconds();
        while (player.Before(Time::time)) {
            const bool steady = Time::time >= kWarmUp;
            const long long before = bench::HeapAllocations();
            const uint64_t createdBefore = loop.objectsCreated();
            const auto t0 = std::chrono::steady_clock::now();
            g_inSteadyFrame = steady;
            loop.Frame(kFrameTime);
            g_inSteadyFrame = false;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const long long n = bench::HeapAllocations() - before;
            ++out.frames;
            if (steady) {
                ++out.steadyFrames;
                out.steadyAllocs += n;
                out.worstFrameAllocs = std::max(out.worstFrameAllocs, n);
                out.allocatingFrames += n > 0 ? 1 : 0;
                if (loop.objectsCreated() == createdBefore) {
                    ++out.reuseFrames;
                    out.reuseAllocs += n;
                    out.allocatingReuseFrames += n > 0 ? 1 : 0;
                }
            }
        }
        out.gameSeconds = Time::time;
        out.wallSeconds = wall;
        out.cpuSeconds = ThreadCpuSeconds() - cpu0;
        if (auto* pc = loop.FindObjectOfType<game::PlayerControl>()) {
            out.wood = static_cast<int>(pc->woodList.size());
            out.stone = static_cast<int>(pc->stoneList.size());
        }
    });
    return out;
}

// ---- the horde -----------------------------------------------------------------------------------

constexpr int kHordeEnemies = 200;
constexpr int kHordeTowers = 10;
/// The horde is made at this game time; frames from kHordeSteady on are measured.
constexpr double kHordeMade = 1.0;
constexpr double kHordeSteady = 4.0;
constexpr double kHordeEnd = 34.0;
/// Nobody falls, so the numbers stay the same for the whole run.
constexpr int kUnbreakable = 100000000;

struct HordeResult : Run {
    // gameSeconds counts the measured frames only.
    int enemies = 0;    ///< alive at the end
    int towers = 0;     ///< complete at the end
    int chasing = 0;    ///< enemies within 4 m of the character at the end
    int hitsTaken = 0;  ///< damage dealt to the enemies over the run
};

HordeResult PlayHorde() {
    using namespace engine;
    Context::Get().Reset();
    HordeResult out;
    bool whole = false;
    out.ok = InPlayScene("horde_", 0, out.error, [&](MainLoop& loop) {
        // The first frame opens the level's section.
        loop.Frame(kFrameTime);
        auto* level = loop.FindObjectOfType<game::LevelControl>();
        auto* gm = game::GameManager::instance.Get();
        if (!level || !gm || level->enermySpawnerList.empty() || !level->player) {
            out.error = "the play scene has no level with spawners and a character";
            return;
        }
        // Only the horde comes: the level's own waves are emptied before it starts.
        for (const auto& s : level->enermySpawnerList)
            if (s) s->enermyGroupList.clear();
        std::vector<game::EnermyBase*> horde;
        std::vector<game::Tower*> towers;
        bool started = false;
        int towerFrames = 0;
        double cpu0 = 0;
        while (Time::time < kHordeEnd) {
            if (!started && Time::time >= 0.5) {
                gm->GameStart();
                started = true;
            }
            game::PlayerControl* pc = level->player.Get();
            if (pc) pc->currentHP = pc->currentMaxHP = kUnbreakable;
            if (horde.empty() && Time::time >= kHordeMade && pc) {
                const Vec3 c = pc->transform().position();
                for (int k = 0; k < kHordeTowers; ++k) {
                    const float a = 6.2831853f * static_cast<float>(k) / kHordeTowers;
                    SceneObject* site = loop.CreateObject("HordeSite" + std::to_string(k));
                    site->transform().SetPosition(c + Vec3(std::cos(a) * 6.5f, 0, std::sin(a) * 6.5f));
                    const int before = level->transform().childCount();
                    level->CreateTower(k % 2 + 1, site);
                    if (level->transform().childCount() == before) continue;
                    auto* t = level->transform().GetChild(level->transform().childCount() - 1)
                                  ->gameObject()
                                  .GetComponent<game::Tower>();
                    if (t) {
                        t->HP = kUnbreakable;
                        towers.push_back(t);
                    }
                }
                const std::vector<game::EnermyType> kinds = {game::EnermyType::MeleeMonKey,
                                                             game::EnermyType::MeleeGorilla,
                                                             game::EnermyType::RangeMonkey};
                for (int k = 0; k < kHordeEnemies; ++k) {
                    game::EnermySpawner* s =
                        level->enermySpawnerList[static_cast<size_t>(k) % level->enermySpawnerList.size()].Get();
                    s->SetPlayerMessege(pc);
                    game::EnermyBase* e = s->CreateEnermy(kinds[static_cast<size_t>(k) % kinds.size()]);
                    if (!e) continue;
                    // A ring of rings around the character, 9 to 15 m out.
                    const float a = 6.2831853f * static_cast<float>(k) / 40.0f;
                    const float d = 9.0f + static_cast<float>(k / 40) * 1.5f;
                    e->transform().SetPosition(c + Vec3(std::cos(a) * d, 0, std::sin(a) * d));
                    e->m_iHP = kUnbreakable;
                    e->SetCurrentTarget(&pc->transform(), game::TargetType::Player);
                    horde.push_back(e);
                }
            }
            // Built at once, after their first frame: the horde is about firing, not building.
            if (!towers.empty() && ++towerFrames == 3)
                for (game::Tower* t : towers) t->BuidingSuccess();
            if (Time::time >= kHordeSteady && cpu0 == 0) {
                cpu0 = ThreadCpuSeconds();
                out.gameSeconds = -Time::time;
                for (game::EnermyBase* e : horde) out.hitsTaken -= e->m_iHP - e->currentHP;
            }
            loop.Frame(kFrameTime);
        }
        out.cpuSeconds = ThreadCpuSeconds() - cpu0;
        out.gameSeconds += Time::time;
        const game::PlayerControl* pc = level->player.Get();
        for (game::EnermyBase* e : horde) {
            if (e->isDie) continue;
            ++out.enemies;
            out.hitsTaken += e->m_iHP - e->currentHP;
            if (pc) {
                const Vec3 d = e->transform().position() - pc->transform().position();
                out.chasing += std::sqrt(d.x * d.x + d.z * d.z) < 4.0f ? 1 : 0;
            }
        }
        for (game::Tower* t : towers) out.towers += t->isBuilding && !t->isDestory ? 1 : 0;
        whole = true;
    });
    out.ok = out.ok && whole;
    return out;
}

// ---- the fifth level played by the bot --------------------------------------------------------

/// From its start to its result (or ten minutes).
struct BotResult : Run {
    std::string result;
};

BotResult PlayLevel5WithBot() {
    using namespace engine;
    // What a game leaves in the pools, stores and caches changes the next game, and the figure is
    // only a speed if every run plays the same one.
    Context::Get().Reset();
    BotResult out;
    out.ok = InPlayScene("bot_", 5, out.error, [&](MainLoop& loop) {
        app::Bot bot(app::BotMode::Full, Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)),
                     app::FindBoundButton, nullptr);
        bot.StopAtResult(true);
        const double cpu0 = ThreadCpuSeconds();
        while (!bot.stopped() && Time::time < 600.0) {
            bot.Before(Time::time);
            loop.Frame(kFrameTime);
            bot.After(loop, Time::time);
        }
        out.cpuSeconds = ThreadCpuSeconds() - cpu0;
        out.gameSeconds = Time::time;
        out.result = bot.games().empty() ? "unfinished" : bot.games().front().result;
    });
    return out;
}

Part<PlayResult> g_level{PlayOnce};
Part<HordeResult> g_horde{PlayHorde};
Part<BotResult> g_bot{PlayLevel5WithBot};

/// False, with the reason, when a part that ran did not play.
template <typename R>
bool Played(const Part<R>& part, const char* what) {
    if (part.last.ok) return true;
    std::fprintf(stderr, "%s did not play: %s\n", what, part.last.error.c_str());
    return false;
}

bool ReportLevel() {
    const PlayResult& r = g_level.last;
    if (!Played(g_level, "the level")) return false;
    if (r.wood == 0 || r.stone == 0) {
        std::fprintf(stderr, "the script did not fell or mine anything (wood %d, stone %d)\n", r.wood, r.stone);
        return false;
    }
    std::printf("frames played: %d (%.1f game s), carried at the end: wood %d, stone %d\n", r.frames, r.gameSeconds,
                r.wood, r.stone);
    if (g_traceSites) PrintSites();
    std::printf("most allocations in one steady frame: %lld; steady frames that allocate: %lld of %lld\n",
                r.worstFrameAllocs, r.allocatingFrames, r.steadyFrames);
    std::printf("steady frames that create no object: %lld, allocating %lld in all, %lld of them allocate\n",
                r.reuseFrames, r.reuseAllocs, r.allocatingReuseFrames);
    // A shared machine preempts the wall clock; the processor time is what one free core would take.
    std::printf("sim_speed by the wall clock, last run: %.1f\n", r.gameSeconds / r.wallSeconds);
    std::printf("FIGURE sim_speed %.1f\n", g_level.speed());
    std::printf("FIGURE frame_allocs %.3f\n",
                r.steadyFrames ? static_cast<double>(r.steadyAllocs) / r.steadyFrames : 0.0);
    return true;
}

bool ReportHorde() {
    const HordeResult& r = g_horde.last;
    if (!Played(g_horde, "the horde")) return false;
    std::printf("horde: %d of %d enemies alive, %d around the character, %d of %d towers firing, %d damage dealt\n",
                r.enemies, kHordeEnemies, r.chasing, r.towers, kHordeTowers, r.hitsTaken);
    if (r.enemies < kHordeEnemies || r.towers < kHordeTowers || r.hitsTaken <= 0) {
        std::fprintf(stderr, "the horde was not the whole horde\n");
        return false;
    }
    std::printf("FIGURE horde_sim_speed %.1f\n", g_horde.speed());
    return true;
}

bool ReportBot() {
    if (!Played(g_bot, "the bot on level 5")) return false;
    std::printf("the bot played level 5 to a %s in %.1f game s\n", g_bot.last.result.c_str(), g_bot.last.gameSeconds);
    std::printf("FIGURE level5_sim_speed %.1f\n", g_bot.speed());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // One core, as the target is stated for one.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof one, &one);

    g_traceSites = std::getenv("SIM_BENCH_ALLOC_SITES") != nullptr;
    if (g_traceSites) bench::onAllocation = RecordSite;
    g_level.Register("BM_PlayLevel");
    g_horde.Register("BM_Horde");
    g_bot.Register("BM_BotLevel5");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each part reports only when it ran (a filter may pick one).
    if (g_level.ran() && !ReportLevel()) return 1;
    if (g_horde.ran() && !ReportHorde()) return 1;
    if (g_bot.ran() && !ReportBot()) return 1;
    if (!g_level.ran() && !g_horde.ran() && !g_bot.ran()) {
        std::fprintf(stderr, "nothing played: %s%s%s\n", g_level.last.error.c_str(), g_horde.last.error.c_str(),
                     g_bot.last.error.c_str());
        return 1;
    }
    return 0;
}
