#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

/// A move-only std::function that keeps callables of up to `Capacity` bytes in place, so a lambda
/// holding a few handles and vectors costs no heap allocation (std::function's own room is two
/// pointers). Larger callables still work, from the heap.
template <typename Signature, std::size_t Capacity = 64>
class InlineFunction;

namespace inline_function_detail {
template <typename T>
struct IsStdFunction : std::false_type {};
template <typename S>
struct IsStdFunction<std::function<S>> : std::true_type {};
template <typename T>
struct IsInlineFunction : std::false_type {};
template <typename S, std::size_t N>
struct IsInlineFunction<InlineFunction<S, N>> : std::true_type {};
}  // namespace inline_function_detail

template <typename R, typename... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    static constexpr std::size_t kCapacity = Capacity;

    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <typename F, typename D = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f) {
        // An empty function or a null pointer stays empty, as it would in a std::function.
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> ||
                      inline_function_detail::IsStdFunction<D>::value ||
                      inline_function_detail::IsInlineFunction<D>::value) {
            if (!f) return;
        }
        if constexpr (kFitsInPlace<D>) {
            ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
            ops_ = &InPlace<D>::kOps;
        } else {
            ::new (static_cast<void*>(buffer_)) D*(new D(std::forward<F>(f)));
            ops_ = &OnHeap<D>::kOps;
        }
    }

    InlineFunction(InlineFunction&& other) noexcept { Take(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    /// Calling an empty function throws std::bad_function_call, as std::function does.
    R operator()(Args... args) const {
        if (!ops_) throw std::bad_function_call();
        return ops_->call(buffer_, std::forward<Args>(args)...);
    }

    /// Whether a callable of type F is kept in place (tests and the callers that size their captures).
    template <typename F>
    static constexpr bool FitsInPlace() {
        return kFitsInPlace<std::decay_t<F>>;
    }

private:
    struct Ops {
        R (*call)(void* storage, Args&&... args);
        /// Moves the callable from `from` into the empty `to` and leaves `from` empty.
        void (*move)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template <typename D>
    static constexpr bool kFitsInPlace = sizeof(D) <= Capacity && alignof(D) <= alignof(std::max_align_t) &&
                                         std::is_nothrow_move_constructible_v<D>;

    template <typename D>
    struct InPlace {
        static R Call(void* s, Args&&... args) { return std::invoke(*static_cast<D*>(s), std::forward<Args>(args)...); }
        static void Move(void* from, void* to) noexcept {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        }
        static void Destroy(void* s) noexcept { static_cast<D*>(s)->~D(); }
        static constexpr Ops kOps{&Call, &Move, &Destroy};
    };

    template <typename D>
    struct OnHeap {
        static D*& Held(void* s) { return *static_cast<D**>(s); }
        static R Call(void* s, Args&&... args) { return std::invoke(*Held(s), std::forward<Args>(args)...); }
        static void Move(void* from, void* to) noexcept { ::new (to) D*(Held(from)); }
        static void Destroy(void* s) noexcept { delete Held(s); }
        static constexpr Ops kOps{&Call, &Move, &Destroy};
    };

    void Take(InlineFunction& other) noexcept {
        if (!other.ops_) return;
        other.ops_->move(other.buffer_, buffer_);
        ops_ = other.ops_;
        other.ops_ = nullptr;
    }
    void Reset() noexcept {
        if (!ops_) return;
        const Ops* ops = ops_;
        ops_ = nullptr;
        ops->destroy(buffer_);
    }

    alignas(std::max_align_t) mutable unsigned char buffer_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace engine
