#pragma once
#include <string>
#include <utility>

namespace engine {

/// Argument handed to a method called by name; methods take nothing, an int, a float or a string.
struct CallArg {
    enum class Kind { None, Int, Float, String } kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string s;
    CallArg() = default;
    explicit CallArg(int v) : kind(Kind::Int), i(v), f(static_cast<float>(v)) {}
    explicit CallArg(float v) : kind(Kind::Float), i(static_cast<int>(v)), f(v) {}
    explicit CallArg(std::string v) : kind(Kind::String), s(std::move(v)) {}
};

}  // namespace engine
