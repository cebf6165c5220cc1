#pragma once
#include <string>

/// The text saved beside counter `n` by the crash test's child: it grows with n, so saves vary in size
/// and a torn write would show as a mismatch.
inline std::string CrashPayload(int n) {
    std::string text = "v" + std::to_string(n) + ":";
    text.append(static_cast<std::size_t>(n % 4000) * 3, static_cast<char>('a' + n % 26));
    return text;
}
