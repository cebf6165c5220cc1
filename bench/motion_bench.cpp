// Motion systems under load: tweens (and the grid path-finding figures below them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/GridGraph.h"
#include "engine/nav/NavGrid.h"
#include "engine/nav/NavGridArea.h"
#include "engine/nav/PathAgent.h"
#include "engine/tween/TweenManager.h"

#include "AllocationCounter.h"

namespace {

// Headline figures, printed in the order they were first set.
std::vector<std::pair<std::string, double>>& Figures() {
    // Built on the first call, so it exists whenever SetFigure or main asks for it, and it lasts
    // until the program ends.
    static std::vector<std::pair<std::string, double>> figures;
    return figures;
}
void SetFigure(const std::string& name, double value) {
    // The library may call a benchmark function several times with growing iteration counts, and
    // every call sets its figure again. Overwriting by name keeps one entry per figure, holding
    // the value of the last call at its first place in the list.
    for (auto& f : Figures())
        if (f.first == name) {
            f.second = value;
            return;
        }
    Figures().emplace_back(name, value);
}

// ---- tweens --------------------------------------------------------------------------------------

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;

/// 10,000 endless tweens of the kinds the game uses, each on its own object.
struct TweenScene {
    engine::MainLoop loop;
    // Initialised from loop, so loop must stay declared above it.
    engine::TweenManager& tweens = loop.GetSystem<engine::TweenManager>();
    // The value tweens read and write this through a captured this pointer, so a TweenScene must
    // stay at one address while its tweens run.
    float sink = 0;

    TweenScene() {
        using namespace engine;
        Random::InitState(7);
        for (int i = 0; i < kTweens; ++i) {
            Transform& t = loop.CreateObject("o" + std::to_string(i))->transform();
            // Runs from 0 to 96. The moves therefore last between 0.5 s and 1.46 s and do not all
            // turn round in the same frame.
            const float f = static_cast<float>(i % 97);
            // The last digit of i picks the kind: 5,000 moves, 2,000 rotations, and 1,000 each of
            // scales, shakes and value tweens.
            switch (i % 10) {
                case 0: case 1: case 2: case 3: case 4:
                    Tweens::LocalMove(t, {f, 1, -f}, 0.5f + 0.01f * f).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 5: case 6:
                    Tweens::LocalRotate(t, Vec3(0, f * 3, 0), 0.3f).SetEase(Ease::OutCubic).SetLoops(-1);
                    break;
                case 7:
                    Tweens::Scale(t, 1.2f, 0.5f).SetEase(Ease::OutExpo).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 8:
                    Tweens::ShakeRotation(t, 0.2f, 5.0f, 5, 90.0f, true).SetLoops(-1);
                    break;
                default:
                    Tweens::To(t, [this] { return sink; }, [this](float v) { sink = v; }, 1.0f, 0.6f).SetLoops(-1);
                    break;
            }
        }
        // Warm up: every tween started, every shake built.
        for (int i = 0; i < 10; ++i) tweens.Update(kFrame, kFrame);
    }
};

// Each call builds and warms up its own scene before the loop, so neither construction nor the
// first frames enter the timing.
void BM_TweensFrame(benchmark::State& state) {
    TweenScene scene;
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // The time taken by hand covers Update alone and yields milliseconds, whatever unit the
        // console line is registered with.
        const auto t0 = std::chrono::steady_clock::now();
        scene.tweens.Update(kFrame, kFrame);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    benchmark::DoNotOptimize(scene.sink);
    state.counters["tweens"] = static_cast<double>(scene.tweens.ActiveCount());
    SetFigure("tweens_ms", total / static_cast<double>(frames));
}
BENCHMARK(BM_TweensFrame)->Unit(benchmark::kMillisecond);

void BM_TweenAllocations(benchmark::State& state) {
    TweenScene scene;
    long long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // The counter covers the whole process, so it is read right before and right after Update.
        // Allocations made between iterations stay out of the sum.
        const long long before = bench::HeapAllocations();
        scene.tweens.Update(kFrame, kFrame);
        allocations += bench::HeapAllocations() - before;
        ++frames;
    }
    // As an average it shows rare allocations as a fraction: 3 allocations in 600 frames give
    // 0.005.
    const double perFrame = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = perFrame;
    SetFigure("tween_allocs_per_frame", perFrame);
}
BENCHMARK(BM_TweenAllocations)->Unit(benchmark::kMillisecond);

// ---- grid path-finding ---------------------------------------------------------------------------

