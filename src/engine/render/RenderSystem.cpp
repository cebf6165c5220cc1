/*
 * Draws a frame with OpenGL ES 3 calls: components register themselves, UI lists are submitted,
 * and one draw call turns both into pixels. For each camera it draws opaque meshes, blob shadows,
 * transparent meshes and particles into a multisampled buffer; the UI goes over the result, which
 * is then resolved for the window or for read-back. The GL objects sit in one struct, built at the
 * first drawn frame, that caches mesh buffers, textures and uniform values between frames. Those
 * caches are right only while GL's real state matches them, so code that binds something else must
 * reset them.
 */
#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/InsertionSort.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

namespace {

// ---- shaders ----------------------------------------------------------------------------------

// The look of a lit surface, shared by both lit programs: two-tone lighting per face (_ColorDim away
// from the light, _Color toward it), a gradient toward the mesh's bottom, then the rim: faces seen
// edge-on (`edge` near 1) take the rim colour, and _FlatRimSize = 1 floods it.
const char* kShade = R"(
uniform vec4 uColor;
uniform vec4 uColorDim;
uniform vec4 uColorGradient;
uniform float uGradient;
uniform float uRimSize;
uniform vec4 uRimColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
vec3 Shade(vec3 n, float height, float edge) {
    float lit = smoothstep(-0.1, 0.5, dot(n, uLightDir));
    vec3 color = mix(uColorDim.rgb * uAmbient, uColor.rgb * uLightColor, lit);
    color = mix(color, uColorGradient.rgb, uGradient * (1.0 - height));
    float rim = 0.0;
    if (uRimSize >= 0.999) rim = 1.0;
    else if (uRimSize > 0.0001) rim = smoothstep(1.0 - uRimSize, 1.0 - uRimSize + 0.06, edge);
    return mix(color, uRimColor.rgb, rim * uRimColor.a);
}
)";

// Hands the world position and normal on for per-pixel shading. Height comes from the mesh's own
// y, so the gradient turns with the object. The 1e-5 floor keeps a flat mesh from dividing by
// zero: its height is then 0, the bottom of the gradient.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec2 uHeightRange;
out vec3 vNormal;
out vec3 vWorld;
out float vHeight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    float span = max(uHeightRange.y - uHeightRange.x, 1e-5);
    vHeight = clamp((aPosition.y - uHeightRange.x) / span, 0.0, 1.0);
    gl_Position = uViewProj * world;
}
)";

// Compiled with kShade in front, which supplies Shade and uColor. The normal is turned round on
// back faces so both sides of a double-sided mesh are lit as if facing the viewer; `edge` is 0 for
// a face seen head-on and 1 at the silhouette.
const char* kLitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in float vHeight;
uniform vec3 uCameraPos;
uniform int uUnlit;
out vec4 fragColor;
void main() {
    if (uUnlit == 1) {
        fragColor = uColor;
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float edge = 1.0 - clamp(dot(n, normalize(uCameraPos - vWorld)), 0.0, 1.0);
    fragColor = vec4(Shade(n, vHeight, edge), uColor.a);
}
)";

// Faces with one normal each and no rim to find per pixel have one colour per vertex (the gradient is
// linear in height), so they are shaded at the vertices: a software GPU spends most of a frame in
// fragment shaders, and the island's ground fills most of the screen.
const char* kFacetedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec2 uHeightRange;
uniform int uUnlit;
out vec4 vFront;
out vec4 vBack;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProj * world;
    if (uUnlit == 1) {
        vFront = vBack = uColor;
        return;
    }
    vec3 n = normalize(uNormalMatrix * aNormal);
    float span = max(uHeightRange.y - uHeightRange.x, 1e-5);
    float height = clamp((aPosition.y - uHeightRange.x) / span, 0.0, 1.0);
    vFront = vec4(Shade(n, height, 0.0), uColor.a);
    vBack = vec4(Shade(-n, height, 0.0), uColor.a);
}
)";

// The vertex stage cannot know which side of a triangle will be seen, so it computes a colour for
// both and the choice is made here.
const char* kFacetedFragment = R"(
in vec4 vFront;
in vec4 vBack;
out vec4 fragColor;
void main() {
    fragColor = gl_FrontFacing ? vFront : vBack;
}
)";

// Sprites: world positions, a corner coordinate (-1..1) for the round falloff, and a colour.
const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// The quad's corners lie at distance 1.41 from its centre, beyond the outer falloff of 1 that both
// sprite batches use, so they come out with zero alpha and are discarded. What remains is a round
// disc.
const char* kSpriteFragment = R"(
in vec2 vCorner;
in vec4 vColor;
uniform vec2 uFalloff;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(uFalloff.x, uFalloff.y, r));
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

// Positions are in frame pixels; uProjection maps them to clip space.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// The texture is multiplied by the vertex colour, so a white texture gives the plain colour and
// needs no second program.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// A scene drawn smaller than the frame, stretched over it by one triangle: a software GPU stretches a
// blit at about twice the cost of a draw.
const char* kStretchVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The triangle reaches beyond the screen, so the visible part sees vUv from 0 to 1, exactly the
// scene texture.
const char* kStretchFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() {
    fragColor = texture(uScene, vUv);
}
)";

// One sprite corner, 24 bytes without padding. The attribute pointers set in Gpu::Init read these
// fields by offset, so a changed field type needs a change there too.
struct SpriteVertex {
    float x, y, z;
    float cx, cy;
    uint32_t rgba;
};

uint32_t Pack(const Color& c) { return PackRgba(c.r, c.g, c.b, c.a); }

