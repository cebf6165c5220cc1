/*
 * Turns UTF-8 text into textured quads, rasterising a character once per pixel size and keeping
 * its bitmap in a shared atlas. Measure and Build both decode into scratch_, split it with
 * LayoutLines and work in whole-pixel font sizes before dividing back to local units. GetGlyph
 * fills the cache on demand; when the atlas has no room it sets overflowed_, and the next
 * BeginFrame starts the glyph space over, so BeginFrame belongs before a frame's text is built.
 * The atlas generation tells the cache that its regions are gone.
 */
#include "engine/ui/UiFont.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/platform/Files.h"

namespace engine {

struct UiFont::Info {
    stbtt_fontinfo font;
};

// Both are defined here because destroying a unique_ptr<Info> needs the complete type, which the
// header only declares.
UiFont::UiFont() = default;
UiFont::~UiFont() = default;

// The old font is dropped first, so after a failed load loaded() is false, Measure returns zero
// and Build adds nothing.
Result<void> UiFont::Load(const std::string& path) {
    info_.reset();
    glyphs_.clear();
    std::string bytes;
    if (!Files::ReadAll(path, bytes)) return LoadError{.file = path, .message = "cannot open the font file"};
    // stbtt_fontinfo keeps a pointer into this buffer instead of a copy, so data_ must not change
    // while info_ is alive.
    data_.assign(bytes.begin(), bytes.end());
    auto info = std::make_unique<Info>();
    int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->font, data_.data(), offset)) {
        return LoadError{.file = path, .message = "not a TrueType font"};
    }
    // These metrics are in font units, and emScale_ turns them into pixels. With 2048 units per
    // em, an ascent of 1900 at 16 pixels is 1900 / 2048 * 16 = 14.84.
    stbtt_GetFontVMetrics(&info->font, &ascent_, &descent_, &lineGap_);
    emScale_ = stbtt_ScaleForMappingEmToPixels(&info->font, 1.0f);
    info_ = std::move(info);
    return {};
}

// The cache is emptied because characters the main font lacks may already be cached with its
// missing-glyph shape. Line metrics stay those of the main font.
Result<void> UiFont::LoadFallback(const std::string& path) {
    fallback_.reset();
    glyphs_.clear();
    std::string bytes;
    if (!Files::ReadAll(path, bytes)) return LoadError{.file = path, .message = "cannot open the font file"};
    fallbackData_.assign(bytes.begin(), bytes.end());
    auto info = std::make_unique<Info>();
    int offset = stbtt_GetFontOffsetForIndex(fallbackData_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->font, fallbackData_.data(), offset)) {
        return LoadError{.file = path, .message = "not a TrueType font"};
    }
    // The two fonts may have different units per em, so each needs its own scale to reach the same
    // em size.
    fallbackEmScale_ = stbtt_ScaleForMappingEmToPixels(&info->font, 1.0f);
    fallback_ = std::move(info);
    return {};
}

// Glyph index 0 is the font's missing-glyph shape, so only a nonzero index means the character
// exists.
bool UiFont::HasGlyph(uint32_t cp) const {
    const int c = static_cast<int>(cp);
    return (info_ && stbtt_FindGlyphIndex(&info_->font, c) != 0) ||
           (fallback_ && stbtt_FindGlyphIndex(&fallback_->font, c) != 0);
}

// A prev of 0 marks the start of a line, where there is nothing to kern against.
float UiFont::Kern(uint32_t prev, uint32_t cp, int px) const {
    // Pairs across the two fonts have no kerning.
    if (!info_ || !prev) return 0;
    const int a = static_cast<int>(prev), b = static_cast<int>(cp);
    if (fallback_ && (stbtt_FindGlyphIndex(&info_->font, a) == 0 || stbtt_FindGlyphIndex(&info_->font, b) == 0)) return 0;
    return stbtt_GetCodepointKernAdvance(&info_->font, a, b) * emScale_ * px;
}

float UiFont::Ascent(float px) const { return ascent_ * emScale_ * px; }
float UiFont::Descent(float px) const { return descent_ * emScale_ * px; }
// descent_ is negative, so subtracting it adds the part below the baseline.
float UiFont::LineHeight(float px) const { return (ascent_ - descent_ + lineGap_) * emScale_ * px; }

// Clearing waits until here because quads already built in a frame point into the atlas.
// ClearGlyphs changes the generation, so the second test then empties the cache as well.
void UiFont::BeginFrame(UiAtlas& atlas) {
    if (overflowed_) {
        atlas.ClearGlyphs();
        overflowed_ = false;
    }
    if (atlasGeneration_ != atlas.glyphGeneration()) {
        glyphs_.clear();
        atlasGeneration_ = atlas.glyphGeneration();
    }
}