constexpr int kGrid = 120;

/// Fences every 12 columns, each with one gap three cells wide, and scattered 2 x 2 rocks: about a sixth
/// of the cells are blocked. Rocks keep two columns off each fence, so every gap can be walked to.
void BlockLevel(engine::GridGraph& g, engine::Random& rng) {
    // Uses the same fence columns as the loop that builds them below (10, 22, ... 106); the two
    // loops must change together. For the fence at 10 it is true for columns 8 to 12.
    auto nearFence = [](int x) {
        for (int fence = 10; fence < kGrid - 5; fence += 12)
            if (std::abs(x - fence) <= 2) return true;
        return false;
    };
    // 720 attempts. A rock that falls near a fence is dropped, not drawn again, so fewer are
    // placed. The bound kGrid - 1 leaves room for the rock's second column and row.
    for (int i = 0; i < kGrid * kGrid / 20; ++i) {
        const int x = rng.RangeInt(0, kGrid - 1), z = rng.RangeInt(0, kGrid - 1);
        // Both columns of the rock are tested. With x = 7, column 7 is clear but 8 is too near the
        // fence at 10, so the rock is dropped; with x = 6 it fills columns 6 and 7 and leaves 8
        // and 9 free.
        if (nearFence(x) || nearFence(x + 1)) continue;
        for (int dz = 0; dz < 2; ++dz)
            for (int dx = 0; dx < 2; ++dx) g.SetWalkable({x + dx, z + dz}, false);
    }
    for (int x = 10; x < kGrid - 5; x += 12) {
        const int gap = rng.RangeInt(5, kGrid - 8);
        // Writes the whole column, open in the gap and blocked elsewhere: gap = 5 leaves rows 5, 6
        // and 7 walkable.
        for (int z = 0; z < kGrid; ++z) g.SetWalkable({x, z}, z >= gap && z <= gap + 2);
    }
    // Keep the corners used as start and goal open.
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) {
            // Must follow the rocks, which may have landed here. The opened columns 0 to 2 and 117
            // to 119 hold no fence, so this makes no second way through one.
            g.SetWalkable({x, z}, true);
            g.SetWalkable({kGrid - 1 - x, kGrid - 1 - z}, true);
        }
}

void BM_PathAcrossGrid(benchmark::State& state) {
    using namespace engine;
    // The same seed as in the other grid benchmarks, so all of them run on the same level.
    Random rng(11);
    GridGraph g;
    g.Resize({0, 0, 0}, kGrid, kGrid, 1.0f);
    BlockLevel(g, rng);
    std::vector<Vec3> corners;
    // Start and goal are the middle cells of the two 3 x 3 corners that BlockLevel opens.
    const Vec3 from = g.CellCenter({1, 1});
    const Vec3 to = g.CellCenter({kGrid - 2, kGrid - 2});
    if (g.FindPath(from, to, corners) != PathStatus::Complete) state.SkipWithError("level has no route");
    double total = 0;
    int64_t paths = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        g.FindPath(from, to, corners);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++paths;
        benchmark::DoNotOptimize(corners.data());
    }
    // These describe the last query only, which is enough because every iteration asks for the
    // same path.
    state.counters["expanded"] = g.lastExpanded();
    state.counters["cells"] = static_cast<double>(g.lastCells().size());
    state.counters["corners"] = static_cast<double>(corners.size());
    SetFigure("path_us", total / static_cast<double>(paths));
}
BENCHMARK(BM_PathAcrossGrid)->Unit(benchmark::kMicrosecond);

