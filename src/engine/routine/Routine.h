#pragma once
// Timed routines: C++20 coroutines owned by a component.
#include "engine/routine/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, UnscaledSeconds, EndOfFrame, Condition, Routine };

class Routine;

namespace detail {
struct RoutinePromise;
}

/// Identifies a started routine; stays valid (and harmless) after the routine ended. The slot finds the
/// scheduler's entry at once; the id, never reused, tells whether the entry still holds this routine.
struct RoutineHandle {
    uint64_t id = 0;
    uint32_t slot = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
struct RoutinePromise {
    WaitKind wait = WaitKind::None;
    double waitStart = 0;
    float waitSeconds = 0;
    std::function<bool()> condition;
    RoutineHandle waitingOn;  // a child routine
    RoutineHandle self;

    Routine get_return_object();
    // Frames come from per-size free lists: routines start and end all the time (drops, effects),
    // and a steady frame should not reach the heap for them.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
};
}  // namespace detail

/// The return type of a timed routine: `Routine Blink() { co_await WaitSeconds(0.5f); ... }`.
class Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    /// Gives the coroutine frame to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine inside another one runs it as a child and waits for its end.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<detail::RoutinePromise> parent);
    void await_resume() const noexcept {}

private:
    Handle handle_{};
};

inline Routine detail::RoutinePromise::get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}

// Every awaitable has a user-declared constructor: g++ 12 mishandles aggregate temporaries in co_await.

/// Resumes at the next frame.
struct WaitNextFrame {
    WaitNextFrame() {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const noexcept {
        h.promise().wait = WaitKind::NextFrame;
    }
    void await_resume() const noexcept {}
};

/// Resumes at the first frame at which this much scaled time has elapsed.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const noexcept;
    void await_resume() const noexcept {}
};

/// Like WaitSeconds but in unscaled (wall) time, unaffected by the time scale.
struct WaitUnscaledSeconds {
    explicit WaitUnscaledSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const noexcept;
    void await_resume() const noexcept {}
};

/// Resumes after the frame has been drawn.
struct WaitEndOfFrame {
    WaitEndOfFrame() {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const noexcept {
        h.promise().wait = WaitKind::EndOfFrame;
    }
    void await_resume() const noexcept {}
};

/// Resumes at the first frame (from the next one on) at which the condition holds.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) noexcept {
        h.promise().wait = WaitKind::Condition;
        h.promise().condition = std::move(condition);
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
