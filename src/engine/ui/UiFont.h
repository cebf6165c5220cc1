#pragma once
// TrueType text for the UI: glyphs rasterised at the pixel size they appear at, cached in the atlas.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Result.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiTypes.h"

namespace engine {

struct UiTextStyle {
    float fontSize = 14;       ///< em size in local units
    float pixelsPerUnit = 1;   ///< screen pixels per local unit where the text is drawn
    TextAnchor alignment = TextAnchor::UpperLeft;
    uint32_t rgba = 0xffffffffu;
    float outlineWidth = 0;    ///< local units; 0 draws no outline
    uint32_t outlineRgba = 0xff000000u;
    float lineSpacing = 1;
};

class UiFont {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    UiFont();
    ~UiFont();
    UiFont(const UiFont&) = delete;
    UiFont& operator=(const UiFont&) = delete;

    /// Reads a .ttf file; the error names the file when it cannot be used.
    Result<void> Load(const std::string& path);
    bool loaded() const { return info_ != nullptr; }
    /// A second font for the characters the main one lacks, chosen glyph by glyph.
    Result<void> LoadFallback(const std::string& path);
    bool HasGlyph(uint32_t codepoint) const;

    struct Glyph {
        bool hasBitmap = false;
        bool fromFallback = false;
        UiAtlasRegion region;
        float left = 0, top = 0;  ///< bitmap's top-left from the pen on the baseline, pixels, y up
        float advance = 0;        ///< pixels
    };
    /// The glyph at a whole pixel size, rasterised into the atlas on first use. When the atlas is
    /// full the glyph has no bitmap this frame and the glyph space starts over at the next BeginFrame.
    const Glyph& GetGlyph(uint32_t codepoint, int pixelSize, UiAtlas& atlas);
    /// Starts over the glyph space when the previous frame ran out of it.
    void BeginFrame(UiAtlas& atlas);

    float Ascent(float pixelSize) const;
    float Descent(float pixelSize) const;  ///< negative: below the baseline
    float LineHeight(float pixelSize) const;

    /// Width of the widest line and height of all lines, in local units.
    Vec2 Measure(std::string_view utf8, const UiTextStyle& style, UiAtlas& atlas);
    /// Glyph quads of `utf8` ('\n' breaks lines) aligned in `rect` (local units).
    void Build(UiMesh& out, std::string_view utf8, const UiRect& rect, const UiTextStyle& style, UiAtlas& atlas);

    /// Decodes UTF-8; malformed bytes read as U+FFFD.
    static void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out);

private:
    struct Line {
        size_t first = 0, count = 0;
        float width = 0;
    };
    int PixelSize(const UiTextStyle& style) const;
    void LayoutLines(const std::vector<uint32_t>& cps, int px, UiAtlas& atlas, std::vector<Line>& lines);

    float Kern(uint32_t prev, uint32_t cp, int px) const;

    std::vector<unsigned char> data_;
    struct Info;
    std::unique_ptr<Info> info_;
    std::vector<unsigned char> fallbackData_;
    std::unique_ptr<Info> fallback_;
    float fallbackEmScale_ = 0;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
    float emScale_ = 0;  // scale for an em of 1 pixel
    std::unordered_map<uint64_t, Glyph> glyphs_;
    int atlasGeneration_ = 0;
    bool overflowed_ = false;
    std::vector<uint32_t> scratch_;
    std::vector<Line> lines_;
    std::vector<unsigned char> bitmap_;
    // An outlined text's own quads, copied before the outline goes under them.
    std::vector<UiMeshVertex> outlineVertices_;
    std::vector<uint32_t> outlineIndices_;
};

}  // namespace engine
