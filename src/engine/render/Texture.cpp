/*
 * Turns picture bytes into RGBA8 pixels stored bottom row first, and keeps loaded pictures in one
 * static map keyed by resource path. Load looks there first, then finds and reads the file and
 * hands its bytes to Decode. The field codec goes through Load, so fields naming the same path
 * share one Texture until ClearCache. Failures come back as LoadError and are not cached, so a
 * later Load tries again.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {

std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}

}  // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), rgba_(std::move(rgba)) {
    // Short input is padded with zeros and surplus bytes are dropped, so the getters can index by
    // width and height alone.
    rgba_.resize(static_cast<size_t>(width_) * height_ * 4, 0);
}

Color Texture::GetPixel(int x, int y) const {
    // Without pixels the upper bounds below would be -1, under the lower bound, which std::clamp
    // does not allow.
    if (width_ == 0 || height_ == 0) return Color::Clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // At width 4, x = 1, y = 2 starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::vector<Color> Texture::GetPixels() const {
    std::vector<Color> out(static_cast<size_t>(width_) * height_);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &rgba_[i * 4];
        out[i] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    return out;
}

Result<std::shared_ptr<Texture>> Texture::Decode(std::string_view bytes, const std::string& fileName) {
    int w = 0, h = 0, channels = 0;
    // The decoder takes its length as an int, so larger input counts as a failure. The final 4
    // requests RGBA whatever the file holds.
    unsigned char* data = bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())
                              ? nullptr
                              : stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                      static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        return LoadError{.file = fileName,
                         .message = std::string("not a readable picture (") + (why ? why : "unknown format") + ")"};
    }
    // Files store the top row first; the game counts rows from the bottom.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> rgba(row * h);
    // With h = 3, row 0 comes from file row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[row * y], data + row * (h - 1 - y), row);
    stbi_image_free(data);
    return std::make_shared<Texture>(w, h, std::move(rgba));
}

Result<std::shared_ptr<Texture>> Texture::Load(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::string file;
    // The first match wins: a .png hides a .jpg of the same path.
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        file = Resources::Find(path, ext);
        if (!file.empty()) break;
    }
    if (file.empty())
        return LoadError{.message = "no texture \"" + std::string(path) + "\" (.png or .jpg) under " +
                                    Resources::Root() + "/resources"};
    Result<std::string> bytes = Resources::ReadFile(file);
    if (!bytes) return std::move(bytes).TakeErrors();
    Result<std::shared_ptr<Texture>> t = Decode(*bytes, file);
    if (!t) return t;
    (*t)->name_ = std::string(path);
    cache.emplace(std::string(path), *t);
    return t;
}

// Drops only the map's references; textures held elsewhere stay alive.
void Texture::ClearCache() { Cache().clear(); }

Result<void> FieldCodec<std::shared_ptr<Texture>>::Read(std::shared_ptr<Texture>& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return detail::ReadError("a texture path", j);
    Result<std::shared_ptr<Texture>> t = Texture::Load(j.get<std::string>());
    if (!t) {
        // A failed load empties the field, while a value of the wrong type leaves it unchanged.
        v.reset();
        return LoadError{.message = t.error().Text()};
    }
    v = std::move(*t);
    return {};
}

}  // namespace engine
