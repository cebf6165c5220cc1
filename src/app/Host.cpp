#include "app/Host.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/StoredSettings.h"
#include "engine/render/Screen.h"
#include "app/ButtonFinder.h"
#include "app/InputScript.h"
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

bool ParseScreenshots(const std::vector<std::string>& specs, std::vector<Screenshot>& out, std::string& error) {
    for (const std::string& s : specs) {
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
    if (!o.headless) {
        std::fprintf(stderr, "timberhold: this build has no desktop window yet; run with --headless\n");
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
    if (o.width > 0) {
        Screen::width = o.width;
        Screen::height = o.height;
    }
    StoredSettings::Get().Open(o.settingsFile);

    MainLoop loop;
    Random::InitState(o.seed);
    SceneLoader::Install();
    {
        LoadResult r = SceneLoader::LoadScene(loop, o.scene);
        if (!r.ok()) {
            std::fprintf(stderr, "timberhold: scene \"%s\" failed to load: %s\n", o.scene.c_str(),
                         r.errors.front().c_str());
            for (size_t i = 1; i < r.errors.size(); ++i) Log::Error("{}", r.errors[i]);
            return kExitAssets;
        }
    }
    const float dt = 1.0f / static_cast<float>(o.fps);
    const int64_t frames = o.frames > 0 ? o.frames : static_cast<int64_t>(std::llround(o.seconds * o.fps));
    ScriptPlayer player(std::move(script), Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)),
                        FindBoundButton);
    StateSampler sampler;
    for (int64_t f = 0; f < frames; ++f) {
        // Script events are due by the game time the coming frame starts at.
        if (!player.Before(Time::time)) break;
        loop.Frame(dt);
        if (state.open()) state.Sample(Time::frameCount, Time::time, sampler.Sample(loop));
    }
    StoredSettings::Get().Save();
    return kExitDone;
}

}  // namespace app