// Whether the box, carried into clip space by `mvp`, lies wholly beyond one side of the view. The
// sides are half-spaces in clip coordinates, so corners behind the eye are judged rightly too.
bool OutsideView(const Mat4& mvp, const Bounds& b) {
    // One bit for each of the six sides. A bit survives the loop only if all eight corners lie
    // beyond that side, and the loop ends as soon as no bit is left.
    int shared = 0x3f;
    for (int i = 0; i < 8 && shared; ++i) {
        const Vec4 c = mvp * Vec4((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                  (i & 4) ? b.max.z : b.min.z, 1.0f);
        // For example, a corner at x = 3 with w = 2 sets bit 2, beyond the right side. A corner
        // inside the view gives 0 and so clears `shared` at once.
        const int out = (c.x < -c.w ? 1 : 0) | (c.x > c.w ? 2 : 0) | (c.y < -c.w ? 4 : 0) | (c.y > c.w ? 8 : 0) |
                        (c.z < -c.w ? 16 : 0) | (c.z > c.w ? 32 : 0);
        shared &= out;
    }
    // The answer errs toward drawing: a box outside the view whose corners are beyond different
    // sides, with none in common, still counts as visible.
    return shared != 0;
}

// The lit program's uniforms as last set: a software rasteriser behind a browser pays for every GL
// call, and neighbouring objects mostly share a material.
template <int N>
struct CachedUniform {
    float v[N];
    // Until the first value is stored `v` holds nothing meaningful, so the first call must report
    // a change.
    bool set = false;
    // Stores the new value when it reports a change, so a caller that gets true has to send it to
    // GL; otherwise the cache and the program disagree from then on.
    bool Changed(const float (&next)[N]) {
        if (set && std::equal(next, next + N, v)) return false;
        std::copy(next, next + N, v);
        set = true;
        return true;
    }
};

}  // namespace

// ---- GL state owned by the system -------------------------------------------------------------

struct RenderSystem::Gpu {
    bool gles = true;
    // A lit program, its uniforms' places and their values as last set.
    struct LitProgram {
        GlProgram program;
        struct {
            int model, viewProj, normalMatrix, heightRange, color, colorDim, colorGradient, gradient, rimSize,
                rimColor, lightDir, lightColor, ambient, cameraPos, unlit;
        } u{};
        // GL keeps uniform values in the program object, across program switches and frames, so
        // each program has its own cache and it is not reset per frame. Setting one of these
        // uniforms without going through the cache would leave it stale.
        struct {
            CachedUniform<2> heightRange;
            CachedUniform<4> color, colorDim, colorGradient, rimColor;
            CachedUniform<1> gradient, rimSize, unlit;
        } cache;
        bool Build(bool gles, const char* vertex, const char* fragment, std::string& error);
    };
    // `lit` shades per pixel, `faceted` per vertex; drawRenderer picks one for each mesh.
    LitProgram lit, faceted;
    GlProgram sprite, ui, stretch;
    int spriteViewProj = -1, spriteFalloff = -1, uiProjection = -1, uiTexture = -1;
    GLuint stretchVao = 0;  // no attributes: the stretch triangle comes from gl_VertexID
    GLuint boundVao = 0;  // as the lit pass last left it; 0 when unknown

    struct MeshBuffers {
        // Weak, so the cache does not keep a mesh alive; Sweep deletes the GL buffers once the
        // mesh is gone.
        std::weak_ptr<Mesh> mesh;
        GLuint vao = 0, vbo = 0, ibo = 0;
        // The Mesh::version() the buffers were filled from; a different number makes Upload fill
        // them again.
        uint64_t version = 0;
        GLsizei indexCount = 0;
        bool faceted = false;  // each triangle's corners share one normal
    };
    // Keyed by Mesh::id().
    std::unordered_map<uint64_t, MeshBuffers> meshes;
    // Drawn frames left until Sweep next looks for dead entries.
    int sweepCountdown = 120;

    struct Stream {
        GLuint vao = 0, vbo = 0, ibo = 0;
    };
    // Buffers refilled for every batch, unlike the mesh buffers, which are refilled only after a
    // change.
    Stream sprites, uiStream;
    std::vector<SpriteVertex> spriteVertices;
    std::vector<uint32_t> spriteIndices;
    std::vector<Camera*> frameCameras;
    // Depth along the camera's forward and the renderer, gathered during the opaque pass and
    // sorted for the transparent one.
    std::vector<std::pair<float, const Renderer*>> frameTransparent;

    struct Texture {
        GLuint id = 0;
        uint32_t version = 0;
        int width = 0, height = 0;
        int unusedFrames = 0;
    };
    // Keyed by address, so an entry may outlive its image; the key is compared but not followed.
    std::unordered_map<const UiImage*, Texture> textures;
    // A single white pixel that stands in when a UI command has no usable image.
    GLuint whiteTexture = 0;

    // Draw target: multisampled colour and depth, resolved into a plain colour buffer that screenshots
    // read and windows copy from. A scene drawn smaller than the frame is resolved into its own buffer
    // first and stretched into the frame, under the UI at full size; in a window, unless the frame is
    // to be read, the frame is the window's own.
    GLuint msFbo = 0, msColor = 0, msDepth = 0, resolveFbo = 0, resolveColor = 0, sceneFbo = 0, sceneColor = 0;
    int width = 0, height = 0, sceneWidth = 0, sceneHeight = 0, samples = 0;
    // Whether resolveFbo holds the latest drawn frame, which ReadPixels needs.
    bool hasFrame = false;

