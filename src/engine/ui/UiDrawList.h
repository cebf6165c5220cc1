#pragma once
// What the UI hands the renderer each frame: plain data, no GL. Vertices are in screen pixels with the
// origin at the bottom-left; textures are CPU images the renderer uploads once per version.
#include <cstdint>
#include <vector>

namespace engine {

struct UiVertex {
    float x, y;        ///< screen pixels, origin bottom-left
    float u, v;        ///< texture coordinates, 0..1, v = 0 at the image's first row
    uint32_t rgba;     ///< colour multiplied with the texture, 0xAABBGGRR (r in the low byte)
};

/// An RGBA8 image owned by the UI (font atlas, shape sprites). Bump `version` when the pixels change.
struct UiImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  ///< width * height * 4, first row first
    uint32_t version = 1;
};

/// A run of triangles sharing one texture (null = plain colour) and one scissor state.
struct UiDrawCommand {
    const UiImage* texture = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

/// All UI geometry of one frame in draw order; the renderer issues one draw call per command.
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

inline uint32_t PackRgba(float r, float g, float b, float a) {
    auto c = [](float v) { return static_cast<uint32_t>((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f + 0.5f); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

}  // namespace engine
