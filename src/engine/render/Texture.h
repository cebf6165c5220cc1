#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/JsonFwd.h"

namespace engine {

/// A picture whose pixels the game reads (masks, maps): assets/resources/<path>.png, or .jpg.
/// Pixel rows count from the bottom of the picture.
class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    /// Resource path it was loaded from ("" when built in code).
    const std::string& name() const { return name_; }

    /// The pixel at column x, row y (0 = bottom row); coordinates outside clamp to the edge.
    Color GetPixel(int x, int y) const;
    /// Every pixel row by row from the bottom row, left to right in each row.
    std::vector<Color> GetPixels() const;

    /// Decodes PNG or JPEG bytes; the error names `fileName` when they are no picture.
    static Result<std::shared_ptr<Texture>> Decode(std::string_view bytes, const std::string& fileName);
    /// The texture of a resource path ("Masks/Level1"), cached once loaded.
    static Result<std::shared_ptr<Texture>> Load(std::string_view path);
    static void ClearCache();

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;  // bottom row first
    std::string name_;
};

/// Texture fields load from a resource path ("Masks/Level1").
template <>
struct FieldCodec<std::shared_ptr<Texture>> {
    static const char* Name() { return "texture"; }
    static Result<void> Read(std::shared_ptr<Texture>& v, const Json& j, LoadContext&);
};

}  // namespace engine
