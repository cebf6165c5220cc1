// PNG pictures read back for golden-image comparisons (programs using this link stb).
#pragma once
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace test_support {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::filesystem::path& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.string().c_str(), &width, &height, &channels, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
};

/// Share of pixels whose largest channel difference exceeds the threshold, and the mean difference.
/// Pictures of different sizes differ entirely.
struct Difference {
    double farPixels = 1;
    double mean = 255;
};

inline Difference Compare(const Picture& a, const Picture& b, int threshold) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return d;
    size_t far = 0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int m = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = std::abs(static_cast<int>(a.rgb[i + c]) - static_cast<int>(b.rgb[i + c]));
            m = std::max(m, v);
            sum += v;
        }
        if (m > threshold) ++far;
    }
    d.farPixels = static_cast<double>(far) / static_cast<double>(a.rgb.size() / 3);
    d.mean = sum / static_cast<double>(a.rgb.size());
    return d;
}

}  // namespace test_support
