/*
 * Ties the engine to one canvas on a browser page: its WebGL2 context, its sizes and its input.
 * Open creates the context and registers callbacks that carry this object as their user pointer.
 * Those callbacks queue pointer events or set flags; PumpEvents later refreshes the sizes and
 * passes the queue to the sink in order of arrival. Positions are converted on arrival, with the
 * sizes known at that moment.
 */
#include "engine/platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

WebPlatform* self(void* user) { return static_cast<WebPlatform*>(user); }

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebPlatform& p = *self(user);
    PointerEvent::Kind kind = PointerEvent::Kind::FingerMove;
    switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART: kind = PointerEvent::Kind::FingerDown; break;
        case EMSCRIPTEN_EVENT_TOUCHEND: kind = PointerEvent::Kind::FingerUp; break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL: kind = PointerEvent::Kind::FingerCancel; break;
        default: break;
    }
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list can also hold fingers this event is not about; without the skip, lifting one of
        // two fingers could send FingerUp for both.
        if (!t.isChanged) continue;
        p.Queue({kind, static_cast<int>(t.identifier),
                 WebPlatform::FromCanvas(static_cast<double>(t.targetX), static_cast<double>(t.targetY), p.cssWidth(),
                                         p.cssHeight(), p.width(), p.height())});
    }
    // Taken: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebPlatform& p = *self(user);
    PointerEvent::Kind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerEvent::Kind::MouseDown
                              : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerEvent::Kind::MouseUp
                                                                 : PointerEvent::Kind::MouseMove;
    // The browser numbers buttons 0 left, 1 middle, 2 right. Here right becomes 1 and middle, like
    // any further button, 2; a move carries 0.
    const int button = kind == PointerEvent::Kind::MouseMove ? 0 : e->button == 0 ? 0 : e->button == 2 ? 1 : 2;
    p.Queue({kind, button,
             WebPlatform::FromCanvas(static_cast<double>(e->targetX), static_cast<double>(e->targetY), p.cssWidth(),
                                     p.cssHeight(), p.width(), p.height())});
    return EM_TRUE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    self(user)->MarkResized();
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    self(user)->SetHidden(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL OnContextLost(int, const void*, void* user) {
    // The host stores what the game holds at its next frame, then tells the page to offer a reload.
    self(user)->SetContextLost(true);
    Log::Warning("web: the WebGL context was lost");
    return EM_TRUE;
}

}  // namespace

WebPlatform::WebPlatform() : sink_(InjectPointerEvent) {}

// The callbacks hold a raw pointer to this object, so those set in Open are unset before it goes.
// The context is destroyed last, when its loss can no longer call back.
WebPlatform::~WebPlatform() {
    const char* target = selector_.c_str();
    if (!selector_.empty()) {
        emscripten_set_touchstart_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_touchmove_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_touchend_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_touchcancel_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_mousedown_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_mouseup_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_mousemove_callback(target, nullptr, EM_FALSE, nullptr);
        emscripten_set_webglcontextlost_callback(target, nullptr, EM_FALSE, nullptr);
    }
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    if (context_) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
}

// Scales by drawable size over CSS size and flips y. On a 400x800 canvas drawn at 800x1600, (100,
// 200) becomes (200, 1200): 100 * 2 and 1600 - 200 * 2. A CSS size of zero falls back to scale 1
// instead of dividing by it.
Vec2 WebPlatform::FromCanvas(double x, double y, double cssW, double cssH, int drawW, int drawH) {
    const double sx = cssW > 0 ? drawW / cssW : 1.0;
    const double sy = cssH > 0 ? drawH / cssH : 1.0;
    return Vec2(static_cast<float>(x * sx), static_cast<float>(drawH - y * sy));
}

bool WebPlatform::Open(const std::string& canvasSelector) {
    selector_ = canvasSelector;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // The renderer resolves its own multisampled target into this one.
    attrs.antialias = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    // An opaque canvas: alpha values left in the frame do not let the page show through.
    attrs.alpha = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector_.c_str(), &attrs);
    // A valid handle is positive. Returning here leaves no callbacks registered.
    if (ctx <= 0) {
        error_ = "web: this browser offers no WebGL2 on the page's canvas";
        return false;
    }
    context_ = ctx;
    emscripten_webgl_make_context_current(ctx);

    const char* target = selector_.c_str();
    emscripten_set_touchstart_callback(target, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(target, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(target, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(target, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(target, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(target, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(target, this, EM_TRUE, OnMouse);
    // Browsers send resize events to the window, not to the canvas.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnResize);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_webglcontextlost_callback(target, this, EM_TRUE, OnContextLost);
    EmscriptenVisibilityChangeEvent vis;
    // The visibility callback fires only on a change, so a page opened in a background tab has its
    // state read here.
    if (emscripten_get_visibility_status(&vis) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = vis.hidden != 0;
    RefreshSize();
    Log::Debug("web: canvas {}x{} pixels", drawWidth_, drawHeight_);
    return true;
}

void WebPlatform::RefreshSize() {
    resized_ = false;
    double w = 0, h = 0;
    // A canvas that is not laid out measures 0; the last good sizes then stay in use.
    if (emscripten_get_element_css_size(selector_.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w < 1 || h < 1)
        return;
    const double ratio = emscripten_get_device_pixel_ratio();
    cssWidth_ = w;
    cssHeight_ = h;
    // Caps the scene at kScenePixelRatio pixels per CSS pixel: a ratio of 2.5 gives 1 / 2.5 = 0.4,
    // a ratio of 1 or less gives 1.
    sceneScale_ = ratio > kScenePixelRatio ? static_cast<float>(kScenePixelRatio / ratio) : 1.0f;
    // Rounded to whole pixels and at least 1: 333 CSS pixels at ratio 1.5 are 499.5, so 500.
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    // Setting a canvas' size clears it even when the size is the same, so it is done only on a
    // real change.
    if (pw != drawWidth_ || ph != drawHeight_) {
        drawWidth_ = pw;
        drawHeight_ = ph;
        emscripten_set_canvas_element_size(selector_.c_str(), pw, ph);
    }
}

bool WebPlatform::PumpEvents() {
    // Turning a phone or zooming may change the ratio without a resize event; reading sizes is cheap.
    RefreshSize();
    if (sink_) {
        // The sink must not call Queue: growing the vector during this loop would invalidate its
        // iterators.
        for (const PointerEvent& e : queued_) sink_(e);
    }
    // Emptied even without a sink, or old events would pile up and reach a sink set later.
    queued_.clear();
    return true;
}

bool WebPlatform::AcquireGraphics() {
    if (!context_ || contextLost_) return false;
    // Another context may have become current since the last call; the switch is made only then.
    if (emscripten_webgl_get_current_context() != static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_))
        emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
    return true;
}

}  // namespace engine
