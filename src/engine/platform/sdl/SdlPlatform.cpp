/*
 * Runs a desktop window through SDL and turns its mouse and finger events into PointerEvents. Open
 * must succeed before there is a window or a context; until then AcquireGraphics returns false and
 * Present does nothing. PumpEvents drains SDL's queue, keeps the cached window and drawable sizes
 * current, and passes events with those sizes to the static Translate, which calls the sink. The
 * sizes are shared state: width() and height() report the drawable pixels, while mouse positions
 * are scaled from window points.
 */
#define SDL_MAIN_HANDLED
#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/PointerEvent.h"

#ifdef TIMBERHOLD_ASAN
// SDL's desktop integration opens a D-Bus connection whose library keeps global state until
// dbus_shutdown, which only the process may call; LeakSanitizer would fail every windowed run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace engine {

SdlPlatform::SdlPlatform() : sink_(InjectPointerEvent) {}

// Releases in reverse order of creation: the context, then its window, then the SDL subsystems.
// Each step is guarded, so this also works when Open failed halfway or was never called.
SdlPlatform::~SdlPlatform() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
#ifndef TIMBERHOLD_ASAN
    // Quitting unloads X11 and the GL driver, whose live allocations LeakSanitizer then reports as leaks.
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
#endif
}

bool SdlPlatform::Open(const std::string& title, int width, int height, bool vsync) {
    SDL_SetMainReady();
    // Touch and mouse arrive as their own events; synthesised duplicates would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = fmt::format("window: SDL video could not start: {}", SDL_GetError());
        return false;
    }
    // Set before any window is tried, so the destructor gives the subsystems back even when no
    // context can be made.
    sdlStarted_ = true;

    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
    // Tried in order, ES 3.0 first and then desktop GL 3.3 core. The flag of the one that succeeds
    // ends up in gles_.
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}};
    std::string lastError;
    for (const Attempt& a : attempts) {
        // SDL reads the GL attributes when it creates the window, so they are set before it and
        // each attempt needs a window of its own. The reset keeps values from the previous attempt
        // from leaking into this one.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own target and copies it here
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            lastError = SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            gles_ = a.gles;
            break;
        }
        lastError = SDL_GetError();
        // The window goes before the next attempt, and the null pointer keeps the destructor from
        // destroying it twice if that attempt fails as well.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        error_ = fmt::format("window: no GL ES 3.0 or GL 3.3 context: {}", lastError);
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (vsync) SDL_GL_SetSwapInterval(1);
    RefreshSize();
    Log::Debug("window: {}x{} points, {}x{} pixels, {}", windowWidth_, windowHeight_, drawWidth_, drawHeight_,
               gles_ ? "GL ES 3.0" : "GL 3.3 core");
    return true;
}

// On a high-DPI display the two sizes differ, for example 800x600 points against 1600x1200 pixels.
// Both are read together so that the scale Translate derives from them is consistent.
void SdlPlatform::RefreshSize() {
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
    SDL_GL_GetDrawableSize(window_, &drawWidth_, &drawHeight_);
}

bool SdlPlatform::Translate(const SDL_Event& e, int windowW, int windowH, int drawW, int drawH,
                            const PointerEventSink& sink) {
    // Window coordinates run from the top-left in points; screen points run from the bottom-left in pixels.
    auto fromWindow = [&](float x, float y) {
        // With 800x600 points and 1600x1200 pixels both factors are 2, so the point (100, 50)
        // becomes x = 200 and y = 1200 - 100 = 1100. A window size of zero falls back to a factor
        // of 1 instead of dividing by zero.
        float sx = windowW > 0 ? static_cast<float>(drawW) / static_cast<float>(windowW) : 1.0f;
        float sy = windowH > 0 ? static_cast<float>(drawH) / static_cast<float>(windowH) : 1.0f;
        return Vec2(x * sx, static_cast<float>(drawH) - y * sy);
    };
    // SDL gives finger positions as fractions of the window, so the window size in points is not
    // needed. In 1600x1200 pixels, (0.25, 0.25) becomes (400, 900).
    auto fromFinger = [&](float x, float y) {
        return Vec2(x * static_cast<float>(drawW), (1.0f - y) * static_cast<float>(drawH));
    };
    // An empty std::function would throw when called, so without a sink the event is dropped.
    auto emit = [&](PointerEvent::Kind kind, int id, Vec2 p) {
        if (sink) sink(PointerEvent{kind, id, p});
    };
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Mouse events that SDL made up from a touch are skipped even if the hint set in Open
            // is not in force, because the finger event already reports that touch.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Left is 0, right is 1, and the middle and extra buttons all share 2.
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            emit(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::MouseDown : PointerEvent::Kind::MouseUp, button,
                 fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            emit(PointerEvent::Kind::MouseMove, 0,
                 fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
            emit(PointerEvent::Kind::FingerDown, static_cast<int>(e.tfinger.fingerId),
                 fromFinger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            emit(PointerEvent::Kind::FingerMove, static_cast<int>(e.tfinger.fingerId),
                 fromFinger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            emit(PointerEvent::Kind::FingerUp, static_cast<int>(e.tfinger.fingerId),
                 fromFinger(e.tfinger.x, e.tfinger.y));
            break;
        default:
            break;
    }
    return true;
}

// A quit request does not stop the loop: the rest of the queue is still delivered, and false is
// returned at the end.
bool SdlPlatform::PumpEvents() {
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
            // Done at once rather than after the loop, so pointer events later in the same queue
            // are scaled with the new size.
            RefreshSize();
            continue;
        }
        // Escape ends the run like closing the window does. Translate still sees the key event,
        // but ignores it.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) keepRunning = false;
        if (!Translate(e, windowWidth_, windowHeight_, drawWidth_, drawHeight_, sink_)) keepRunning = false;
    }
    return keepRunning;
}

// Rebinds the context only if another, or none, is current on this thread.
bool SdlPlatform::AcquireGraphics() {
    if (!context_) return false;
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    return true;
}

void SdlPlatform::Present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace engine
