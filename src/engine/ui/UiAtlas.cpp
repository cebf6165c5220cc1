/*
 * Draws the built-in UI shapes into one RGBA image and packs glyph bitmaps below them. Both get
 * their space from Allocate, which fills shelves, rows running left to right. The shapes go in
 * first and stay; glyphs follow on later shelves and are dropped together by ClearGlyphs. Pixel
 * changes raise image_.version, and clearing also raises glyphGeneration_, so a holder of the
 * image or of glyph regions can tell that its copy is out of date.
 */
#include "engine/ui/UiAtlas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// Extra pixels per region in width and height, half on each side, so that filtering at an edge
// does not pick up a neighbour.
constexpr int kPadding = 2;

// Signed distance to a box with corners of radius r: negative inside, zero on the edge. For a 64
// by 64 box with r = 24, the middle of the left side has qx = 32 - 8 = 24 and qy = -8, giving 24 +
// 0 - 24 = 0. The box's sharp corner gives about 33.9 - 24 = 9.9, so it is cut off.
float RoundedBoxDistance(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(x - cx) - (hw - r);
    float qy = std::fabs(y - cy) - (hh - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Radius(float x, float y, float w, float h) {
    float dx = x - w * 0.5f, dy = y - h * 0.5f;
    return std::sqrt(dx * dx + dy * dy);
}

// Each shader gets a sample point in sprite pixels (y up from the bottom) and returns straight RGBA.
Vec4 ShadeWhite(float, float, float, float) { return {1, 1, 1, 1}; }
Vec4 ShadeRounded(float x, float y, float w, float h) {
    return {1, 1, 1, RoundedBoxDistance(x, y, w * 0.5f, h * 0.5f, w * 0.5f, h * 0.5f, 24.0f) <= 0 ? 1.0f : 0.0f};
}
Vec4 ShadeCircle(float x, float y, float w, float h) { return {1, 1, 1, Radius(x, y, w, h) <= w * 0.5f ? 1.0f : 0.0f}; }
Vec4 ShadeRing(float x, float y, float w, float h) {
    float r = Radius(x, y, w, h);
    return {1, 1, 1, r <= w * 0.5f && r >= w * 0.5f - 18.0f ? 1.0f : 0.0f};
}
float Cross(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }
Vec4 ShadeArrow(float x, float y, float w, float h) {
    // Points up: a head over a stem.
    Vec2 p{x, y}, tip{w * 0.5f, h - 2.0f}, left{4.0f, h * 0.46f}, right{w - 4.0f, h * 0.46f};
    // left, right and tip run counter-clockwise with y up, so a point inside the head is on the
    // left of all three edges, where Cross is positive.
    bool head = Cross(left, right, p) >= 0 && Cross(right, tip, p) >= 0 && Cross(tip, left, p) >= 0;
    // The stem reaches half the height, past the head's base at 0.46, so no gap opens between
    // them.
    bool stem = x >= w * 0.33f && x <= w * 0.67f && y >= 2.0f && y <= h * 0.5f;
    return {1, 1, 1, head || stem ? 1.0f : 0.0f};
}
Vec4 ShadeCoin(float x, float y, float w, float h) {
    float r = Radius(x, y, w, h), R = w * 0.5f;
    if (r > R) return {0, 0, 0, 0};
    if (r > R - 10.0f) return {0.80f, 0.53f, 0.06f, 1};
    if (r > R - 20.0f) return {1.00f, 0.80f, 0.16f, 1};
    if (r > R - 26.0f) return {0.88f, 0.62f, 0.10f, 1};
    // A highlight toward the upper left gives the face some depth.
    float hx = x - w * 0.40f, hy = y - h * 0.60f;
    float lift = std::max(0.0f, 1.0f - std::sqrt(hx * hx + hy * hy) / (R * 0.6f)) * 0.15f;
    return {1.0f, std::min(1.0f, 0.86f + lift), 0.32f + lift, 1};
}

}  // namespace

UiAtlas::UiAtlas(int size) {
    // Drawing the shapes smoothly takes a while; every atlas of a size starts as a copy of the first.
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<UiAtlas>> prototypes;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<UiAtlas>& proto = prototypes[size];
    // The tagged constructor takes no lock, so it can run here with the mutex held.
    if (!proto) proto.reset(new UiAtlas(size, DrawShapes{}));
    *this = *proto;
}

UiAtlas::UiAtlas(int size, DrawShapes) {
    image_.width = image_.height = size;
    image_.pixels.assign(static_cast<size_t>(size) * size * 4, 0);
    // Must be added first: Sprite returns the front entry for a name it does not know.
    AddShape("plain", 8, 8, {0, 0, 0, 0}, false, ShadeWhite);
    // Sampling the middle of the block only keeps filtering from reaching its transparent padding.
    UiSprite& white = sprites_.front();
    white.region.uvMin = white.region.uvMax =
        Vec2((white.region.x + 4.0f) / size, (white.region.y + 4.0f) / size);
    // The border of 24 equals the corner radius in ShadeRounded; change them together, or slicing
    // would no longer cut where the curve ends.
    AddShape("rounded", 64, 64, {24, 24, 24, 24}, false, ShadeRounded);
    AddShape("circle", 128, 128, {0, 0, 0, 0}, false, ShadeCircle);
    AddShape("ring", 128, 128, {0, 0, 0, 0}, false, ShadeRing);
    AddShape("arrow", 128, 128, {0, 0, 0, 0}, false, ShadeArrow);
    AddShape("coin", 128, 128, {0, 0, 0, 0}, true, ShadeCoin);
    // Glyphs start on their own shelf so clearing them leaves the shapes untouched.
    shelfY_ += shelfHeight_;
    shelfX_ = shelfHeight_ = 0;
    glyphStartY_ = shelfY_;
}

const UiSprite& UiAtlas::Sprite(std::string_view name) const {
    for (const UiSprite& s : sprites_)
        if (s.name == name) return s;
    return sprites_.front();
}

bool UiAtlas::HasSprite(std::string_view name) const {
    if (name.empty()) return true;
    for (const UiSprite& s : sprites_)
        if (s.name == name) return true;
    return false;
}

// A 64 by 64 request takes 66 by 66 of the shelf, and its region starts one pixel in. When the
// rest of the row is too narrow, a new shelf opens below the tallest entry of the current one. On
// false, out is left unwritten.
bool UiAtlas::Allocate(int width, int height, UiAtlasRegion& out) {
    int size = image_.width;
    int w = width + kPadding, h = height + kPadding;
    if (w > size) return false;
    if (shelfX_ + w > size) {
        shelfY_ += shelfHeight_;
        shelfX_ = shelfHeight_ = 0;
    }
    if (shelfY_ + h > size) return false;
    out.x = shelfX_ + kPadding / 2;
    out.y = shelfY_ + kPadding / 2;
    out.width = width;
    out.height = height;
    float s = static_cast<float>(size);
    out.uvMin = {out.x / s, out.y / s};
    out.uvMax = {(out.x + width) / s, (out.y + height) / s};
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

void UiAtlas::AddShape(const std::string& name, int w, int h, Vec4 border, bool coloured,
                       Vec4 (*shade)(float, float, float, float)) {
    UiSprite sprite;
    sprite.name = name;
    sprite.border = border;
    Allocate(w, h, sprite.region);
    constexpr int kSub = 4;  // 4 x 4 samples per pixel for smooth edges
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            Vec4 sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    float px = col + (sx + 0.5f) / kSub;
                    float py = (h - row) - (sy + 0.5f) / kSub;  // row 0 is the top
                    Vec4 c = shade(px, py, static_cast<float>(w), static_cast<float>(h));
                    // Weighting by alpha keeps transparent samples from darkening an edge: with 8
                    // of 16 samples opaque, the colour is the average of those 8 and alpha is 0.5,
                    // stored as 128.
                    sum += Vec4(c.x * c.w, c.y * c.w, c.z * c.w, c.w);
                }
            float a = sum.w / (kSub * kSub);
            Vec3 rgb = sum.w > 0 ? Vec3(sum) / sum.w : Vec3(1, 1, 1);
            if (!coloured) rgb = {1, 1, 1};
            size_t i = (static_cast<size_t>(sprite.region.y + row) * image_.width + sprite.region.x + col) * 4;
            image_.pixels[i + 0] = static_cast<uint8_t>(rgb.x * 255.0f + 0.5f);
            image_.pixels[i + 1] = static_cast<uint8_t>(rgb.y * 255.0f + 0.5f);
            image_.pixels[i + 2] = static_cast<uint8_t>(rgb.z * 255.0f + 0.5f);
            image_.pixels[i + 3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
        }
    }
    sprites_.push_back(std::move(sprite));
    image_.version++;
}

bool UiAtlas::AllocateGlyph(int width, int height, UiAtlasRegion& out) { return Allocate(width, height, out); }

// coverage has one byte per pixel, with rows stride bytes apart. It becomes the alpha of white
// pixels, so a glyph carries no colour of its own.
void UiAtlas::WriteCoverage(const UiAtlasRegion& r, const unsigned char* coverage, int stride) {
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            size_t i = (static_cast<size_t>(r.y + row) * image_.width + r.x + col) * 4;
            image_.pixels[i + 0] = image_.pixels[i + 1] = image_.pixels[i + 2] = 255;
            image_.pixels[i + 3] = coverage[row * stride + col];
        }
    image_.version++;
}

// Regions from earlier AllocateGlyph calls are invalid after this, since their space is handed out
// again.
void UiAtlas::ClearGlyphs() {
    size_t from = static_cast<size_t>(glyphStartY_) * image_.width * 4;
    std::fill(image_.pixels.begin() + static_cast<std::ptrdiff_t>(from), image_.pixels.end(), 0);
    shelfY_ = glyphStartY_;
    shelfX_ = shelfHeight_ = 0;
    glyphGeneration_++;
    image_.version++;
}

}  // namespace engine
