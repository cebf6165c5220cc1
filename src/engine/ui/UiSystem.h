#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiFont.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class Button;
class Camera;
class Canvas;
class Graphic;
class RectTransform;

/// Lays out every canvas, handles button clicks from the frame's pointers (phase 1, after the input),
/// and batches all canvases into one draw list handed to the renderer (phase 10, before it).
class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(MainLoop& loop);
    ~UiSystem() override;

    void PollInput() override;
    void Draw() override;
    int Order() const override { return kOrder; }
    static constexpr int kOrder = 500;  // after the input (100), before the renderer (1000)

    /// Places every canvas and rectangle for the current screen size.
    void Layout();
    /// Builds this frame's geometry of all canvases into drawList() (no GL involved).
    void Build();
    const UiDrawList& drawList() const { return list_; }
    /// Screen size the canvases are laid out for; defaults to the renderer's Screen size.
    Vec2 screenSize() const;

    /// The topmost raycast target under a screen point (screen-space canvases only).
    Graphic* Raycast(Vec2 screenPoint);
    /// The first active button bound to `handler` (and to `arg` when asked), for scripted presses.
    Button* FindButton(const std::string& handler, bool matchArg = false, int arg = 0);
    /// Screen point of a point of a UI element's local space (through the main camera on world canvases).
    bool LocalToScreen(const RectTransform& rect, Vec2 local, Vec2& screen);

    UiAtlas& atlas() { return atlas_; }
    UiFont& font() { return font_; }

    // ---- registration by the components ----
    void Add(Canvas* c);
    void Remove(Canvas* c);

    /// Draws the HUD text with this font instead of DejaVu Sans Bold (tests, other platforms).
    static std::string& FontPath();
    /// Resource path of the font for glyphs the main font lacks.
    static constexpr const char* kFallbackFont = "Fonts/GlyphFallback";

private:
    struct Pointer {
        int id;
        Ref<Button> button;
    };
    struct WalkState;
    void Walk(SceneObject& o, WalkState& s, float alpha, bool blocks, bool interactable);
    /// One element of a canvas's tree in walking order, as the tree stood when it was listed.
    struct LayoutNode {
        SceneObject* object;
        RectTransform* rect;  ///< null for an element without one
        int parent;           ///< index of the parent's node; -1 for the canvas itself
        uint32_t end;         ///< index past the last node of this one's subtree
    };
    struct CanvasNodes {
        const Canvas* canvas;
        const SceneObject* parent;  ///< the canvas object's parent when listed
        uint64_t treeChanges;        ///< that parent's (or a root canvas's own) when listed
        uint32_t first, end;
    };
    /// The canvas's nodes, listed again when a parent or a component changed in its tree or its parent.
    CanvasNodes NodesOf(const Canvas& canvas);
    void ListNodes(SceneObject& o, int parent);
    void LayoutNodes(const CanvasNodes& nodes, const RectTransform* parent, Vec2 parentSize);
    void HandlePointers();
    void PointerDown(int id, Vec2 pos);
    void PointerUp(int id, Vec2 pos, bool cancelled);
    void Append(const UiMesh& mesh, const Mat4& toScreen, const Camera::Projection* camera, float nearClip, float alpha);
    Button* ButtonUnder(Vec2 pos);

    MainLoop& loop_;
    UiAtlas atlas_;
    UiFont font_;
    UiDrawList list_;
    UiMesh mesh_;
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> layoutScratch_;   ///< Layout's walk over the canvases
    std::vector<LayoutNode> layoutNodes_;
    std::vector<CanvasNodes> layoutCanvases_;
    std::vector<Vec2> layoutSizes_;        ///< this pass's size of each node
    size_t layoutLiveNodes_ = 0;           ///< nodes of the listed canvases; the rest are of older lists
    std::vector<Canvas*> raycastScratch_;  ///< Pointer tests' screen canvases, in drawing order
    struct DrawEntry {
        Canvas* canvas;
        float depth;
    };
    std::vector<DrawEntry> drawWorld_, drawScreen_;  ///< Drawing order of the last built frame
    std::vector<Pointer> pointers_;
    std::vector<Vec3> projected_;
    bool fontTried_ = false;
};

}  // namespace engine
