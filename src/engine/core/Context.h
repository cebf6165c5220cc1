#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace engine {

class MainLoop;
class Object;

/// Frame timing of the running loop; read through `Time`.
struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    double time = 0;
    double unscaledTime = 0;
    int64_t frameCount = 0;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
};

namespace detail {
/// A growable array of plain values that can be constant-initialised (the browser build's standard
/// library has no constexpr vector), so the context can be.
template <typename T>
class FlatArray {
public:
    constexpr FlatArray() = default;
    FlatArray(const FlatArray&) = delete;
    FlatArray& operator=(const FlatArray&) = delete;
    ~FlatArray() { std::free(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    void pop_back() { --size_; }
    void push_back(const T& value) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = value;
    }
    void resize(std::size_t n, const T& value = T{}) {
        if (n > capacity_) Grow(n);
        for (std::size_t i = size_; i < n; ++i) data_[i] = value;
        size_ = n;
    }

private:
    void Grow(std::size_t atLeast) {
        std::size_t capacity = capacity_ ? capacity_ * 2 : 64;
        while (capacity < atLeast) capacity *= 2;
        T* grown = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
        if (!grown) std::abort();
        data_ = grown;
        capacity_ = capacity;
    }
    static_assert(std::is_trivially_copyable_v<T>);
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
}  // namespace detail

/// The slots behind `Ref`: one per live object. Slot 0 is never handed out, so a default Ref never
/// resolves; a slot's generation grows each time its object goes.
struct HandleTable {
    struct Entry {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    detail::FlatArray<Entry> entries;
    detail::FlatArray<uint32_t> free;
};

/// Everything the engine and the game keep between frames: timing, the running loop, object handles,
/// the physics edit count, and parts that modules hang off it by type (resources, stored settings,
/// input, the game's pools and item store, haptics). One per process, and never destroyed, so a flush at
/// exit or a late destructor still finds it whatever the order of static teardown.
///
/// Parts are made on first use and keep their address for the process, so a static reference to one
/// stays valid across Reset().
class Context {
public:
    constexpr Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    static Context& Get();

    TimeState time;
    HandleTable handles;
    MainLoop* loop = nullptr;
    /// Collider shape edits made through methods; queries compare it to know when to look again.
    uint64_t shapeEdits = 0;

    /// The part of type T (default-constructed on first use).
    template <typename T>
    T& Part() {
        static const std::size_t id = NextPartId();
        if (id >= parts_.size()) parts_.resize(id + 1, nullptr);
        // Owned by the context, which is never destroyed.
        if (!parts_[id]) parts_[id] = new Holder<T>();
        return static_cast<Holder<T>*>(parts_[id])->value;
    }

    /// A fresh start between tests: timing and every part back to their first state (each part
    /// assigned a default-constructed value). The running loop is left alone, and handle generations and
    /// the edit count only grow, so a Ref or a sync stamp that outlived a test cannot match the next
    /// test's objects.
    void Reset();

private:
    struct PartBase {
        virtual ~PartBase() = default;
        virtual void Reset() = 0;
    };
    template <typename T>
    struct Holder final : PartBase {
        T value{};
        void Reset() override { value = T{}; }
    };
    static std::size_t NextPartId();

    detail::FlatArray<PartBase*> parts_;
};

namespace detail {
// Constant-initialised storage, so the Time forwarders bind to it at compile time and code that runs
// before main may use it; the empty destructor keeps it alive through static teardown.
union ContextStorage {
    Context context;
    constexpr ContextStorage() : context() {}
    ~ContextStorage() {}
};
extern constinit ContextStorage g_context;
}  // namespace detail

inline Context& Context::Get() { return detail::g_context.context; }

}  // namespace engine
