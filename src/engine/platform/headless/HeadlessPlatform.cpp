/*
 * Gives a windowless run a GL ES 3 context through EGL, created on the first AcquireGraphics call
 * rather than in the constructor. That call builds everything in a local Egl, whose destructor
 * undoes a partial setup, and moves it into egl_ once the context is current. After that,
 * AcquireGraphics just makes the context current again when another has taken its place. A failed
 * attempt leaves its reason in error_ and is not repeated.
 */
#include "engine/platform/headless/HeadlessPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "engine/core/Log.h"

namespace engine {

struct HeadlessPlatform::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;

    // Copes with a half-built state: without a display there is nothing to undo. The context is
    // unbound first because EGL postpones destroying one that is still current.
    ~Egl() {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
#ifndef TIMBERHOLD_ASAN
        // Mesa keeps driver state that LeakSanitizer reports after eglTerminate; only terminate without it.
        eglTerminate(display);
#endif
        eglReleaseThread();
    }
};

namespace {

// Matches whole words in a space-separated list, since one extension name can begin another.
// Looking for EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image" rejects the first hit, which is
// followed by an underscore, and accepts the second.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

// Reading the EGL error also resets it, so call this once, straight after the failing call.
std::string EglError(const char* what) { return fmt::format("{} failed (EGL error 0x{:x})", what, eglGetError()); }

}  // namespace

HeadlessPlatform::HeadlessPlatform(int width, int height) : width_(width), height_(height) {}

HeadlessPlatform::~HeadlessPlatform() = default;

bool HeadlessPlatform::AcquireGraphics() {
    if (egl_) {
        if (eglGetCurrentContext() != egl_->context)
            eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context);
        return true;
    }
    if (failed_) return false;
    failed_ = true;  // until proven otherwise; a failure is reported once

    auto egl = std::make_unique<Egl>();
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error_ = "headless graphics: EGL_MESA_platform_surfaceless is not available (is Mesa's libegl installed?)";
        Log::Debug("{}", error_);
        return false;
    }
    egl->display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (egl->display == EGL_NO_DISPLAY || !eglInitialize(egl->display, &major, &minor)) {
        error_ = "headless graphics: " + EglError("eglInitialize");
        // Makes the Egl destructor return early, so a display that never initialized is not
        // terminated.
        egl->display = EGL_NO_DISPLAY;
        Log::Debug("{}", error_);
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error_ = "headless graphics: " + EglError("eglBindAPI");
        Log::Debug("{}", error_);
        return false;
    }
    // EGL asks for window-capable configs by default; EGL_DONT_CARE lifts that, as no surface is
    // ever made here.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(egl->display, configAttribs, &config, 1, &count);
    const char* displayExtensions = eglQueryString(egl->display, EGL_EXTENSIONS);
    // With no matching config, a context can still be created without one if the display supports
    // that.
    if (count < 1) {
        if (!HasExtension(displayExtensions, "EGL_KHR_no_config_context")) {
            error_ = "headless graphics: no EGL config for GL ES 3";
            Log::Debug("{}", error_);
            return false;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    egl->context = eglCreateContext(egl->display, config, EGL_NO_CONTEXT, contextAttribs);
    if (egl->context == EGL_NO_CONTEXT) {
        error_ = "headless graphics: " + EglError("eglCreateContext (GL ES 3.0)");
        Log::Debug("{}", error_);
        return false;
    }
    if (!eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context)) {
        error_ = "headless graphics: " + EglError("eglMakeCurrent without a surface");
        Log::Debug("{}", error_);
        return false;
    }
    Log::Debug("headless graphics: EGL {}.{} surfaceless context", major, minor);
    // From here hasGraphics() is true, and later calls take the short path at the top.
    egl_ = std::move(egl);
    failed_ = false;
    return true;
}

}  // namespace engine