/// Paths between random walkable cells of the same level: the corner-to-corner figure above starts next
/// to one of the graph's landmarks, so this shows the cost away from them.
void BM_PathRandomPairs(benchmark::State& state) {
    using namespace engine;
    Random rng(11);
    GridGraph g;
    g.Resize({0, 0, 0}, kGrid, kGrid, 1.0f);
    BlockLevel(g, rng);
    // Called before the loop so that its work is not charged to the first measured path.
    g.Prepare();
    std::vector<std::pair<Vec3, Vec3>> pairs;
    // A generator of its own: changing how pairs are drawn leaves the level as it is.
    Random pick(5);
    while (pairs.size() < 256) {
        // Braced initialisers are evaluated left to right, so the draws reach x and z in a fixed
        // order. A pair with a blocked end is thrown away whole and both cells are drawn again.
        const GridCell a{pick.RangeInt(0, kGrid), pick.RangeInt(0, kGrid)}, b{pick.RangeInt(0, kGrid), pick.RangeInt(0, kGrid)};
        if (g.IsWalkable(a) && g.IsWalkable(b)) pairs.emplace_back(g.CellCenter(a), g.CellCenter(b));
    }
    std::vector<Vec3> corners;
    size_t i = 0;
    double expanded = 0;
    for (auto _ : state) {
        // Cycles through the 256 pairs; a run with fewer iterations covers only the first of them.
        const auto& p = pairs[i++ % pairs.size()];
        g.FindPath(p.first, p.second, corners);
        expanded += g.lastExpanded();
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["expanded"] = expanded / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PathRandomPairs)->Unit(benchmark::kMicrosecond);

constexpr int kAgents = 200;

/// 200 agents on a 120 x 120 m level of fences and rocks, every one of them chasing one of four
/// targets that keep walking circles, so paths go stale all the time. The level is written into the
/// graph directly: the figure is the agents' cost, not the physics world's.
struct AgentScene {
    engine::MainLoop loop;
    std::vector<engine::Transform*> targets;
    // Counts steps and drives the targets instead of a clock, so their path does not depend on the
    // machine's speed.
    int frame = 0;

    AgentScene() {
        using namespace engine;
        // Seeds the shared generator that places the agents; the level comes from the separate rng
        // below.
        Random::InitState(5);
        NavGridArea* area = loop.CreateObject("Nav")->AddComponent<NavGridArea>();
        area->center = {kGrid * 0.5f, 0, kGrid * 0.5f};
        area->width = area->depth = kGrid;
        area->cellSize = 1;
        // The scan is made by hand instead, before BlockLevel, so that the fences and rocks are
        // written last and stay in the graph.
        area->scanOnStart = false;
        NavGrid& grid = loop.GetSystem<NavGrid>();
        grid.Scan(*area);
        Random rng(11);
        BlockLevel(grid.graph(), rng);
        const GridGraph& layout = grid.graph();
        for (int i = 0; i < 4; ++i) targets.push_back(&loop.CreateObject("Target")->transform());
        MoveTargets();
        for (int i = 0; i < kAgents; ++i) {
            SceneObject* o = loop.CreateObject("Agent");
            GridCell c{Random::Range(0, kGrid), Random::Range(0, kGrid)};
            while (!layout.IsWalkable(c)) c = {Random::Range(0, kGrid), Random::Range(0, kGrid)};
            o->transform().SetPosition(layout.CellCenter(c));
            PathAgent* agent = o->AddComponent<PathAgent>();
            agent->maxSpeed = 3;
            agent->rotationSpeed = 300;
            // Dealt out in turn, so each of the four targets is chased by 50 agents.
            o->AddComponent<DestinationSetter>()->target = targets[i % targets.size()];
        }
        for (int i = 0; i < 120; ++i) Step();  // warm up: every agent has walked on a path
    }
    void MoveTargets() {
        const float t = static_cast<float>(frame) / 60.0f;
        for (size_t i = 0; i < targets.size(); ++i) {
            // Radius 40 times 0.05 rad/s gives the 2 m/s, and 1.57 sets the targets a quarter turn
            // apart. The circle round (60, 60) spans 20 to 100 on both axes, inside the grid, but
            // takes no notice of fences or rocks.
            const float a = t * 0.05f + static_cast<float>(i) * 1.57f;  // 2 m/s
            targets[i]->SetPosition({60 + 40 * std::cos(a), 0, 60 + 40 * std::sin(a)});
        }
    }
    void Step() {
        // Targets move before the frame, so the agents see this step's positions.
        MoveTargets();
        loop.Frame(1.0f / 60.0f);
        ++frame;
    }
};

void BM_AgentsFrame(benchmark::State& state) {
    AgentScene scene;
    engine::NavGrid& grid = engine::NavGrid::Get();
    double total = 0;
    int64_t frames = 0;
    // Taken after the scene's warm-up, whose paths would otherwise raise the average.
    const int64_t pathsBefore = grid.pathsComputed();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.Step();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    state.counters["paths_per_frame"] =
        static_cast<double>(grid.pathsComputed() - pathsBefore) / static_cast<double>(frames);
    SetFigure("agents_ms", total / static_cast<double>(frames));
}
BENCHMARK(BM_AgentsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lists only the benchmarks that ran, so a filter on the command line shortens it. Values keep
    // four significant digits.
    for (const auto& f : Figures()) std::printf("FIGURE %s %.4g\n", f.first.c_str(), f.second);
    return 0;
}
