#pragma once
// The one place coroutine support is included from. Some standard libraries (the browser build's
// among them) ship only the pre-standard header; its names are brought into std so the rest of the
// code spells them one way.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