// The reference lasts until the cache is cleared, or, for a glyph that found no room, until the
// next such glyph overwrites it. Use it before asking for another.
const UiFont::Glyph& UiFont::GetGlyph(uint32_t cp, int px, UiAtlas& atlas) {
    if (atlasGeneration_ != atlas.glyphGeneration()) {
        glyphs_.clear();
        atlasGeneration_ = atlas.glyphGeneration();
    }
    // The code point sits above the 16 bits of the size: 65 at 16 pixels gives 65 * 65536 + 16 =
    // 4259856. PixelSize stops at 512, so its sizes fit.
    uint64_t key = (static_cast<uint64_t>(cp) << 16) | static_cast<uint64_t>(px & 0xffff);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (info_) {
        const stbtt_fontinfo* face = &info_->font;
        float scale = emScale_ * px;
        // The fallback is used only if it really has the character; when neither font does, the
        // main one draws its missing-glyph shape.
        if (fallback_ && stbtt_FindGlyphIndex(face, static_cast<int>(cp)) == 0 &&
            stbtt_FindGlyphIndex(&fallback_->font, static_cast<int>(cp)) != 0) {
            face = &fallback_->font;
            scale = fallbackEmScale_ * px;
            g.fromFallback = true;
        }
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(face, static_cast<int>(cp), &advance, &lsb);
        g.advance = advance * scale;
        int x0, y0, x1, y1;
        // The box has y pointing down from the baseline. With y0 = -12 and y1 = 3 the bitmap is 15
        // rows high and top becomes 12.
        stbtt_GetCodepointBitmapBox(face, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        g.left = static_cast<float>(x0);
        g.top = static_cast<float>(-y0);
        // A space has an empty box; it is cached with its advance and no bitmap.
        if (w > 0 && h > 0) {
            if (atlas.AllocateGlyph(w, h, g.region)) {
                bitmap_.assign(static_cast<size_t>(w) * h, 0);
                stbtt_MakeCodepointBitmap(face, bitmap_.data(), w, h, w, scale, scale, static_cast<int>(cp));
                atlas.WriteCoverage(g.region, bitmap_.data(), w);
                g.hasBitmap = true;
            } else {
                // Not cached: it is asked again once the glyph space has started over.
                overflowed_ = true;
                // The copy keeps its advance, so line widths stay right while the bitmap is
                // absent.
                static Glyph missing;
                missing = g;
                return missing;
            }
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// A bad byte yields one U+FFFD and decoding resumes at the very next byte, so valid characters
// after a damaged sequence survive.
void UiFont::DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        uint32_t cp = c;
        if (c >= 0x80) {
            // The lead byte's high bits give the number of bytes that follow. E2 82 AC has extra =
            // 2 and starts with cp = 2, then becomes 0x82 and finally 0x20AC.
            if ((c >> 5) == 6) {
                extra = 1;
                cp = c & 0x1Fu;
            } else if ((c >> 4) == 14) {
                extra = 2;
                cp = c & 0x0Fu;
            } else if ((c >> 3) == 30) {
                extra = 3;
                cp = c & 0x07u;
            } else {
                extra = -1;
            }
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
}

// Rounding limits how many sizes get rasterised: 14 units at 1.3 pixels each is 18.2, so 18.
int UiFont::PixelSize(const UiTextStyle& style) const {
    float px = std::round(style.fontSize * style.pixelsPerUnit);
    return static_cast<int>(std::min(std::max(px, 1.0f), 512.0f));
}

// The loop runs one step past the end so the last line closes like the others. Empty text
// therefore gives one empty line, and lines_.size() - 1 in the callers cannot wrap. "ab\nc" gives
// first 0, count 2 and first 3, count 1.
void UiFont::LayoutLines(const std::vector<uint32_t>& cps, int px, UiAtlas& atlas, std::vector<Line>& lines) {
    lines.clear();
    Line line;
    uint32_t prev = 0;
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i == cps.size() || cps[i] == '\n') {
            line.count = i - line.first;
            lines.push_back(line);
            line = Line{};
            line.first = i + 1;
            prev = 0;
            continue;
        }
        // Build moves its pen by the same kerning and advances, so this width is what alignment
        // needs.
        line.width += Kern(prev, cps[i], px);
        line.width += GetGlyph(cps[i], px, atlas).advance;
        prev = cps[i];
    }
}

Vec2 UiFont::Measure(std::string_view utf8, const UiTextStyle& style, UiAtlas& atlas) {
    if (!info_ || style.fontSize <= 0) return {0, 0};
    int px = PixelSize(style);
    DecodeUtf8(utf8, scratch_);
    LayoutLines(scratch_, px, atlas, lines_);
    float width = 0;
    for (const Line& l : lines_) width = std::max(width, l.width);
    float height = (lines_.size() - 1) * LineHeight(static_cast<float>(px)) * style.lineSpacing + Ascent(px) - Descent(px);
    // k is raster pixels per local unit: at 18 pixels for a font size of 14, a 90-pixel line
    // measures 70 units.
    float k = px / style.fontSize;
    return {width / k, height / k};
}

void UiFont::Build(UiMesh& out, std::string_view utf8, const UiRect& rect, const UiTextStyle& style, UiAtlas& atlas) {
    if (!info_ || style.fontSize <= 0 || utf8.empty()) return;
    int px = PixelSize(style);
    // Layout runs in pixels of the rasterised size; k converts back to local units, so the text is
    // exactly fontSize units tall whatever rounding the pixel size took.
    float k = px / style.fontSize;
    DecodeUtf8(utf8, scratch_);
    LayoutLines(scratch_, px, atlas, lines_);

    float ascent = Ascent(static_cast<float>(px)), descent = Descent(static_cast<float>(px));
    float lineStep = LineHeight(static_cast<float>(px)) * style.lineSpacing;
    float blockHeight = (lines_.size() - 1) * lineStep + ascent - descent;
    // The alignment number splits into three columns and three rows: 5 gives column 2, right, and
    // row 1, middle.
    int a = static_cast<int>(style.alignment);
    int column = a % 3, row = a / 3;
    float left = rect.xMin() * k, right = rect.xMax() * k, bottom = rect.yMin() * k, top = rect.yMax() * k;
    // y points up. For the middle row with top 100, bottom 40 and a block of 20, blockTop is 80,
    // leaving 20 on both sides.
    float blockTop = row == 0 ? top : row == 1 ? (top + bottom + blockHeight) * 0.5f : bottom + blockHeight;
    float baseline = std::round(blockTop - ascent);

    size_t firstVertex = out.vertices.size();
    size_t firstIndex = out.indices.size();
    for (const Line& line : lines_) {
        float pen = column == 0 ? left : column == 1 ? (left + right - line.width) * 0.5f : right - line.width;
        pen = std::round(pen);
        uint32_t prev = 0;
        for (size_t i = line.first; i < line.first + line.count; ++i) {
            uint32_t cp = scratch_[i];
            pen += Kern(prev, cp, px);
            const Glyph& g = GetGlyph(cp, px, atlas);
            if (g.hasBitmap) {
                // Only the quad is rounded; the pen keeps its fraction, so rounding errors do not
                // add up along the line.
                float x0 = std::round(pen + g.left), y1 = baseline + g.top;
                Vec2 mn{x0 / k, (y1 - g.region.height) / k}, mx{(x0 + g.region.width) / k, y1 / k};
                // v grows downwards in the atlas while y grows upwards here, so the bottom edge
                // takes uvMax.y.
                out.AddQuad(mn, mx, {g.region.uvMin.x, g.region.uvMax.y}, {g.region.uvMax.x, g.region.uvMin.y}, style.rgba);
            }
            pen += g.advance;
            prev = cp;
        }
        baseline -= std::round(lineStep);
    }
    if (style.outlineWidth <= 0) return;
    // The outline is the glyphs drawn eight times around, under the text: copy the quads first.
    std::vector<UiMeshVertex>& text = outlineVertices_;
    std::vector<uint32_t>& textIdx = outlineIndices_;
    text.assign(out.vertices.begin() + static_cast<std::ptrdiff_t>(firstVertex), out.vertices.end());
    textIdx.assign(out.indices.begin() + static_cast<std::ptrdiff_t>(firstIndex), out.indices.end());
    out.vertices.resize(firstVertex);
    out.indices.resize(firstIndex);
    // Diagonal offsets get the same length as straight ones: for d = 2, e is about 1.414.
    const float d = style.outlineWidth, e = d * 0.7071f;
    const Vec2 offsets[8] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}, {e, e}, {-e, e}, {e, -e}, {-e, -e}};
    for (const Vec2& o : offsets) {
        uint32_t base = static_cast<uint32_t>(out.vertices.size());
        for (const UiMeshVertex& v : text) out.vertices.push_back({v.position + o, v.uv, style.outlineRgba});
        // The copied indices count from the start of the whole mesh, so firstVertex is taken off
        // first: index 10 with firstVertex 8 and base 24 becomes 26.
        for (uint32_t idx : textIdx) out.indices.push_back(base + idx - static_cast<uint32_t>(firstVertex));
    }
    // The text goes back last so that it covers the outline copies.
    uint32_t base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), text.begin(), text.end());
    for (uint32_t idx : textIdx) out.indices.push_back(base + idx - static_cast<uint32_t>(firstVertex));
}

}  // namespace engine
