// Stopping one routine by its handle while 10,000 others run: the cost must not grow with their number.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/routine/Routine.h"

namespace bench {

// The loop never ends by itself, so a routine made here leaves the scheduler only when it is
// stopped.
engine::Routine Idle() {
    while (true) co_await engine::WaitSeconds(1000.0f);
}

class Idler : public engine::Component {
    ENGINE_COMPONENT(Idler, engine::Component)
};
ENGINE_REGISTER_COMPONENT(Idler) {}

constexpr int kRoutines = 10000;

// Entry i of both vectors belongs together: a handle is stopped through the component that started
// it, so replace a handle only with one from the same owner.
struct Scene {
    engine::MainLoop loop;
    std::vector<Idler*> owners;
    std::vector<engine::RoutineHandle> handles;
    Scene() {
        for (int i = 0; i < kRoutines; ++i) {
            auto* c = loop.CreateObject("idler")->AddComponent<Idler>();
            owners.push_back(c);
            handles.push_back(c->StartRoutine(Idle(), "Idle"));
        }
        // One frame moves time by 1/60 s, far short of the 1000 s wait, so no routine gets past
        // its first wait.
        loop.Frame(1.0f / 60.0f);
    }
};

// Benchmark functions receive only their state, so main, which owns the scene, lends it here
// before the runs start.
Scene* g_scene = nullptr;
double g_stopUs = 0;

void BM_StopByHandle(benchmark::State& state) {
    Scene& scene = *g_scene;
    // The fixed seed gives every call of this function the same sequence of picks.
    engine::Random random(7);
    auto& scheduler = scene.loop.scheduler();
    for (auto _ : state) {
        const int k = random.RangeInt(0, kRoutines);
        const auto start = std::chrono::steady_clock::now();
        scene.owners[k]->StopRoutine(scene.handles[k]);
        const auto end = std::chrono::steady_clock::now();
        // With UseManualTime the library counts only the seconds passed here, which keeps the
        // restart below out of the figure.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Back to 10,000 running before the next stop (not timed).
        scene.handles[k] = scene.owners[k]->StartRoutine(Idle(), "Idle");
    }
    // Each pass stops one routine and starts one, so the count must end where it began.
    if (scheduler.runningCount() != static_cast<size_t>(kRoutines)) state.SkipWithError("routines were lost");
}
BENCHMARK(BM_StopByHandle)->UseManualTime()->Unit(benchmark::kMicrosecond);

class FigureReporter : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows such as means are skipped; with repetitions the last one's time stays.
        for (const Run& r : runs)
            if (r.benchmark_name() == "BM_StopByHandle/manual_time" && r.run_type == Run::RT_Iteration)
                g_stopUs = r.GetAdjustedRealTime();  // reported in microseconds
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto scene = std::make_unique<bench::Scene>();
    bench::g_scene = scene.get();
    // A stopped handle must read as not running, and the others must keep running.
    auto& scheduler = scene->loop.scheduler();
    const engine::RoutineHandle first = scene->handles[0];
    scene->owners[0]->StopRoutine(first);
    // One neighbour is checked by handle, and the total must be exactly 9,999.
    if (scheduler.IsRunning(first) || !scheduler.IsRunning(scene->handles[1]) ||
        scheduler.runningCount() != static_cast<size_t>(bench::kRoutines - 1)) {
        std::fprintf(stderr, "stopping by handle did not stop exactly one routine\n");
        return 1;
    }
    // Refills slot 0, as the benchmark expects 10,000 running routines and a live handle in every
    // slot.
    scene->handles[0] = scene->owners[0]->StartRoutine(bench::Idle(), "Idle");

    bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("FIGURE routine_stop_us %.3f\n", bench::g_stopUs);
    return 0;
}
