#pragma once
#include <unistd.h>

#include <random>
#include <string>

namespace test_support {

/// A name part no other test process running at the same time shares. The process id alone is not
/// enough: under node (the wasm build) every process is number 42.
inline const std::string& ProcessTag() {
    static const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}());
    return tag;
}

}  // namespace test_support
