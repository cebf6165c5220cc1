#pragma once
// One CPU image holding every shape sprite and every glyph, so a whole canvas batches into few draws.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

/// A rectangle of the atlas: pixels and texture coordinates (v = 0 at the first row).
struct UiAtlasRegion {
    int x = 0, y = 0, width = 0, height = 0;
    Vec2 uvMin{0, 0};  ///< left, first row
    Vec2 uvMax{0, 0};  ///< right, last row
};

/// A shape drawn into the atlas. Sprites with borders keep their corners when stretched (sliced).
struct UiSprite {
    std::string name;
    UiAtlasRegion region;
    Vec4 border{0, 0, 0, 0};  ///< left, bottom, right, top in sprite pixels
    bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

class UiAtlas {
public:
    explicit UiAtlas(int size = 1024);

    const UiImage& image() const { return image_; }
    int size() const { return image_.width; }

    /// "rounded", "circle", "ring", "arrow", "coin"; "" and "plain" give a white block. Unknown
    /// names fall back to the white block.
    const UiSprite& Sprite(std::string_view name) const;
    const UiSprite& White() const { return sprites_.front(); }
    bool HasSprite(std::string_view name) const;

    /// Reserves a rectangle for glyphs; false when the atlas is full.
    bool AllocateGlyph(int width, int height, UiAtlasRegion& out);
    /// Writes an 8-bit coverage bitmap as white with that alpha into a region.
    void WriteCoverage(const UiAtlasRegion& r, const unsigned char* coverage, int stride);
    /// Forgets all glyph space (the shapes stay); callers must drop every glyph region they hold.
    void ClearGlyphs();
    /// Bumped by ClearGlyphs; glyph caches compare it to know their regions are gone.
    int glyphGeneration() const { return glyphGeneration_; }

private:
    struct DrawShapes {};
    UiAtlas(int size, DrawShapes);
    bool Allocate(int width, int height, UiAtlasRegion& out);
    void AddShape(const std::string& name, int w, int h, Vec4 border, bool coloured,
                  Vec4 (*shade)(float x, float y, float w, float h));
    UiImage image_;
    std::vector<UiSprite> sprites_;
    // Shelf packer state; glyphs start on a fresh shelf after the shapes.
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int glyphStartY_ = 0;
    int glyphGeneration_ = 0;
};

}  // namespace engine
