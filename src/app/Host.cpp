#include "app/Host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/audio/AudioSystem.h"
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
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"
#else
#include "engine/platform/sdl/SdlPlatform.h"
#endif
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "game/flow/G.h"
#include "app/Bot.h"
#include "app/BotReport.h"
#include "game/hud/DebugPanel.h"
#include "app/ButtonFinder.h"
#include "app/InputScript.h"
#include "app/SessionRecording.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebVibration.h"
#else
#include "engine/platform/sdl/SdlRumble.h"
#endif
#include "app/StateSampler.h"
#include "app/StateStream.h"

namespace app {

using namespace engine;

namespace {
#ifdef __EMSCRIPTEN__
using WindowPlatform = WebPlatform;
using Rumble = WebVibration;
// The browser paces frames itself; sleeping out a frame would only block its thread.
constexpr bool kPaceFrames = false;
#else
using WindowPlatform = SdlPlatform;
using Rumble = SdlRumble;
constexpr bool kPaceFrames = true;
#endif
}  // namespace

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

bool ParseSeconds(const std::string& text, double& seconds, std::string& error) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0' || !std::isfinite(v) || !(v > 0)) {
        error = "--seconds must be a number above 0, got \"" + text + "\"";
        return false;
    }
    seconds = v;
    return true;
}

bool ParseFrames(const std::string& text, int64_t& frames, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != '\0' || errno == ERANGE || v <= 0) {
        error = "--frames must be a whole number above 0, got \"" + text + "\"";
        return false;
    }
    frames = v;
    return true;
}