    bool Init(bool isGles, std::string& error);
    void Release();
    bool EnsureTarget(int w, int h, int sceneW, int sceneH);
    void ReleaseTarget();
    const MeshBuffers* Upload(const std::shared_ptr<Mesh>& mesh);
    void Sweep();
    GLuint TextureFor(const UiImage* image);
};

// Looks the uniform places up once after linking. A uniform the program does not use gets -1,
// which the drawing code checks for or GL ignores.
bool RenderSystem::Gpu::LitProgram::Build(bool gles, const char* vertex, const char* fragment, std::string& error) {
    if (!program.Build(gles, vertex, fragment, error)) return false;
    u.model = program.Uniform("uModel");
    u.viewProj = program.Uniform("uViewProj");
    u.normalMatrix = program.Uniform("uNormalMatrix");
    u.heightRange = program.Uniform("uHeightRange");
    u.color = program.Uniform("uColor");
    u.colorDim = program.Uniform("uColorDim");
    u.colorGradient = program.Uniform("uColorGradient");
    u.gradient = program.Uniform("uGradient");
    u.rimSize = program.Uniform("uRimSize");
    u.rimColor = program.Uniform("uRimColor");
    u.lightDir = program.Uniform("uLightDir");
    u.lightColor = program.Uniform("uLightColor");
    u.ambient = program.Uniform("uAmbient");
    u.cameraPos = program.Uniform("uCameraPos");
    u.unlit = program.Uniform("uUnlit");
    return true;
}

