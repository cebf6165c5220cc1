// Headless drawing of the demo scene on the software rasteriser (llvmpipe): the cost of a whole frame
// (scene and HUD, finished on the GPU) and the draw calls its HUD needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace {

struct Demo {
    engine::HeadlessPlatform platform{750, 1334};
    std::unique_ptr<engine::MainLoop> loop;
    bool ok = false;

    Demo() {
        engine::Screen::width = 750;
        engine::Screen::height = 1334;
        loop = std::make_unique<engine::MainLoop>();
        engine::Random::InitState(1);
        engine::SceneLoader::Install();
        render().SetPlatform(&platform);
        engine::Result<void> r = engine::SceneLoader::LoadScene(*loop, "Demo");
        if (!r.ok()) {
            std::fprintf(stderr, "render_bench: %s\n", r.Message().c_str());
            return;
        }
        ok = true;
    }
    ~Demo() {
        render().SetPlatform(nullptr);
        loop.reset();
    }
    engine::RenderSystem& render() { return loop->GetSystem<engine::RenderSystem>(); }
    /// One drawn frame, waited for until the GPU is done.
    void Frame() {
        render().RequestFrame();
        loop->Frame(1.0f / 60.0f);
        render().WaitForGpu();
    }
};

Demo* g_demo = nullptr;
std::vector<double> g_frameMs;

void BM_DemoFrame(benchmark::State& state) {
    if (!g_demo || !g_demo->ok) {
        state.SkipWithError("the demo scene did not load");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        g_demo->Frame();
        g_frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
}
// llvmpipe draws on its own threads: the main thread's CPU time would say little, so time the wall clock.
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    Demo demo;
    g_demo = &demo;
    if (!demo.ok) return 1;
    // Warm up: context creation, shader compilation, uploads and the font atlas come once.
    for (int i = 0; i < 10; ++i) demo.Frame();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    demo.Frame();
    const int hudDrawCalls = demo.render().stats().uiDrawCalls;
    if (g_frameMs.empty()) return 1;
    std::sort(g_frameMs.begin(), g_frameMs.end());
    std::printf("FIGURE demo_frame_ms %.2f\n", g_frameMs[g_frameMs.size() / 2]);
    std::printf("FIGURE hud_draw_calls %d\n", hudDrawCalls);
    g_demo = nullptr;
    return 0;
}
