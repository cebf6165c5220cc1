// The frame loop under load: 10,000 components with OnFrame hooks and 1,000 routines waiting on
// seconds. Measures the cost per hook call and the heap allocations of a steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/routine/Routine.h"

#include "AllocationCounter.h"

namespace bench {

/// A typical small per-frame behaviour: integrates a value.
class Spinner : public engine::Component {
    ENGINE_COMPONENT(Spinner, engine::Component)
public:
    void OnFrame() override {
        angle += speed * engine::Time::deltaTime;
        ++calls;
    }
    float angle = 0;
    float speed = 90;
    long long calls = 0;
};
ENGINE_REGISTER_COMPONENT(Spinner) {}

engine::Routine Tick(float seconds, long long* resumes) {
    while (true) {
        co_await engine::WaitSeconds(seconds);
        ++*resumes;
    }
}

/// Owns one routine that wakes up every few tenths of a second.
class Ticker : public engine::Component {
    ENGINE_COMPONENT(Ticker, engine::Component)
public:
    void OnStart() override { StartRoutine(Tick(period, &resumes), "Tick"); }
    float period = 0.5f;
    long long resumes = 0;
};
ENGINE_REGISTER_COMPONENT(Ticker) {}

constexpr int kHooks = 10000;
constexpr int kRoutines = 1000;
constexpr float kFrameTime = 1.0f / 60.0f;

struct Scene {
    engine::MainLoop loop;
    std::vector<Spinner*> spinners;
    std::vector<Ticker*> tickers;

    Scene() {
        for (int i = 0; i < kHooks; ++i) {
            auto* s = loop.CreateObject("spinner")->AddComponent<Spinner>();
            s->speed = static_cast<float>(i % 360);
            spinners.push_back(s);
        }
        for (int i = 0; i < kRoutines; ++i) {
            auto* t = loop.CreateObject("ticker")->AddComponent<Ticker>();
            // Periods from 0.1 s to 1.09 s, so some routines wake up in every frame.
            t->period = 0.1f + 0.001f * static_cast<float>((i * 37) % 1000);
            tickers.push_back(t);
        }
        // Past every first wake-up, so all lists have reached their steady size.
        for (int i = 0; i < 120; ++i) loop.Frame(kFrameTime);
    }
    long long HookCalls() const {
        long long n = 0;
        for (const Spinner* s : spinners) n += s->calls;
        return n;
    }
    long long Resumes() const {
        long long n = 0;
        for (const Ticker* t : tickers) n += t->resumes;
        return n;
    }
};

Scene* g_scene = nullptr;
double g_frameNs = 0;

void BM_Frame(benchmark::State& state) {
    Scene& scene = *g_scene;
    for (auto _ : state) scene.loop.Frame(kFrameTime);
    state.SetItemsProcessed(state.iterations() * kHooks);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

/// Keeps the console output and remembers the frame time for the figures.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.benchmark_name() == "BM_Frame" && r.run_type == Run::RT_Iteration) {
                g_frameNs = r.GetAdjustedRealTime() * 1e3;  // reported in microseconds
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long long setupBefore = bench::HeapAllocations();
    auto scene = std::make_unique<bench::Scene>();
    const long long setupAllocs = bench::HeapAllocations() - setupBefore;
    bench::g_scene = scene.get();

    // Allocations over many steady frames, outside the benchmark library's own bookkeeping.
    constexpr int kCountedFrames = 600;
    const long long hooksBefore = scene->HookCalls();
    const long long resumesBefore = scene->Resumes();
    const long long allocsBefore = bench::HeapAllocations();
    for (int i = 0; i < kCountedFrames; ++i) scene->loop.Frame(bench::kFrameTime);
    const long long allocs = bench::HeapAllocations() - allocsBefore;
    const long long hooks = scene->HookCalls() - hooksBefore;
    const long long resumes = scene->Resumes() - resumesBefore;
    if (hooks != static_cast<long long>(bench::kHooks) * kCountedFrames || resumes == 0) {
        std::fprintf(stderr, "the scene did not run as built: %lld hook calls, %lld resumes\n", hooks, resumes);
        return 1;
    }

    bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("allocations while building the scene: %lld\n", setupAllocs);
    std::printf("routine resumes per frame: %.1f\n", static_cast<double>(resumes) / kCountedFrames);
    // The whole frame divided by its hook calls: routines and the other phases are charged to the hooks.
    std::printf("FIGURE hook_ns %.2f\n", bench::g_frameNs / bench::kHooks);
    std::printf("FIGURE allocs_per_frame %.3f\n", static_cast<double>(allocs) / kCountedFrames);
    return 0;
}
