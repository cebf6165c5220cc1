// Motion systems under load: tweens (and the grid path-finding figures below them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenManager.h"

// ---- allocation counting: every allocation of the program goes through here ----------------------

namespace {
size_t g_allocations = 0;
}

// GCC cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Headline figures, printed in the order they were first set.
std::vector<std::pair<std::string, double>>& Figures() {
    static std::vector<std::pair<std::string, double>> figures;
    return figures;
}
void SetFigure(const std::string& name, double value) {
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
    engine::TweenManager& tweens = loop.GetSystem<engine::TweenManager>();
    float sink = 0;

    TweenScene() {
        using namespace engine;
        Random::InitState(7);
        for (int i = 0; i < kTweens; ++i) {
            Transform& t = loop.CreateObject("o" + std::to_string(i))->transform();
            const float f = static_cast<float>(i % 97);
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

void BM_TweensFrame(benchmark::State& state) {
    TweenScene scene;
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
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
    size_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const size_t before = g_allocations;
        scene.tweens.Update(kFrame, kFrame);
        allocations += g_allocations - before;
        ++frames;
    }
    const double perFrame = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = perFrame;
    SetFigure("tween_allocs_per_frame", perFrame);
}
BENCHMARK(BM_TweenAllocations)->Unit(benchmark::kMillisecond);

// ---- grid path-finding ---------------------------------------------------------------------------

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& f : Figures()) std::printf("FIGURE %s %.4g\n", f.first.c_str(), f.second);
    return 0;
}