bool CheckInputFile(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "--input " + path + " is a folder; give an input script (JSON lines) or a recording";
        return false;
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

// Everything a run holds between frames. Members are in the order the run builds them, so they go
// in reverse: the platform outlives the loop, whose renderer releases its GL objects through it.
struct HostRun::State {
    explicit State(const HostOptions& options) : o(options) {}
    HostOptions o;
    std::vector<ScriptAction> script;
    RecordedSession recorded;  // when the input script is a recording
    SessionRecorder recorder;
    engine::Vec2 replaySize{0, 0};  // a recorded window was resized
    StateStream state;
    std::unique_ptr<HeadlessPlatform> headless;
    std::unique_ptr<WindowPlatform> window;
    Platform* platform = nullptr;
    Rumble rumble;
    std::unique_ptr<MainLoop> loop;
    RenderSystem* render = nullptr;
    float dt = 0;
    int64_t frames = 0;
    std::unique_ptr<ScriptPlayer> player;
    std::unique_ptr<Bot> bot;
    bool botDone = false;  // the last level asked for is won
    StateSampler sampler;
    std::vector<Screenshot> shots;
    size_t nextShot = 0;
    bool limited = false;
    std::unique_ptr<WallClock> wall;
    int64_t frame = 0;
    int exitCode = kExitDone;
    std::vector<double> frameMs;  // --stats: wall time of each drawn frame
};

HostRun::HostRun(const HostOptions& options) : s_(std::make_unique<State>(options)) {}
HostRun::~HostRun() = default;

int HostRun::Start() {
    State& s = *s_;
    HostOptions& o = s.o;
    LogLevel level;
    if (!Log::ParseLevel(o.logLevel, level)) {
        std::fprintf(stderr, "timberhold: --log-level must be debug, info, warning, error or off\n");
        return kExitUsage;
    }
    Log::SetLevel(level);
    game::DebugPanel::allowed = o.debug;
    if (o.bot && !o.inputFile.empty()) {
        std::fprintf(stderr, "timberhold: --bot plays by itself; it does not take --input\n");
        return kExitUsage;
    }
    // A bot sent through levels plays until the last is won, however long that takes.
    if (o.bot && o.levelLast > 0 && !o.timeLimitGiven) o.seconds = 1500.0 * (o.levelLast - o.levelFirst + 1);
    if (!o.assetsDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.assetsDir, ec)) {
            std::fprintf(stderr, "timberhold: assets folder %s does not exist\n", o.assetsDir.c_str());
            return kExitAssets;
        }
        Resources::SetRoot(o.assetsDir);
    }
    if (!o.inputFile.empty()) {
        std::string err;
        const auto recordedSession = [&] {
            const Result<std::string> text = Resources::ReadFile(o.inputFile);
            return !text || ReadRecordedSession(*text, o.inputFile, s.recorded, err);
        };
        Result<std::vector<ScriptAction>> script = LoadInputScript(o.inputFile);
        if (script) s.script = std::move(*script);
        else err = script.error().Text();
        if (!script || !recordedSession()) {
            std::fprintf(stderr, "timberhold: %s\n", err.c_str());
            return kExitUsage;
        }
        ApplyRecordedSession(s.recorded, o);
    }
    if (!o.recordFile.empty()) {
        std::string err;
        if (!s.recorder.Open(o.recordFile, err)) {
            std::fprintf(stderr, "timberhold: %s\n", err.c_str());
            return kExitUsage;
        }
    }
    if (!o.stateFile.empty()) {
        std::string err;
        if (!s.state.Open(o.stateFile, err)) {
            std::fprintf(stderr, "timberhold: %s\n", err.c_str());
            return kExitUsage;
        }
    }
    if (o.headless) {
        s.headless = std::make_unique<HeadlessPlatform>(o.width > 0 ? o.width : 750, o.width > 0 ? o.height : 1334);
        s.platform = s.headless.get();
    } else {
        s.window = std::make_unique<WindowPlatform>();
#ifdef __EMSCRIPTEN__
        if (!s.window->Open("#canvas")) {
#else
        if (!s.window->Open("Timberhold", o.width > 0 ? o.width : 450, o.width > 0 ? o.height : 800)) {
#endif
            std::fprintf(stderr, "timberhold: %s; run with --headless to play without a window\n",
                         s.window->error().c_str());
            return kExitUsage;
        }
        s.platform = s.window.get();
        s.window->SetPointerSink(s.recorder.WindowSink());
    }
    if (s.window) s.rumble.Open();
    Screen::width = s.platform->width();
    Screen::height = s.platform->height();
    // A replay plays on the recorded settings in memory: it must never spend a player's money.
    if (s.recorded.present && o.settingsFile.empty()) SeedStoredSettings(s.recorded);
    // A damaged or unreadable file has been logged and kept; the game starts from defaults.
    else (void)StoredSettings::Get().Open(o.settingsFile);
    // A replay plays the recorded level even on another settings file, or it would not be the same session.
    if (o.level > 0) StoredSettings::Get().SetInt("Level", o.level);
    else if (s.recorded.present && s.recorded.level > 0) StoredSettings::Get().SetInt("Level", s.recorded.level);
    if (o.bot && o.levelFirst > 0) StoredSettings::Get().SetInt(game::G::LEVEL, o.levelFirst);
    if (s.recorder.open()) {
        RecordedSession header;
        header.seed = o.seed;
        header.width = Screen::width;
        header.height = Screen::height;
        header.fps = o.fps;
        header.variableFps = !o.headless;
        header.scene = o.scene;
        header.level = StoredSettings::Get().GetInt("Level", 1);
        header.settings =
            s.recorded.present && o.settingsFile.empty() ? s.recorded.settings : StoredSettingsSnapshot();
        s.recorder.WriteHeader(header);
    }

    s.loop = std::make_unique<MainLoop>();
    Random::InitState(o.seed);
    SceneLoader::Install();
    s.render = &s.loop->GetSystem<RenderSystem>();
    s.render->SetPlatform(s.platform);
    // A window is played by a person: it gets the speakers. Headless runs keep the silent device.
    if (s.window) s.loop->GetSystem<AudioSystem>().UseOpenAl();
    {
        const Result<void> r = SceneLoader::LoadScene(*s.loop, o.scene);
        if (!r) {
            std::fprintf(stderr, "timberhold: scene \"%s\" failed to load: %s\n", o.scene.c_str(),
                         r.error().Text().c_str());
            for (size_t i = 1; i < r.errors().size(); ++i) Log::Error("{}", r.errors()[i].Text());
            return kExitAssets;
        }
        if (AssetErrors::HasFatal()) return ReportBrokenAssets();
    }
    s.dt = 1.0f / static_cast<float>(o.fps);
    s.frames = o.frames > 0 ? o.frames : static_cast<int64_t>(std::llround(o.seconds * o.fps));
    s.player = std::make_unique<ScriptPlayer>(
        std::move(s.script), Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)),
        FindBoundButton);
    s.player->SetTouchSink([&r = s.recorder](int finger, TouchPhase phase, Vec2 p) { r.Touch(finger, phase, p); });
    if (o.bot) {
        s.bot = std::make_unique<Bot>(
            o.botPassive ? BotMode::Passive : BotMode::Full,
            Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)), FindBoundButton,
            [&r = s.recorder](int finger, TouchPhase phase, Vec2 p) { r.Touch(finger, phase, p); });
        s.bot->StopAtResult(o.botStopAtResult);
        if (!o.botStopAtResult) {
            s.bot->OnGame([&s](const BotGame& g) {
                std::fprintf(stderr, "%s\n", BotGameLine(g, s.o.seed).c_str());
                if (s.o.levelLast > 0 && g.result == "win" && g.level >= s.o.levelLast) s.botDone = true;
            });
        }
    }
    s.shots = o.screenshots;
    std::stable_sort(s.shots.begin(), s.shots.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.seconds < b.seconds; });
    // A window runs until it is closed, or for the time asked; headless runs always end.
    s.limited = o.headless || o.timeLimitGiven;
    s.wall = std::make_unique<WallClock>(kPaceFrames ? static_cast<float>(o.fps) : 0.0f);
    return kExitDone;
}