// On failure it returns at once with some objects made and others still 0; the caller then calls
// Release, which copes with both.
bool RenderSystem::Gpu::Init(bool isGles, std::string& error) {
    gles = isGles;
    if (!lit.Build(gles, kLitVertex, (std::string(kShade) + kLitFragment).c_str(), error)) return false;
    if (!faceted.Build(gles, (std::string(kShade) + kFacetedVertex).c_str(), kFacetedFragment, error)) return false;
    if (!sprite.Build(gles, kSpriteVertex, kSpriteFragment, error)) return false;
    if (!ui.Build(gles, kUiVertex, kUiFragment, error)) return false;
    if (!stretch.Build(gles, kStretchVertex, kStretchFragment, error)) return false;
    glUseProgram(stretch.id());
    // The scene is always sampled from texture unit 0, so the sampler is set once here; a uniform
    // can be set only while its program is in use.
    glUniform1i(stretch.Uniform("uScene"), 0);
    glUseProgram(0);
    glGenVertexArrays(1, &stretchVao);
    spriteViewProj = sprite.Uniform("uViewProj");
    spriteFalloff = sprite.Uniform("uFalloff");
    uiProjection = ui.Uniform("uProjection");
    uiTexture = ui.Uniform("uTexture");

    auto makeStream = [](Stream& s, bool ui) {
        glGenVertexArrays(1, &s.vao);
        glGenBuffers(1, &s.vbo);
        glGenBuffers(1, &s.ibo);
        glBindVertexArray(s.vao);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        // The index buffer binding is stored in the vertex array, so this must happen while s.vao
        // is bound. The GL_ARRAY_BUFFER binding is not stored; glVertexAttribPointer captures the
        // buffer bound at that moment, so that one must come first.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
        if (ui) {
            const GLsizei stride = sizeof(UiVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
            glEnableVertexAttribArray(2);
            // The colour is four bytes, normalised by GL_TRUE: 255 arrives in the shader as 1.0.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
        } else {
            const GLsizei stride = sizeof(SpriteVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(SpriteVertex, x)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(SpriteVertex, cx)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<void*>(offsetof(SpriteVertex, rgba)));
        }
        glBindVertexArray(0);
    };
    makeStream(sprites, false);
    makeStream(uiStream, true);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps, and a texture without them would count as
    // incomplete, so a plain filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // At most 4 samples: a limit of 8 gives 4, a limit of 1 gives 0, which makes the storage calls
    // in EnsureTarget allocate ordinary buffers.
    samples = std::min(4, static_cast<int>(maxSamples));
    if (samples < 2) samples = 0;
    return true;
}

// Needs the graphics context these objects were made in. GL ignores the name 0 in its delete calls
// and the names are zeroed or dropped here, so a half-built or already released state does no
// harm.
void RenderSystem::Gpu::Release() {
    lit.program.Release();
    faceted.program.Release();
    sprite.Release();
    ui.Release();
    stretch.Release();
    if (stretchVao) glDeleteVertexArrays(1, &stretchVao);
    stretchVao = 0;
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (Stream* s : {&sprites, &uiStream}) {
        glDeleteVertexArrays(1, &s->vao);
        glDeleteBuffers(1, &s->vbo);
        glDeleteBuffers(1, &s->ibo);
        *s = Stream{};
    }
    for (auto& [img, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    whiteTexture = 0;
    ReleaseTarget();
    hasFrame = false;
}

// Deletes whatever exists of the target; names that are 0 are ignored. The zeroed sizes and msFbo
// make the next EnsureTarget build it again.
void RenderSystem::Gpu::ReleaseTarget() {
    GLuint fbos[3] = {msFbo, resolveFbo, sceneFbo};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[3] = {msColor, msDepth, resolveColor};
    glDeleteRenderbuffers(3, rbs);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    msFbo = resolveFbo = sceneFbo = msColor = msDepth = resolveColor = sceneColor = 0;
    width = height = sceneWidth = sceneHeight = 0;
}

// w and h are the frame's size, sceneW and sceneH that of the 3D scene, which may be smaller. With
// unchanged sizes it does nothing, so it can run every frame; otherwise the whole target is
// rebuilt.
bool RenderSystem::Gpu::EnsureTarget(int w, int h, int sceneW, int sceneH) {
    if (w == width && h == height && sceneW == sceneWidth && sceneH == sceneHeight && msFbo) return true;
    ReleaseTarget();
    width = w;
    height = h;
    sceneWidth = sceneW;
    sceneHeight = sceneH;
    // The new buffers have no picture yet, so nothing may be read back until a frame has been
    // drawn.
    hasFrame = false;

    auto colorBuffer = [](GLuint& fbo, GLuint& color, int cw, int ch) {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, cw, ch);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    glGenRenderbuffers(1, &msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    // The scene's size, not the frame's. The format is the same RGBA8 as the buffers it is
    // resolved into, which a multisample resolve requires.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, sceneW, sceneH);
    glGenRenderbuffers(1, &msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, sceneW, sceneH);
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ok = colorBuffer(resolveFbo, resolveColor, w, h) && ok;
    // Needed only when the scene has its own size. It is a texture and not a renderbuffer because
    // the stretch shader samples it.
    if (sceneW != w || sceneH != h) {
        glGenTextures(1, &sceneColor);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sceneW, sceneH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Linear filtering smooths the enlargement, and clamping keeps the borders from blending
        // with the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && ok;
    }
    return ok;
}

// Returns the buffers for a mesh, filling them first if the mesh is new or has changed, or null
// for an invalid mesh. The pointer refers into `meshes`; map entries stay in place when others are
// added, so it holds until the entry is erased.
const RenderSystem::Gpu::MeshBuffers* RenderSystem::Gpu::Upload(const std::shared_ptr<Mesh>& mesh) {
    // Makes an entry even for a mesh that turns out invalid. Its weak pointer is then empty, which
    // counts as expired, so the next sweep removes it.
    MeshBuffers& b = meshes[mesh->id()];
    if (b.vao && b.version == mesh->version()) return &b;
    if (!mesh->IsValid()) return nullptr;
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glEnableVertexAttribArray(0);
        // Position and normal are interleaved, six floats or 24 bytes per vertex, with the normal
        // starting at byte 12. The loop that fills `data` must keep this order.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
    }
    b.mesh = mesh;
    b.version = mesh->version();
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    std::vector<float> data(v.size() * 6);
    for (size_t i = 0; i < v.size(); ++i) {
        // A mesh whose normals do not match its vertices in number is lit as if it faced straight
        // up.
        Vec3 normal = n.size() == v.size() ? n[i] : Vec3(0, 1, 0);
        float* d = &data[i * 6];
        d[0] = v[i].x, d[1] = v[i].y, d[2] = v[i].z;
        d[3] = normal.x, d[4] = normal.y, d[5] = normal.z;
    }
    // The binds here change the vertex array behind the lit pass's back. Without this reset, a
    // following draw with the remembered array would skip its bind and draw with none.
    boundVao = 0;
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->triangles().size() * sizeof(uint32_t)),
                 mesh->triangles().data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    b.indexCount = static_cast<GLsizei>(mesh->triangles().size());
    b.faceted = true;
    if (n.size() == v.size()) {
        const auto& t = mesh->triangles();
        for (size_t i = 0; i + 2 < t.size() && b.faceted; i += 3)
            b.faceted = n[t[i]] == n[t[i + 1]] && n[t[i]] == n[t[i + 2]];
    }
    return &b;
}

// Called once at the end of a completed frame; the work is done at every 120th call.
void RenderSystem::Gpu::Sweep() {
    if (--sweepCountdown > 0) return;
    sweepCountdown = 120;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    // UI images are plain pointers: forget ones not drawn for a while, so a freed image's address
    // cannot alias a new one for long.
    for (auto it = textures.begin(); it != textures.end();) {
        // The count goes up once per frame and back to 0 when the image is drawn. With sweeps 120
        // frames apart, a texture is deleted between 121 and 240 drawn frames after its last use.
        if (it->second.unusedFrames > 120) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Gives the GL texture for an image, uploading it when it is new or its version or size has
// changed. A null image, an empty one, or one with too few bytes gets the white texture; 64 x 32
// needs 8192 bytes, and with fewer GL would read past the end of the vector.
GLuint RenderSystem::Gpu::TextureFor(const UiImage* image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->pixels.size() < static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
        return whiteTexture;
    Texture& t = textures[image];
    // Reset before the early return, so an unchanged image that is still drawn stays in the cache.
    t.unusedFrames = 0;
    if (t.id && t.version == image->version && t.width == image->width && t.height == image->height) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = image->version;
    t.width = image->width;
    t.height = image->height;
    return t.id;
}

// ---- the system -------------------------------------------------------------------------------

RenderSystem::RenderSystem(MainLoop&) {}

RenderSystem::~RenderSystem() { ReleaseGpu(); }

// GL names can be deleted only with the graphics acquired. When that fails the names are not
// deleted through Release, but the struct is dropped all the same, so the next Draw starts afresh.
void RenderSystem::ReleaseGpu() {
    if (!gpu_) return;
    if (platform_ && platform_->AcquireGraphics()) gpu_->Release();
    gpu_.reset();
}

// The GL objects belong to the old platform, so they are released before the pointer changes.
// After a shader failure Draw has set platform_ to null, so passing the same platform again counts
// as a change and allows another try.
void RenderSystem::SetPlatform(Platform* platform) {
    if (platform == platform_) return;
    ReleaseGpu();
    platform_ = platform;
}

// A platform that does not draw every frame gets one only on request.
bool RenderSystem::WillDrawThisFrame() const {
    return platform_ && (platform_->drawsEveryFrame() || frameRequested_);
}

namespace {
template <typename T>
void AddUnique(std::vector<T*>& list, T* item) {
    // Registering twice leaves one entry, so nothing is drawn twice. New items go to the end,
    // which makes registration order the draw order for opaque meshes.
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <typename T>
void RemoveItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);  // keeps draw order stable, so frames repeat exactly
}
}  // namespace

// The lists hold plain pointers and own nothing: whatever is added must be removed before it is
// destroyed, or Draw follows a dangling pointer.
void RenderSystem::Add(Renderer* r) { AddUnique(renderers_, r); }
void RenderSystem::Remove(Renderer* r) { RemoveItem(renderers_, r); }
void RenderSystem::Add(Camera* c) { AddUnique(cameras_, c); }
void RenderSystem::Remove(Camera* c) { RemoveItem(cameras_, c); }
// Order matters here: Draw takes the front light as the sun, and removing it hands the role to the
// next one registered.
void RenderSystem::Add(Light* l) { AddUnique(lights_, l); }
void RenderSystem::Remove(Light* l) { RemoveItem(lights_, l); }
void RenderSystem::Add(BlobShadow* s) { AddUnique(shadows_, s); }
void RenderSystem::Remove(BlobShadow* s) { RemoveItem(shadows_, s); }
void RenderSystem::Add(ParticleEmitter* e) { AddUnique(emitters_, e); }
void RenderSystem::Remove(ParticleEmitter* e) { RemoveItem(emitters_, e); }

// Keeps the address, not a copy, so the list must stay alive and unchanged until Draw has run.
// Lists are drawn in the order submitted, later ones on top.
void RenderSystem::SubmitUi(const UiDrawList& list) { uiLists_.push_back(&list); }

// Drops the submitted addresses, so no list that goes away with the scene is read by a later Draw.
void RenderSystem::BeforeSceneUnload() { uiLists_.clear(); }

// Every way out empties uiLists_; otherwise lists from a skipped frame would still be there,
// perhaps dangling, when the next one is drawn.
void RenderSystem::Draw() {
    const bool draw = WillDrawThisFrame();
    // A window's frame that no one will read back need not be kept off screen.
    const bool keep = frameRequested_ || !platform_ || !platform_->hasWindow();
    // Cleared after both flags above have read it. A request is therefore used up by this call,
    // even if drawing fails further down.
    frameRequested_ = false;
    if (!draw) {
        uiLists_.clear();
        return;
    }
    if (!platform_->AcquireGraphics()) {
        uiLists_.clear();
        return;
    }
    // Built at the first drawn frame, when the graphics are known to be acquired. It stays in a
    // local until Init succeeds, so a gpu_ that is set is always fully built.
    if (!gpu_) {
        auto gpu = std::make_unique<Gpu>();
        std::string error;
        if (!gpu->Init(platform_->isGles(), error)) {
            Log::Error("renderer: shaders failed: {}", error);
            gpu->Release();
            platform_ = nullptr;  // nothing can be drawn; stop trying every frame
            uiLists_.clear();
            return;
        }
        gpu_ = std::move(gpu);
    }
    Gpu& g = *gpu_;
    const int w = std::max(1, platform_->width()), h = std::max(1, platform_->height());
    // A 1280 x 720 frame at scale 0.5 gives a 640 x 360 scene. The sizes are rounded and kept at 1
    // or more: 5 pixels at 0.05 would round to 0.
    const float scale = std::clamp(platform_->sceneScale(), 0.05f, 1.0f);
    const int sw = scale < 1 ? std::max(1, static_cast<int>(std::lround(w * scale))) : w;
    const int sh = scale < 1 ? std::max(1, static_cast<int>(std::lround(h * scale))) : h;
    // Compares sizes, not the scale: 0.9999 of 1280 x 720 rounds back to the full size and needs
    // no stretching.
    const bool scaled = sw != w || sh != h;
    // A stretched scene goes straight into the window with the UI over it: a software GPU pays for
    // each full-size copy.
    const bool direct = scaled && !keep;
    if (!g.EnsureTarget(w, h, sw, sh)) {
        Log::Error("renderer: cannot create a {}x{} draw target", w, h);
        uiLists_.clear();
        return;
    }

    // Counted in a local and stored at the end, so a frame given up before that leaves the
    // previous numbers; only the frame total carries over.
    RenderStats stats;
    stats.drawnFrames = stats_.drawnFrames + 1;

    glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo);
    glViewport(0, 0, sw, sh);
    glDisable(GL_SCISSOR_TEST);
    // The scissor test and the write masks limit glClear as well as drawing, so they are opened
    // before the frame's first clear.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Kept between frames, so drawing allocates nothing of ours.
    std::vector<Camera*>& cams = g.frameCameras;
    cams.assign(cameras_.begin(), cameras_.end());
    InsertionSort(cams, [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Without a camera there is no scene to draw, but the buffer still needs a defined background
    // under the UI.
    if (cams.empty()) {
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The sun: the first enabled light, else a default from the upper left front.
    Vec3 toLight = glm::normalize(Vec3(-0.4f, 0.85f, -0.35f));
    Vec3 lightColor(1.0f, 0.97f, 0.9f);
    float ambient = 1.0f;
    if (!lights_.empty()) {
        const Light* l = lights_.front();
        // The light shines along its forward, while the shader wants the direction toward the
        // light, hence the minus.
        toLight = -l->transform().forward();
        // Intensity scales the lit side only; the side turned away is scaled by `ambient` alone.
        lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        ambient = l->ambient;
    }

    bool first = true;
    for (Camera* cam : cams) {
        const Color& cc = cam->clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1.0f);
        glClear((first ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
        first = false;

        const Mat4 viewProj = cam->projectionMatrix() * cam->viewMatrix();
        const Vec3 camPos = cam->transform().position();
        const Vec3 camForward = cam->transform().forward();

        // These values hold for the whole camera, so they are sent once to both programs. The
        // faceted one comes last and stays in use, which is what `bound` below starts from;
        // changing the order means changing that too.
        for (Gpu::LitProgram* p : {&g.lit, &g.faceted}) {
            glUseProgram(p->program.id());
            glUniformMatrix4fv(p->u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniform3f(p->u.lightDir, toLight.x, toLight.y, toLight.z);
            glUniform3f(p->u.lightColor, lightColor.x, lightColor.y, lightColor.z);
            glUniform1f(p->u.ambient, ambient);
            // The faceted vertex shader has no rim and does not declare uCameraPos, so its place
            // is -1.
            if (p->u.cameraPos >= 0) glUniform3f(p->u.cameraPos, camPos.x, camPos.y, camPos.z);
        }
        // The sprite pass changes the program; known again after it.
        const Gpu::LitProgram* bound = &g.faceted;

        // A light grey for renderers without a material, built once at first use.
        static const Material kDefault = [] {
            Material m("default");
            m.SetColor("_Color", Color(0.85f, 0.85f, 0.85f, 1));
            return m;
        }();

        // Culling is GL state the sprite and UI passes change; known again at each pass.
        int cullFace = -1;
        GLuint& boundVao = g.boundVao;
        // 0 matches no real vertex array, so the first mesh binds its own whatever an earlier
        // camera or the UI left bound.
        boundVao = 0;
        auto uniform4 = [](int loc, CachedUniform<4>& cached, const Color& c) {
            const float v[4] = {c.r, c.g, c.b, c.a};
            // The place is tested first, so the cache records only values that were really sent.
            if (loc >= 0 && cached.Changed(v)) glUniform4fv(loc, 1, v);
        };
        auto uniform1 = [](int loc, CachedUniform<1>& cached, float x) {
            const float v[1] = {x};
            if (loc >= 0 && cached.Changed(v)) glUniform1f(loc, x);
        };
        // Draws one renderer for this camera: skip it if empty or out of view, bring its buffers
        // up to date, pick the program, send what differs from the previous draw, draw. It relies
        // on bound, cullFace and boundVao describing GL's true state.
        auto drawRenderer = [&](const Renderer* r) {
            std::shared_ptr<Mesh> mesh = r->drawnMesh();
            if (!mesh || mesh->triangles().empty()) return;
            const Mat4& model = r->transform().localToWorldMatrix();
            const Bounds& b = mesh->bounds();
            // The bounds are in the mesh's own space, so the model matrix goes into the test.
            // Testing before Upload spares meshes out of view the cost of an upload.
            if (OutsideView(viewProj * model, b)) {
                ++stats.culled;
                return;
            }
            const Gpu::MeshBuffers* buffers = g.Upload(mesh);
            if (!buffers) return;
            const Material& m = r->drawMaterial() ? *r->drawMaterial() : kDefault;
            const int cull = m.doubleSided ? 0 : 1;
            if (cull != cullFace) {
                if (cull) {
                    glEnable(GL_CULL_FACE);
                } else {
                    glDisable(GL_CULL_FACE);
                }
                cullFace = cull;
            }
            const float rimSize = m.GetFloat("_FlatRimSize");
            const Color rimColor = m.ColorOr("_RimColor", Color(1.0f, 1.0f, 0.97f, 0.85f));
            // A rim that covers part of the face depends on the view angle at each pixel. At 0.999
            // and above it floods the face and at 0.0001 and below it is absent, the same limits
            // as in Shade, so those cases can be shaded at the vertices.
            const bool partialRim = rimSize > 0.0001f && rimSize < 0.999f && rimColor.a > 0;
            Gpu::LitProgram& p = m.unlit || (buffers->faceted && !partialRim) ? g.faceted : g.lit;
            if (&p != bound) {
                glUseProgram(p.program.id());
                bound = &p;
            }
            // The inverse transpose keeps normals at right angles to stretched surfaces. Scaling x
            // by 2 turns the normal (1, 1, 0) into (0.5, 1, 0) and the surface direction (1, -1,
            // 0) into (2, -1, 0); their dot product is still 0.
            glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix4fv(p.u.model, 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(p.u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
            auto& c = p.cache;
            // In the mesh's own space, to match aPosition.y in the shaders.
            const float range[2] = {b.min.y, b.max.y};
            if (c.heightRange.Changed(range)) glUniform2fv(p.u.heightRange, 1, range);
            Color color = m.ColorOr("_Color", Color::White());
            // The derived shadow side is darker and leans to blue: a grey of 0.5 becomes (0.31,
            // 0.33, 0.4).
            Color dim = m.ColorOr("_ColorDim", Color(color.r * 0.62f, color.g * 0.66f, color.b * 0.8f, color.a));
            uniform4(p.u.color, c.color, color);
            uniform4(p.u.colorDim, c.colorDim, dim);
            if (m.HasProperty("_ColorGradient")) {
                uniform4(p.u.colorGradient, c.colorGradient, m.GetColor("_ColorGradient"));
                uniform1(p.u.gradient, c.gradient, m.FloatOr("_GradientAmount", 0.6f));
            } else {
                // The program still holds the amount of the mesh before, so no gradient has to be
                // sent as 0. The gradient colour can stay as it is, since an amount of 0 cancels
                // it.
                uniform1(p.u.gradient, c.gradient, 0.0f);
            }
            uniform1(p.u.rimSize, c.rimSize, rimSize);
            uniform4(p.u.rimColor, c.rimColor, rimColor);
            const float unlit[1] = {m.unlit ? 1.0f : 0.0f};
            // Cached as a float like the others, but uUnlit is an int in the shader and GL accepts
            // only the integer call for it.
            if (c.unlit.Changed(unlit)) glUniform1i(p.u.unlit, m.unlit ? 1 : 0);
            if (buffers->vao != boundVao) {
                glBindVertexArray(buffers->vao);
                boundVao = buffers->vao;
            }
            glDrawElements(GL_TRIANGLES, buffers->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.sceneDrawCalls;
            stats.triangles += buffers->indexCount / 3;
        };

        // Opaque objects in registration order.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glFrontFace(GL_CW);  // front faces are clockwise on screen
        glCullFace(GL_BACK);
        std::vector<std::pair<float, const Renderer*>>& transparent = g.frameTransparent;
        transparent.clear();
        for (const Renderer* r : renderers_) {
            const Material* m = r->drawMaterial();
            if (m && m->transparent) {
                // Set aside with its distance along the camera's forward, measured at the centre
                // of its bounds. A renderer without a material counts as opaque.
                transparent.emplace_back(glm::dot(r->worldBounds().center() - camPos, camForward), r);
                continue;
            }
            drawRenderer(r);
        }

        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: 0.4 over 1 gives 0.4 +
        // 1 * 0.6 = 1, where the colour factors would give 0.76.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Shadows, transparent meshes and particles are still hidden by opaque ones but write no
        // depth, so they do not cut holes in each other.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);

        // Blob shadows and particles share one sprite stream.
        auto flushSprites = [&](float inner, float outer) {
            // An empty batch touches no GL state.
            if (g.spriteIndices.empty()) return;
            glUseProgram(g.sprite.id());
            glUniformMatrix4fv(g.spriteViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniform2f(g.spriteFalloff, inner, outer);
            glBindVertexArray(g.sprites.vao);
            // Only the vertex buffer needs binding: the index buffer came along with the vertex
            // array, so the second upload below goes to g.sprites.ibo.
            glBindBuffer(GL_ARRAY_BUFFER, g.sprites.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.spriteVertices.size() * sizeof(SpriteVertex)),
                         g.spriteVertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.spriteIndices.size() * sizeof(uint32_t)),
                         g.spriteIndices.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.spriteIndices.size()), GL_UNSIGNED_INT, nullptr);
            ++stats.sceneDrawCalls;
            stats.triangles += static_cast<int>(g.spriteIndices.size() / 3);
            // The next batch must start empty, because addSprite numbers its corners from the
            // current vertex count. clear() keeps the storage for later frames.
            g.spriteVertices.clear();
            g.spriteIndices.clear();
        };
        // Only gathers a quad; nothing is drawn before flushSprites. The axes are half-extents, as
        // the corner coordinates run from -1 to 1.
        auto addSprite = [&](const Vec3& center, const Vec3& axisU, const Vec3& axisV, uint32_t rgba) {
            uint32_t base = static_cast<uint32_t>(g.spriteVertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                Vec3 p = center + axisU * c[0] + axisV * c[1];
                g.spriteVertices.push_back(SpriteVertex{p.x, p.y, p.z, c[0], c[1], rgba});
            }
            // Two triangles sharing a diagonal: the second sprite in a batch has base 4 and adds
            // 4, 5, 6 and 4, 6, 7.
            g.spriteIndices.insert(g.spriteIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        };

        for (const BlobShadow* s : shadows_) {
            Vec3 p = s->transform().position() + s->offset;
            float height = std::max(0.0f, p.y - s->groundHeight);
            // With the default radius 0.6, opacity 0.35 and fadeHeight 8, an object 4 above the
            // ground gets fade 0.5, radius 0.6 * 0.8 = 0.48 and opacity 0.175. A fadeHeight of 0
            // or less means no fading.
            float fade = s->fadeHeight > 0 ? std::clamp(1.0f - height / s->fadeHeight, 0.0f, 1.0f) : 1.0f;
            if (fade <= 0 || s->radius <= 0) continue;
            float r = s->radius * (0.6f + 0.4f * fade);
            // Raised slightly off the ground, and drawn with the polygon offset below, which pulls
            // it toward the viewer in depth; at equal depth the disc and the ground would flicker.
            Vec3 c(p.x, s->groundHeight + 0.02f, p.z);
            addSprite(c, Vec3(r, 0, 0), Vec3(0, 0, r), Pack(Color(0.08f, 0.1f, 0.18f, s->opacity * fade)));
        }
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        // Full strength out to a quarter of the radius, then a soft fall to nothing at the edge.
        // This flush must come before the transparent meshes, both for the order and because the
        // offset applies to shadows only.
        flushSprites(0.25f, 1.0f);
        glDisable(GL_POLYGON_OFFSET_FILL);

        // Transparent objects far to near, depth-tested against the opaque scene.
        InsertionSort(transparent, [](const auto& a, const auto& b) { return a.first > b.first; });
        if (!transparent.empty()) {
            // The sprite flush may have changed program and vertex array, so both are marked
            // unknown. Culling is known to be off at this point, which is what 0 stands for.
            bound = nullptr;
            cullFace = 0;
            boundVao = 0;
            for (const auto& [d, r] : transparent) drawRenderer(r);
            glDisable(GL_CULL_FACE);
        }

        // Spreading the quads along the camera's right and up makes them face it. The batch is
        // therefore rebuilt and flushed for each camera.
        const Vec3 camRight = cam->transform().right(), camUp = cam->transform().up();
        for (const ParticleEmitter* e : emitters_) {
            for (const ParticleEmitter::Particle& p : e->particles()) {
                // SizeOf gives the full width and the axes are half-extents: size 0.3 reaches 0.15
                // each way.
                float size = e->SizeOf(p) * 0.5f;
                if (size <= 0) continue;
                addSprite(p.position, camRight * size, camUp * size, Pack(e->ColorOf(p)));
            }
        }
        flushSprites(0.55f, 1.0f);
    }

    if (scaled) {
        // A multisampled buffer cannot be sampled as an ordinary texture, and its resolve has to
        // keep the size, so the samples are first resolved at scene size and the stretch is a
        // separate draw.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.sceneFbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Framebuffer 0 is the window. Whichever is bound here stays bound for the UI, which is
        // thus drawn at the frame's full size and not stretched.
        glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : g.resolveFbo);
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(g.stretch.id());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.sceneColor);
        glBindVertexArray(g.stretchVao);
        // The three vertices land at (-1, -1), (3, -1) and (-1, 3) in clip space, which covers the
        // whole screen.
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // UI over everything, one draw call per command.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Every texture ages first; TextureFor then sets those drawn in this frame back to 0.
    for (auto& [img, t] : g.textures) ++t.unusedFrames;
    if (!uiLists_.empty()) {
        glUseProgram(g.ui.id());
        // One unit is one pixel of the frame, with the origin at the bottom left.
        Mat4 projection = glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f);
        glUniformMatrix4fv(g.uiProjection, 1, GL_FALSE, glm::value_ptr(projection));
        glUniform1i(g.uiTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(g.uiStream.vao);
        for (const UiDrawList* list : uiLists_) {
            if (list->commands.empty() || list->vertices.empty()) continue;
            glBindBuffer(GL_ARRAY_BUFFER, g.uiStream.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->vertices.size() * sizeof(UiVertex)),
                         list->vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->indices.size() * sizeof(uint32_t)),
                         list->indices.data(), GL_STREAM_DRAW);
            for (const UiDrawCommand& cmd : list->commands) {
                // A command that is empty or reaches past the index list is skipped, as GL would
                // read outside the buffer: first index 6 with count 6 needs 12 indices.
                if (cmd.indexCount == 0 || static_cast<size_t>(cmd.firstIndex) + cmd.indexCount > list->indices.size())
                    continue;
                glBindTexture(GL_TEXTURE_2D, g.TextureFor(cmd.texture));
                // The last argument is an offset in bytes into the bound index buffer: first index
                // 6 starts at byte 24.
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
                ++stats.uiDrawCalls;
            }
        }
    }
    uiLists_.clear();
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);

    // Resolve the samples into the readable buffer, and show it in the window.
    if (!scaled) {
        // Here scene and UI were both drawn into the multisampled buffer; a scaled frame was
        // already put together in its place above.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolveFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (platform_->hasWindow() && !direct) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A frame drawn straight into the window leaves resolveFbo without it, so ReadPixels must
    // refuse until a frame is kept again.
    g.hasFrame = !direct;
    // After the last draw, so no buffers or textures are deleted while this frame still uses them.
    g.Sweep();
    stats_ = stats;
}

// glFinish returns once the GL commands issued so far are complete. Without GL objects or graphics
// this does nothing.
void RenderSystem::WaitForGpu() {
    if (gpu_ && platform_ && platform_->AcquireGraphics()) glFinish();
}

// Copies the last frame as RGBA rows from the top down. Returns false, leaving `out` as it was,
// when there is no kept frame or the graphics cannot be acquired.
bool RenderSystem::ReadPixels(FramePixels& out) {
    if (!gpu_ || !gpu_->hasFrame || !platform_ || !platform_->AcquireGraphics()) return false;
    Gpu& g = *gpu_;
    out.width = g.width;
    out.height = g.height;
    out.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4);
    std::vector<uint8_t> raw(out.pixels.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's first row is the bottom one; images start at the top.
    const size_t row = static_cast<size_t>(g.width) * 4;
    // With a height of 4, output row 0 comes from raw row 3 and output row 3 from raw row 0.
    for (int y = 0; y < g.height; ++y)
        std::copy_n(&raw[static_cast<size_t>(g.height - 1 - y) * row], row, &out.pixels[static_cast<size_t>(y) * row]);
    return true;
}

// Writes the last kept frame as a PNG without alpha. It does not draw: the frame must have been
// requested and drawn before. The reason for a failure goes to `error` if given, otherwise to the
// log.
bool RenderSystem::SaveScreenshot(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) {
            *error = why;
        } else {
            Log::Error("screenshot {}: {}", path, why);
        }
        return false;
    };
    FramePixels img;
    if (!ReadPixels(img)) return fail(platform_ ? "no frame could be drawn" : "there is nothing to draw into");
    std::vector<uint8_t> rgb(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 3);
    for (size_t i = 0, n = static_cast<size_t>(img.width) * static_cast<size_t>(img.height); i < n; ++i) {
        // Three bytes out for four in: pixel 2 goes from bytes 8 to 10 into bytes 6 to 8, and the
        // alpha at byte 11 is left out.
        rgb[i * 3] = img.pixels[i * 4];
        rgb[i * 3 + 1] = img.pixels[i * 4 + 1];
        rgb[i * 3 + 2] = img.pixels[i * 4 + 2];
    }
    if (!stbi_write_png(path.c_str(), img.width, img.height, 3, rgb.data(), img.width * 3))
        return fail("the file cannot be written");
    return true;
}

}  // namespace engine
