// The first level played headless from a committed input script, without drawing: walking, felling,
// mining and carrying through its waves for two minutes of game time at 60 frames per second on one core.
// Measures game seconds simulated per wall second and the heap allocations of the frames after the warm-up.
// Then a horde: 200 enemies chasing the character while ten towers fire into them. Then the fifth level
// played by the built-in bot from its start to its result.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "app/ButtonFinder.h"
#include "app/InputScript.h"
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
constexpr int kSiteDepth = 8;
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

void PrintSites() {
    std::sort(g_sites, g_sites + g_siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    for (int i = 0; i < g_siteCount && i < 12; ++i) {
        std::printf("-- %lld allocations from:\n", g_sites[i].count);
        std::fflush(stdout);
        backtrace_symbols_fd(g_sites[i].frames, g_sites[i].depth, 1);
    }
}

}  // namespace

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
/// Frames before this game time build pools, grow trees and start the level; they are not steady.
constexpr double kWarmUp = 10.0;

struct PlayResult {
    bool ok = false;
    std::string error;
    int frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;  ///< frames only, without loading the scene
    double cpuSeconds = 0;   ///< this thread's processor time over the same frames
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

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

PlayResult PlayOnce() {
    using namespace engine;
    PlayResult out;
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("sim_bench_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settings);
    (void)StoredSettings::Get().Open(settings.string());
    {
        MainLoop loop;
        Random::InitState(1);
        SceneLoader::Install();
        Result<void> r = SceneLoader::LoadScene(loop, "PlayScene");
        if (!r.ok()) {
            out.error = r.Message();
            return out;
        }
        Result<std::vector<app::ScriptAction>> actions = app::LoadInputScript(SIM_BENCH_SCRIPT);
        if (!actions) {
            out.error = actions.Message();
            return out;
        }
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
        out.ok = true;
    }
    std::filesystem::remove(settings);
    return out;
}

PlayResult g_last;
double g_bestCpu = 0;

void BM_PlayLevel(benchmark::State& state) {
    for (auto _ : state) {
        g_last = PlayOnce();
        if (!g_last.ok) {
            state.SkipWithError(g_last.error.c_str());
            return;
        }
        // Every run plays the same frames; the fastest one is the least disturbed by other processes.
        if (g_bestCpu == 0 || g_last.cpuSeconds < g_bestCpu) g_bestCpu = g_last.cpuSeconds;
        state.SetIterationTime(g_last.cpuSeconds);
    }
    state.counters["game_s"] = g_last.gameSeconds;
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

struct HordeResult {
    bool ok = false;
    std::string error;
    double gameSeconds = 0;  ///< measured frames only
    double cpuSeconds = 0;
    int enemies = 0;       ///< alive at the end
    int towers = 0;        ///< complete at the end
    int chasing = 0;       ///< enemies within 4 m of the character at the end
    int hitsTaken = 0;     ///< damage dealt to the enemies over the run
};

HordeResult PlayHorde() {
    using namespace engine;
    HordeResult out;
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("sim_bench_horde_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settings);
    (void)StoredSettings::Get().Open(settings.string());
    {
        MainLoop loop;
        Random::InitState(1);
        SceneLoader::Install();
        Result<void> r = SceneLoader::LoadScene(loop, "PlayScene");
        if (!r.ok()) {
            out.error = r.Message();
            return out;
        }
        // The first frame opens the level's section.
        loop.Frame(kFrameTime);
        auto* level = loop.FindObjectOfType<game::LevelControl>();
        auto* gm = game::GameManager::instance.Get();
        if (!level || !gm || level->enermySpawnerList.empty() || !level->player) {
            out.error = "the play scene has no level with spawners and a character";
            return out;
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
        out.ok = true;
    }
    std::filesystem::remove(settings);
    return out;
}

HordeResult g_horde;
double g_hordeBestCpu = 0;

void BM_Horde(benchmark::State& state) {
    for (auto _ : state) {
        g_horde = PlayHorde();
        if (!g_horde.ok) {
            state.SkipWithError(g_horde.error.c_str());
            return;
        }
        if (g_hordeBestCpu == 0 || g_horde.cpuSeconds < g_hordeBestCpu) g_hordeBestCpu = g_horde.cpuSeconds;
        state.SetIterationTime(g_horde.cpuSeconds);
    }
    state.counters["game_s"] = g_horde.gameSeconds;
}

int Runs() {
    const char* env = std::getenv("SIM_BENCH_RUNS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 3;
}

/// The fifth level played by the built-in bot from its start to its result (or ten minutes).
struct BotResult {
    bool ok = false;
    std::string error;
    std::string result;
    double gameSeconds = 0;
    double cpuSeconds = 0;
};

BotResult PlayLevel5WithBot() {
    using namespace engine;
    BotResult out;
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("sim_bench_bot_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settings);
    (void)StoredSettings::Get().Open(settings.string());
    StoredSettings::Get().SetInt(game::G::LEVEL, 5);
    {
        MainLoop loop;
        Random::InitState(1);
        SceneLoader::Install();
        Result<void> r = SceneLoader::LoadScene(loop, "PlayScene");
        if (!r.ok()) {
            out.error = r.Message();
            return out;
        }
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
        out.ok = true;
    }
    std::filesystem::remove(settings);
    return out;
}

BotResult g_bot;
double g_botBestCpu = 0;

void BM_BotLevel5(benchmark::State& state) {
    for (auto _ : state) {
        g_bot = PlayLevel5WithBot();
        if (!g_bot.ok) {
            state.SkipWithError(g_bot.error.c_str());
            return;
        }
        if (g_botBestCpu == 0 || g_bot.cpuSeconds < g_botBestCpu) g_botBestCpu = g_bot.cpuSeconds;
        state.SetIterationTime(g_bot.cpuSeconds);
    }
    state.counters["game_s"] = g_bot.gameSeconds;
}

bool ReportBot() {
    if (!g_bot.ok) {
        std::fprintf(stderr, "the bot did not play level 5: %s\n", g_bot.error.c_str());
        return false;
    }
    std::printf("the bot played level 5 to a %s in %.1f game s\n", g_bot.result.c_str(), g_bot.gameSeconds);
    std::printf("FIGURE level5_sim_speed %.1f\n", g_bot.gameSeconds / g_botBestCpu);
    return true;
}

bool ReportLevel() {
    if (!g_last.ok) {
        std::fprintf(stderr, "the level did not play: %s\n", g_last.error.c_str());
        return false;
    }
    if (g_last.wood == 0 || g_last.stone == 0) {
        std::fprintf(stderr, "the script did not fell or mine anything (wood %d, stone %d)\n", g_last.wood,
                     g_last.stone);
        return false;
    }
    std::printf("frames played: %d (%.1f game s), carried at the end: wood %d, stone %d\n", g_last.frames,
                g_last.gameSeconds, g_last.wood, g_last.stone);
    if (g_traceSites) PrintSites();
    std::printf("most allocations in one steady frame: %lld; steady frames that allocate: %lld of %lld\n",
                g_last.worstFrameAllocs, g_last.allocatingFrames, g_last.steadyFrames);
    std::printf("steady frames that create no object: %lld, allocating %lld in all, %lld of them allocate\n",
                g_last.reuseFrames, g_last.reuseAllocs, g_last.allocatingReuseFrames);
    // A shared machine preempts the wall clock; the processor time is what one free core would take.
    std::printf("sim_speed by the wall clock, last run: %.1f\n", g_last.gameSeconds / g_last.wallSeconds);
    std::printf("FIGURE sim_speed %.1f\n", g_last.gameSeconds / g_bestCpu);
    std::printf("FIGURE frame_allocs %.3f\n",
                g_last.steadyFrames ? static_cast<double>(g_last.steadyAllocs) / g_last.steadyFrames : 0.0);
    return true;
}

bool ReportHorde() {
    if (!g_horde.ok) {
        std::fprintf(stderr, "the horde did not play: %s\n", g_horde.error.c_str());
        return false;
    }
    std::printf("horde: %d of %d enemies alive, %d around the character, %d of %d towers firing, %d damage dealt\n",
                g_horde.enemies, kHordeEnemies, g_horde.chasing, g_horde.towers, kHordeTowers, g_horde.hitsTaken);
    if (g_horde.enemies < kHordeEnemies || g_horde.towers < kHordeTowers || g_horde.hitsTaken <= 0) {
        std::fprintf(stderr, "the horde was not the whole horde\n");
        return false;
    }
    std::printf("FIGURE horde_sim_speed %.1f\n", g_horde.gameSeconds / g_hordeBestCpu);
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
    benchmark::RegisterBenchmark("BM_PlayLevel", BM_PlayLevel)
        ->UseManualTime()
        ->Iterations(Runs())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Horde", BM_Horde)->UseManualTime()->Iterations(Runs())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BotLevel5", BM_BotLevel5)
        ->UseManualTime()
        ->Iterations(Runs())
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each part reports only when it ran (a filter may pick one).
    if (g_bestCpu > 0 && !ReportLevel()) return 1;
    if (g_hordeBestCpu > 0 && !ReportHorde()) return 1;
    if (g_botBestCpu > 0 && !ReportBot()) return 1;
    if (g_bestCpu == 0 && g_hordeBestCpu == 0 && g_botBestCpu == 0) {
        std::fprintf(stderr, "nothing played: %s%s\n", g_last.error.c_str(), g_horde.error.c_str());
        return 1;
    }
    return 0;
}