bool HostRun::Step() {
    State& s = *s_;
    const HostOptions& o = s.o;
    const int64_t f = s.frame++;
    if (s.limited && (o.headless || o.frames > 0) && f >= s.frames) return false;
    if (s.limited && !o.headless && o.frames <= 0 && Time::unscaledTime + 1e-9 >= o.seconds) {
        // Slow frames are capped, so game time can trail the wall clock: a screenshot asked for
        // within the run still gets its frame, unless the game stands still for long.
        const bool shotDue = s.nextShot < s.shots.size() && s.shots[s.nextShot].seconds <= o.seconds + 1e-9;
        if (!shotDue || Time::unscaledTime >= o.seconds + 10) return false;
    }
    if (!s.platform->PumpEvents()) return false;
    Screen::width = s.platform->width();
    Screen::height = s.platform->height();
    float delta = o.headless || o.nominalFrames ? s.dt : s.wall->NextDelta();
    // Timed after the window's pacing sleep: what the frame itself costs.
    const auto frameStart = std::chrono::steady_clock::now();
    if (s.recorded.variableFps && static_cast<size_t>(f) < s.recorded.frameTimes.size())
        delta = s.recorded.frameTimes[static_cast<size_t>(f)];
    for (const RecordedSession::SizeChange& c : s.recorded.sizes)
        if (c.frame == f) s.replaySize = Vec2(static_cast<float>(c.width), static_cast<float>(c.height));
    if (s.replaySize.x > 0) {
        Screen::width = static_cast<int>(s.replaySize.x);
        Screen::height = static_cast<int>(s.replaySize.y);
    }
    // Script events are due by the game time the coming frame starts at.
    if (!s.player->Before(Time::time, f)) return false;
    if (s.bot) {
        s.bot->SetScreen(Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)));
        s.bot->Before(Time::time);
    }
    s.recorder.Frame(f, Time::time, delta, Screen::width, Screen::height);
    // A screenshot is taken of the first frame whose game time reaches its seconds.
    const double frameEnd = Time::time + std::min(delta, Time::maximumDeltaTime) * Time::timeScale;
    const bool shoot = s.nextShot < s.shots.size() && frameEnd + 1e-6 >= s.shots[s.nextShot].seconds;
    if (shoot) s.render->RequestFrame();
    s.loop->Frame(delta);
    if (AssetErrors::HasFatal()) {
        s.exitCode = ReportBrokenAssets();
        return false;
    }
    if (s.state.open()) s.state.Sample(Time::frameCount, Time::time, s.sampler.Sample(*s.loop));
    if (s.bot) s.bot->After(*s.loop, Time::time);
    for (; shoot && s.nextShot < s.shots.size() && Time::time + 1e-6 >= s.shots[s.nextShot].seconds; ++s.nextShot) {
        std::string err;
        if (!s.render->SaveScreenshot(s.shots[s.nextShot].file, &err)) {
            if (s.headless && !s.headless->error().empty()) err = s.headless->error();
            std::fprintf(stderr, "timberhold: screenshot %s: %s\n", s.shots[s.nextShot].file.c_str(), err.c_str());
            s.exitCode = kExitScreenshot;
            return false;
        }
    }
    s.platform->Present();
    if (o.stats)
        s.frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count());
    return !(s.bot && (s.bot->stopped() || s.botDone));
}

Platform* HostRun::platform() const { return s_->platform; }

std::string HostRun::SampleState() {
    if (!s_->loop) return "{}";
    return s_->sampler.Sample(*s_->loop).dump();
}

void HostRun::ResetClock() { s_->wall = std::make_unique<WallClock>(kPaceFrames ? static_cast<float>(s_->o.fps) : 0.0f); }
const Bot* HostRun::bot() const { return s_->bot.get(); }

namespace {
void PrintFrameStats(std::vector<double> ms) {
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    // The 99th percentile by nearest rank.
    const double p99 = n ? ms[std::min(n - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1)] : 0;
    std::printf("FIGURE frames %zu\n", n);
    // To a tenth of a microsecond: a headless frame of a small scene takes about one.
    std::printf("FIGURE frame_ms_mean %.4f\n", n ? sum / static_cast<double>(n) : 0.0);
    std::printf("FIGURE frame_ms_p99 %.4f\n", p99);
    std::printf("FIGURE frame_ms_worst %.4f\n", n ? ms.back() : 0.0);
    std::fflush(stdout);
}
}  // namespace

int HostRun::Finish() {
    State& s = *s_;
    if (s.o.stats) PrintFrameStats(s.frameMs);
    // A failed screenshot or asset ends the run at once, keeping what was stored as it was.
    if (s.exitCode != kExitDone) return s.exitCode;
    for (; s.nextShot < s.shots.size(); ++s.nextShot)
        Log::Warning("screenshot {}: the run ended at game time {:.2f}, before {:.2f}", s.shots[s.nextShot].file,
                     Time::time, s.shots[s.nextShot].seconds);
    (void)StoredSettings::Get().Save();  // logs its own failure
    return kExitDone;
}

int RunHost(const HostOptions& o) {
    HostRun run(o);
    if (const int code = run.Start(); code != kExitDone) return code;
    while (run.Step()) {
    }
    return run.Finish();
}

}  // namespace app
