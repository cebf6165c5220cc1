// timberhold in the browser: the page's animation frames drive the host one frame at a time.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ButtonFinder.h"
#include "app/Host.h"
#include "app/HostOptions.h"
#include "engine/io/StoredSettings.h"
#include "engine/core/Log.h"
#include "engine/platform/web/LocalStorage.h"
#include "engine/platform/web/WebPlatform.h"

namespace {

EM_JS(int, th_query_length, (), { return lengthBytesUTF8(location.search || ""); });
EM_JS(void, th_query_copy, (char* out, int size), { stringToUTF8(location.search || "", out, size); });

// "?debug=1" lets the settings' Tests button open the test panel, as --debug does on the desktop.
// "?seed=1&script=forest.jsonl&shot=6" replays a committed input script from its first frame with
// nominal frame times, as the desktop's headless runs do, and writes a picture at the given game time
// to /replay/shot.png: the browser test compares that with the desktop's golden image. page_pre.js
// fetches the script into /replay/ before main runs.
void ReadQuery(app::HostOptions& o) {
    const int n = th_query_length();
    std::string query(static_cast<size_t>(n) + 1, '\0');
    th_query_copy(query.data(), n + 1);
    query.resize(static_cast<size_t>(n));
    size_t at = query.empty() || query[0] != '?' ? 0 : 1;
    while (at < query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        at = end + 1;
        const size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
        char* rest = nullptr;
        if (key == "seed") {
            o.seed = std::strtoull(value.c_str(), &rest, 10);
            o.seedGiven = true;
        } else if (key == "scene") {
            o.scene = value;
            o.sceneGiven = true;
        } else if (key == "script") {
            o.inputFile = "/replay/script.jsonl";
            o.nominalFrames = true;
        } else if (key == "debug") {
            o.debug = value != "0";
        } else if (key == "shot") {
            o.screenshots.push_back({"/replay/shot.png", std::strtod(value.c_str(), &rest)});
        }
    }
}

app::HostRun* g_run = nullptr;
bool g_wasHidden = false;
bool g_drewFirst = false;

void End(int code) {
    emscripten_cancel_main_loop();
    EM_ASM({ if (typeof Module.onEnd === 'function') Module.onEnd($0); }, code);
}

void Frame() {
    auto* page = static_cast<engine::WebPlatform*>(g_run->platform());
    if (page->contextLost()) {
        // Stored before the page offers the reload, so a player who takes it at once loses nothing.
        (void)engine::StoredSettings::Get().Save();
        EM_ASM({ if (typeof Module.onContextLost === 'function') Module.onContextLost(); });
        End(g_run->Finish());
        return;
    }
    if (page->hidden()) {
        // Stands still while hidden; the player may never come back, so what is stored goes out now.
        if (!g_wasHidden) (void)engine::StoredSettings::Get().Save();
        g_wasHidden = true;
        return;
    }
    if (g_wasHidden) {
        g_run->ResetClock();
        g_wasHidden = false;
    }
    const double t0 = emscripten_get_now();
    if (!g_run->Step()) {
        End(g_run->Finish());
        return;
    }
    if (!g_drewFirst) {
        g_drewFirst = true;
        EM_ASM({ if (typeof Module.onFirstFrame === 'function') Module.onFirstFrame(); });
    }
    EM_ASM({ if (typeof Module.onFrame === 'function') Module.onFrame($0); }, emscripten_get_now() - t0);
}

}  // namespace

// What the page's tests ask of the running game.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* timberhold_state() {
    static std::string text;
    text = g_run ? g_run->SampleState() : "{}";
    return text.c_str();
}

/// "x,y" in CSS pixels of the canvas for the centre of the active button bound to a handler, or "".
EMSCRIPTEN_KEEPALIVE const char* timberhold_button(const char* handler) {
    static std::string text;
    text.clear();
    engine::Vec2 centre;
    auto* page = g_run ? static_cast<engine::WebPlatform*>(g_run->platform()) : nullptr;
    if (page && app::FindBoundButton(handler, false, 0, centre)) {
        const double x = centre.x * page->cssWidth() / page->width();
        const double y = (page->height() - centre.y) * page->cssHeight() / page->height();
        text = std::to_string(x) + "," + std::to_string(y);
    }
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void timberhold_save() { (void)engine::StoredSettings::Get().Save(); }
}

int main() {
    app::HostOptions o;
    o.assetsDir = "/assets";
    o.settingsFile = "/stored/settings.json";
    ReadQuery(o);
    // Progress lives in the browser's local storage; without one it lasts until the page closes. A
    // replay starts from nothing stored and leaves the player's progress alone.
    static engine::LocalStorage local;
    if (!o.inputFile.empty())
        o.settingsFile = "/replay/settings.json";
    else if (engine::LocalStorage::Available())
        engine::Storage::Install(&local);
    else
        engine::Log::Warning("web: this page has no local storage; progress is kept until the page closes");
    static app::HostRun run(o);
    g_run = &run;
    if (const int code = run.Start(); code != app::kExitDone) {
        std::fprintf(stderr, "timberhold: the game could not start (exit code %d)\n", code);
        EM_ASM({ if (typeof Module.onEnd === 'function') Module.onEnd($0); }, code);
        return code;
    }
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
