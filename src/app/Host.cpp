#include "app/Host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/StoredSettings.h"
#include "engine/platform/Clock.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "app/ButtonFinder.h"
#include "app/InputScript.h"
#include "app/SdlRumble.h"
#include "app/StateSampler.h"
#include "app/StateStream.h"

namespace app {

bool ParseSize(const std::string& text, int& width, int& height, std::string& error) {
    if (text.empty()) return true;
    int w = 0, h = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        error = "--size must be WxH with both between 16 and 8192, got \"" + text + "\"";
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool ParseScreenshots(const std::vector<std::string>& shotArgs, std::vector<Screenshot>& out, std::string& error) {
    for (const std::string& s : shotArgs) {
        const size_t at = s.rfind('@');
        char* end = nullptr;
        const double t = at == std::string::npos ? -1 : std::strtod(s.c_str() + at + 1, &end);
        if (at == std::string::npos || at == 0 || !end || *end != '\0' || !(t >= 0)) {
            error = "--screenshot must be FILE@SECONDS, got \"" + s + "\"";
            return false;
        }
        out.push_back({s.substr(0, at), t});
    }
    return true;
}

namespace {
/// A scene, template or game data the game needs failed to load: say so in one line and stop.
int ReportBrokenAssets() {
    std::fprintf(stderr, "timberhold: %s\n", engine::AssetErrors::FirstFatal().c_str());
    return kExitAssets;
}
}  // namespace

int RunHost(const HostOptions& o) {
    using namespace engine;
    LogLevel level;
    if (!Log::ParseLevel(o.logLevel, level)) {
        std::fprintf(stderr, "timberhold: --log-level must be debug, info, warning, error or off\n");
        return kExitUsage;
    }
    Log::SetLevel(level);
    if (o.bot) {
        std::fprintf(stderr, "timberhold: the built-in bot is not part of this build yet; play with --input\n");
        return kExitUsage;
    }
    if (!o.assetsDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.assetsDir, ec)) {
            std::fprintf(stderr, "timberhold: assets folder %s does not exist\n", o.assetsDir.c_str());
            return kExitAssets;
        }
        Resources::SetRoot(o.assetsDir);
    }
    std::vector<ScriptAction> script;
    if (!o.inputFile.empty()) {
        std::string err;
        if (!LoadInputScript(o.inputFile, script, err)) {
            std::fprintf(stderr, "timberhold: %s\n", err.c_str());
            return kExitUsage;
        }
    }
    StateStream state;
    if (!o.stateFile.empty()) {
        std::string err;
        if (!state.Open(o.stateFile, err)) {
            std::fprintf(stderr, "timberhold: %s\n", err.c_str());
            return kExitUsage;
        }
    }
    // The platform outlives the loop: the renderer releases its GL objects through it.
    std::unique_ptr<HeadlessPlatform> headless;
    std::unique_ptr<SdlPlatform> window;
    Platform* platform = nullptr;
    if (o.headless) {
        headless = std::make_unique<HeadlessPlatform>(o.width > 0 ? o.width : 750, o.width > 0 ? o.height : 1334);
        platform = headless.get();
    } else {
        window = std::make_unique<SdlPlatform>();
        if (!window->Open("Timberhold", o.width > 0 ? o.width : 450, o.width > 0 ? o.height : 800)) {
            std::fprintf(stderr, "timberhold: %s; run with --headless to play without a window\n",
                         window->error().c_str());
            return kExitUsage;
        }
        platform = window.get();
    }
    SdlRumble rumble;
    if (window) rumble.Open();
    Screen::width = platform->width();
    Screen::height = platform->height();
    StoredSettings::Get().Open(o.settingsFile);

    MainLoop loop;
    Random::InitState(o.seed);
    SceneLoader::Install();
    RenderSystem& render = loop.GetSystem<RenderSystem>();
    render.SetPlatform(platform);
    {
        LoadResult r = SceneLoader::LoadScene(loop, o.scene);
        if (!r.ok()) {
            std::fprintf(stderr, "timberhold: scene \"%s\" failed to load: %s\n", o.scene.c_str(),
                         r.errors.front().c_str());
            for (size_t i = 1; i < r.errors.size(); ++i) Log::Error("{}", r.errors[i]);
            return kExitAssets;
        }
        if (AssetErrors::HasFatal()) return ReportBrokenAssets();
    }
    const float dt = 1.0f / static_cast<float>(o.fps);
    const int64_t frames = o.frames > 0 ? o.frames : static_cast<int64_t>(std::llround(o.seconds * o.fps));
    ScriptPlayer player(std::move(script), Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)),
                        FindBoundButton);
    StateSampler sampler;
    std::vector<Screenshot> shots = o.screenshots;
    std::stable_sort(shots.begin(), shots.end(), [](const Screenshot& a, const Screenshot& b) { return a.seconds < b.seconds; });
    size_t nextShot = 0;
    // A window runs until it is closed, or for the time asked; headless runs always end.
    const bool limited = o.headless || o.timeLimitGiven;
    WallClock wall(static_cast<float>(o.fps));
    for (int64_t f = 0;; ++f) {
        if (limited && (o.headless || o.frames > 0) && f >= frames) break;
        if (limited && !o.headless && o.frames <= 0 && Time::unscaledTime + 1e-9 >= o.seconds) {
            // Slow frames are capped, so game time can trail the wall clock: a screenshot asked for
            // within the run still gets its frame, unless the game stands still for long.
            const bool shotDue = nextShot < shots.size() && shots[nextShot].seconds <= o.seconds + 1e-9;
            if (!shotDue || Time::unscaledTime >= o.seconds + 10) break;
        }
        if (!platform->PumpEvents()) break;
        Screen::width = platform->width();
        Screen::height = platform->height();
        const float delta = o.headless ? dt : wall.NextDelta();
        // Script events are due by the game time the coming frame starts at.
        if (!player.Before(Time::time)) break;
        // A screenshot is taken of the first frame whose game time reaches its seconds.
        const double frameEnd = Time::time + std::min(delta, Time::maximumDeltaTime) * Time::timeScale;
        const bool shoot = nextShot < shots.size() && frameEnd + 1e-6 >= shots[nextShot].seconds;
        if (shoot) render.RequestFrame();
        loop.Frame(delta);
        if (AssetErrors::HasFatal()) return ReportBrokenAssets();
        if (state.open()) state.Sample(Time::frameCount, Time::time, sampler.Sample(loop));
        for (; shoot && nextShot < shots.size() && Time::time + 1e-6 >= shots[nextShot].seconds; ++nextShot) {
            std::string err;
            if (!render.SaveScreenshot(shots[nextShot].file, &err)) {
                if (headless && !headless->error().empty()) err = headless->error();
                std::fprintf(stderr, "timberhold: screenshot %s: %s\n", shots[nextShot].file.c_str(), err.c_str());
                return kExitScreenshot;
            }
        }
        platform->Present();
    }
    for (; nextShot < shots.size(); ++nextShot)
        Log::Warning("screenshot {}: the run ended at game time {:.2f}, before {:.2f}", shots[nextShot].file, Time::time,
                     shots[nextShot].seconds);
    StoredSettings::Get().Save();
    return kExitDone;
}

}  // namespace app
