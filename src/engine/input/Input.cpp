/*
 * Queues raw touch and mouse events and turns them, once per frame, into the state that the
 * getters return. The Inject calls append to `pending`; BeginFrame, reached through
 * InputSystem::PollInput, drops last frame's presses and releases, applies the queue in order and
 * rebuilds the touch list. An event that would hide an earlier one of the same frame is carried to
 * the next. All of it lives in one InputState held by the current Context, and creating or
 * destroying an InputSystem resets it.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/input/InputSystem.h"

namespace engine {

namespace {

// `kind` decides which members count: `id` is a finger for Touch, a button for MouseButton and
// unused for MouseMove. With `hasPosition` false the event leaves the mouse where it is.
struct PendingEvent {
    enum class Kind { Touch, MouseMove, MouseButton } kind;
    int id = 0;  // finger id or mouse button
    TouchPhase phase = TouchPhase::Began;
    bool down = false;
    bool hasPosition = true;
    Vec2 position{0, 0};
};

// `previous` is where the finger was when the frame began, the base for deltaPosition. The two
// flags mark what this frame has already shown and make later events of the finger wait.
struct LiveTouch {
    Touch touch;
    Vec2 previous{0, 0};
    bool beganThisFrame = false;
    bool endedThisFrame = false;
};

struct MouseButtonState {
    bool held = false;
    bool down = false;  // pressed this frame
    bool up = false;    // released this frame
};

struct InputState {
    std::vector<PendingEvent> pending;
    // Scratch list for BeginFrame: it collects the events that must wait, then changes places with
    // `pending`.
    std::vector<PendingEvent> carried;
    std::vector<LiveTouch> live;
    std::vector<Touch> touches;  // this frame's view of `live`
    Vec2 mouse{0, 0};
    MouseButtonState buttons[Input::kMouseButtons];
};

InputState& State() { return Context::Get().Part<InputState>(); }

void EnsureSystem() {
    // Created outside frames only: adding a system while the loop walks its systems is not safe.
    if (MainLoop::HasCurrent() && !MainLoop::Current().InFrame()) MainLoop::Current().GetSystem<InputSystem>();
}

// The pointer holds only until `live` gains or loses an element.
LiveTouch* FindLive(int fingerId) {
    for (LiveTouch& t : State().live)
        if (t.touch.fingerId == fingerId) return &t;
    return nullptr;
}

// Applies one finger event; returns false when it belongs to the next frame (the finger already went
// down or up in this one, and applying it would hide that from the game).
bool ApplyTouch(const PendingEvent& e) {
    LiveTouch* t = FindLive(e.id);
    switch (e.phase) {
        case TouchPhase::Began:
            // A Began for a finger already down since an earlier frame passes this test and
            // restarts its touch in place.
            if (t && (t->beganThisFrame || t->endedThisFrame)) return false;
            if (!t) {
                State().live.push_back({});
                // Taken after push_back, which may have moved the elements.
                t = &State().live.back();
            }
            t->touch = Touch{e.id, e.position, {0, 0}, TouchPhase::Began};
            t->previous = e.position;
            t->beganThisFrame = true;
            return true;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!t) return true;  // a finger we never saw go down
            if (t->endedThisFrame) return false;
            // Several moves in one frame merge and the last position wins. In the frame the finger
            // went down the position follows too, but the phase stays Began.
            t->touch.position = e.position;
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // An end for a finger that is not down, or has already ended this frame, is used up
            // without effect.
            if (!t || t->endedThisFrame) return true;
            if (t->beganThisFrame) return false;
            t->touch.position = e.position;
            t->touch.phase = e.phase;
            t->endedThisFrame = true;
            return true;
    }
    return true;
}

// Returns false, like ApplyTouch, when the event must wait for the next frame. A press of a held
// button or a release of a free one changes no button state but still moves the mouse.
bool ApplyMouseButton(const PendingEvent& e) {
    if (e.id < 0 || e.id >= Input::kMouseButtons) return true;
    MouseButtonState& b = State().buttons[e.id];
    if (e.down) {
        // A second press after a release in the same frame waits, otherwise `up` and `down` would
        // both be set.
        if (b.down || b.up) return false;
        if (!b.held) b.held = b.down = true;
    } else {
        if (b.down) return false;
        if (b.held) {
            b.held = false;
            b.up = true;
        }
    }
    // Placed after the early returns, so an event that has to wait does not move the mouse ahead
    // of its click.
    if (e.hasPosition) State().mouse = e.position;
    return true;
}

}  // namespace

int Input::touchCount() { return static_cast<int>(State().touches.size()); }

Touch Input::GetTouch(int index) {
    const auto& t = State().touches;
    // An index out of range gives a default Touch: finger 0 at the origin, phase Began.
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::touches() { return State().touches; }

Vec3 Input::mousePosition() { return {State().mouse.x, State().mouse.y, 0.0f}; }

bool Input::GetMouseButton(int button) {
    return button >= 0 && button < kMouseButtons && State().buttons[button].held;
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < kMouseButtons && State().buttons[button].down;
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < kMouseButtons && State().buttons[button].up;
}

void Input::InjectTouch(int fingerId, TouchPhase phase, Vec2 position) {
    // Must come before the push: creating the InputSystem calls Reset, which would wipe an event
    // already queued.
    EnsureSystem();
    PendingEvent e{PendingEvent::Kind::Touch};
    e.id = fingerId;
    e.phase = phase;
    e.position = position;
    State().pending.push_back(e);
}

void Input::InjectMouseMove(Vec2 position) {
    EnsureSystem();
    PendingEvent e{PendingEvent::Kind::MouseMove};
    e.position = position;
    State().pending.push_back(e);
}

void Input::InjectMouseButton(int button, bool down, Vec2 position) {
    EnsureSystem();
    PendingEvent e{PendingEvent::Kind::MouseButton};
    e.id = button;
    e.down = down;
    e.position = position;
    State().pending.push_back(e);
}

void Input::InjectMouseButton(int button, bool down) {
    EnsureSystem();
    PendingEvent e{PendingEvent::Kind::MouseButton};
    e.id = button;
    e.down = down;
    e.hasPosition = false;
    State().pending.push_back(e);
}

void Input::BeginFrame() {
    InputState& s = State();
    // An ended touch stays through the frame that reports it and goes here, before new events are
    // applied, so the same finger id can begin again.
    s.live.erase(std::remove_if(s.live.begin(), s.live.end(), [](const LiveTouch& t) { return t.endedThisFrame; }),
                 s.live.end());
    for (LiveTouch& t : s.live) {
        t.previous = t.touch.position;
        t.beganThisFrame = false;
    }
    for (MouseButtonState& b : s.buttons) b.down = b.up = false;

    // Events that cannot be shown this frame wait for the next one, and so does everything after them
    // from the same finger or the mouse, to keep their order.
    s.carried.clear();
    // Down, up, down from one finger in a single batch takes three frames: Began, then Ended, then
    // Began again. Other fingers and the mouse are not held back by it.
    std::vector<int> blockedFingers;
    bool mouseBlocked = false;
    for (const PendingEvent& e : s.pending) {
        if (e.kind == PendingEvent::Kind::Touch) {
            bool blocked = std::find(blockedFingers.begin(), blockedFingers.end(), e.id) != blockedFingers.end();
            if (blocked || !ApplyTouch(e)) {
                if (!blocked) blockedFingers.push_back(e.id);
                s.carried.push_back(e);
            }
        } else if (mouseBlocked) {
            s.carried.push_back(e);
        } else if (e.kind == PendingEvent::Kind::MouseMove) {
            s.mouse = e.position;
        } else if (!ApplyMouseButton(e)) {
            mouseBlocked = true;
            s.carried.push_back(e);
        }
    }
    // The waiting events become the head of the next queue, ahead of whatever is injected later.
    std::swap(s.pending, s.carried);

    s.touches.clear();
    for (LiveTouch& t : s.live) {
        // Began and ended touches keep the phase ApplyTouch gave them. For the others the
        // positions decide: from (10, 10) to (14, 10) reads Moved with a delta of (4, 0), while a
        // finger that moved and came back reads Stationary.
        if (!t.beganThisFrame && !t.endedThisFrame)
            t.touch.phase = t.touch.position != t.previous ? TouchPhase::Moved : TouchPhase::Stationary;
        t.touch.deltaPosition = t.beganThisFrame ? Vec2{0, 0} : t.touch.position - t.previous;
        s.touches.push_back(t.touch);
    }
}

void Input::Reset() {
    InputState& s = State();
    s.pending.clear();
    s.carried.clear();
    s.live.clear();
    s.touches.clear();
    s.mouse = {0, 0};
    for (MouseButtonState& b : s.buttons) b = {};
}

InputSystem::InputSystem(MainLoop&) { Input::Reset(); }
// Clears held buttons and live touches, so none outlast the loop's input system.
InputSystem::~InputSystem() { Input::Reset(); }
void InputSystem::PollInput() { Input::BeginFrame(); }

}  // namespace engine
