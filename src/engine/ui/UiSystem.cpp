#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/InsertionSort.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/io/Resources.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {

constexpr int kMouse = -1;  // pointer id of the mouse; fingers use their own ids

// The climb goes on past the first canvas found, so the outermost one wins.
Canvas* RootCanvasOf(const Component& c) {
    Canvas* root = nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (Canvas* k = t->gameObject().GetComponent<Canvas>()) root = k;
    return root;
}

}  // namespace

struct UiSystem::WalkState {
    enum class Mode { Build, Raycast } mode = Mode::Build;
    // Null means positions are already screen pixels and need no projection.
    const Camera* camera = nullptr;  // world-space canvases
    Camera::Projection projection;   // the camera's, taken once per build
    Vec2 point{0, 0};
    Graphic* hit = nullptr;
};

// The reference can be assigned to, but only before the first Build, which loads the font once.
std::string& UiSystem::FontPath() {
    static std::string path = UiFont::kDefaultPath;
    return path;
}

UiSystem::UiSystem(MainLoop& loop) : loop_(loop) {
    // Room for a HUD and a crowd's health bars, so listing them again in play allocates nothing.
    layoutNodes_.reserve(2048);
    layoutSizes_.reserve(2048);
    layoutCanvases_.reserve(128);
    // Clicks read the frame's finished input, so the input system must take part in the frame too.
    if (!loop.FindSystem<InputSystem>() && !loop.InFrame()) loop.GetSystem<InputSystem>();
}

UiSystem::~UiSystem() = default;

// A canvas listed twice would be drawn twice. The list holds plain pointers, so a canvas has to be
// removed before it is destroyed.
void UiSystem::Add(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void UiSystem::Remove(Canvas* c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
    // Its listed tree is not walked again; a canvas made later at the same address is listed afresh.
    for (size_t k = 0; k < layoutCanvases_.size(); ++k) {
        if (layoutCanvases_[k].canvas != c) continue;
        layoutLiveNodes_ -= layoutCanvases_[k].end - layoutCanvases_[k].first;
        layoutCanvases_.erase(layoutCanvases_.begin() + static_cast<std::ptrdiff_t>(k));
        break;
    }
}

Vec2 UiSystem::screenSize() const { return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)}; }

// Layout goes first so that presses are tested against this frame's rectangles.
void UiSystem::PollInput() {
    Layout();
    HandlePointers();
}

// Nothing is built for a frame that will not be drawn.
void UiSystem::Draw() {
    RenderSystem* render = loop_.FindSystem<RenderSystem>();
    if (!render || !render->WillDrawThisFrame()) return;
    Build();
    render->SubmitUi(list_);
}

// ---- layout ----

void UiSystem::Layout() {
    Vec2 screen = screenSize();
    // Canvases may be added while we go (a RectTransform added below does not add canvases, but
    // handlers could); walk a copy, kept between frames so a steady frame allocates nothing.
    std::vector<Canvas*>& canvases = layoutScratch_;
    canvases.assign(canvases_.begin(), canvases_.end());
    for (Canvas* c : canvases) {
        if (!c->isActiveAndEnabled() || !c->IsRoot()) continue;
        SceneObject& o = c->gameObject();
        CanvasNodes nodes = NodesOf(*c);
        RectTransform* rt = layoutNodes_[nodes.first + 1].rect;
        if (!rt) {
            rt = o.AddComponent<RectTransform>();
            nodes = NodesOf(*c);
        }
        if (c->isScreenSpace()) {
            float s = c->scaleFactor();
            rt->SetDrivenSize(screen / s);
            rt->pivot = {0.5f, 0.5f};
            // The canvas covers the screen wherever it hangs: centred, upright, one unit = s pixels.
            Transform& t = o.transform();
            Vec3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
            Vec3 parentScale = t.parent() ? t.parent()->lossyScale() : Vec3(1, 1, 1);
            Vec3 scale = Vec3(s, s, s) / glm::max(glm::abs(parentScale), Vec3(1e-6f));
            if (t.position() != centre) t.SetPosition(centre);
            if (t.rotation() != Quat(1, 0, 0, 0)) t.SetRotation(Quat(1, 0, 0, 0));
            if (t.localScale() != scale) t.SetLocalScale(scale);
        } else {
            rt->ClearDrivenSize();
        }
        const RectTransform* parent = layoutNodes_[nodes.first].rect;
        LayoutNodes(nodes, parent, parent ? parent->size() : Vec2(0, 0));
    }
}

UiSystem::CanvasNodes UiSystem::NodesOf(const Canvas& canvas) {
    const Transform* up = canvas.transform().parent();
    const SceneObject* parent = up ? &up->gameObject() : nullptr;
    // The parent's count covers the canvas's whole tree and the parent's own components (its rect).
    const uint64_t changes = (parent ? *parent : canvas.gameObject()).treeChanges();
    for (size_t k = 0; k < layoutCanvases_.size(); ++k) {
        CanvasNodes& n = layoutCanvases_[k];
        if (n.canvas != &canvas) continue;
        if (n.parent == parent && n.treeChanges == changes) return n;
        layoutLiveNodes_ -= n.end - n.first;
        layoutCanvases_.erase(layoutCanvases_.begin() + static_cast<std::ptrdiff_t>(k));
        break;
    }
    // Lists of trees that changed are left behind; once they outweigh the live ones, start over.
    if (layoutNodes_.size() > 2 * layoutLiveNodes_ + 256) {
        layoutNodes_.clear();
        layoutCanvases_.clear();
        layoutLiveNodes_ = 0;
    }
    const uint32_t first = static_cast<uint32_t>(layoutNodes_.size());
    // The first node stands for the canvas's parent: its rect is the one the canvas's anchors refer to.
    layoutNodes_.push_back({nullptr, parent ? parent->GetComponent<RectTransform>() : nullptr, -1, 0});
    ListNodes(canvas.gameObject(), -1);
    const uint32_t end = static_cast<uint32_t>(layoutNodes_.size());
    layoutNodes_[first].end = end;
    layoutLiveNodes_ += end - first;
    layoutCanvases_.push_back({&canvas, parent, changes, first, end});
    return layoutCanvases_.back();
}

void UiSystem::ListNodes(SceneObject& o, int parent) {
    const size_t self = layoutNodes_.size();
    layoutNodes_.push_back({&o, o.GetComponent<RectTransform>(), parent, 0});
    for (Transform* child : o.transform().children()) ListNodes(child->gameObject(), static_cast<int>(self));
    layoutNodes_[self].end = static_cast<uint32_t>(layoutNodes_.size());
}

void UiSystem::LayoutNodes(const CanvasNodes& nodes, const RectTransform* parent, Vec2 parentSize) {
    if (layoutSizes_.size() < layoutNodes_.size()) layoutSizes_.resize(layoutNodes_.size());
    // Sizes are handed down rather than asked of each parent again, which would climb to the canvas.
    for (uint32_t i = nodes.first + 1; i < nodes.end;) {
        const LayoutNode& n = layoutNodes_[i];
        if (n.object->destroyed() || !n.object->activeInHierarchy()) {
            i = n.end;
            continue;
        }
        const bool top = n.parent < 0;
        const RectTransform* above = top ? parent : layoutNodes_[static_cast<size_t>(n.parent)].rect;
        const Vec2 aboveSize = top ? parentSize : layoutSizes_[static_cast<size_t>(n.parent)];
        layoutSizes_[i] = n.rect ? n.rect->SyncWithin(above, aboveSize) : Vec2(0, 0);
        ++i;
    }
}

void UiSystem::Walk(SceneObject& o, WalkState& s, float alpha, bool blocks, bool interactable) {
    if (o.destroyed() || !o.activeInHierarchy()) return;
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
        interactable = interactable && g->interactable;
    }
    const bool raycast = s.mode == WalkState::Mode::Raycast;
    // Below a group that lets the pointer through, or one faded out (0 or NaN times any alpha stays so),
    // nothing catches it.
    if (raycast && (!blocks || alpha == 0 || std::isnan(alpha))) return;
    Graphic* graphic = o.GetComponent<Graphic>();
    if (graphic && graphic->enabled()) {
        if (raycast) {
            Vec2 local;
            // Later graphics draw on top, so the last hit of the walk wins.
            if (graphic->raycastTarget && blocks && alpha > 0 &&
                RectTransformUtility::ScreenPointToLocalPoint(o.transform(), s.point, nullptr, local) &&
                graphic->LocalRect().Contains(local))
                s.hit = graphic;
        } else if (alpha > 0) {
            const Mat4& m = o.transform().localToWorldMatrix();
            const UiRect rect = graphic->LocalRect();
            UiBuildContext ctx{*this};
            Vec3 centre = Vec3(m * Vec4(rect.center(), 0, 1));
            Vec3 across = Vec3(m * Vec4(rect.center() + Vec2(1, 0), 0, 1));
            if (s.camera) {
                ctx.pixelsPerUnit =
                    glm::length(Vec2(s.projection.ToScreen(across)) - Vec2(s.projection.ToScreen(centre)));
            } else {
                ctx.pixelsPerUnit = glm::length(Vec2(across - centre));
            }
            if (Button* b = o.GetComponent<Button>(); b && b->enabled()) {
                if (!b->IsInteractable() || !interactable) ctx.tint = {0.78f, 0.78f, 0.78f, 0.5f};
                else if (b->pressed()) ctx.tint = {0.78f, 0.78f, 0.78f, 1};
            }
            mesh_.Clear();
            graphic->Populate(mesh_, rect, ctx);
            Append(mesh_, m, s.camera ? &s.projection : nullptr, s.camera ? s.camera->nearClipPlane : 0, alpha);
        }
    }
    for (Transform* child : o.transform().children()) Walk(child->gameObject(), s, alpha, blocks, interactable);
}

// ---- drawing ----

void UiSystem::Append(const UiMesh& mesh, const Mat4& m, const Camera::Projection* camera, float nearClip,
                      float alpha) {
    if (mesh.indices.empty()) return;
    // All vertices are projected before list_ is touched, so giving up on a point behind the eye
    // leaves no half-written element.
    projected_.resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vec3 world = Vec3(m * Vec4(mesh.vertices[i].position, 0, 1));
        if (camera) {
            world = camera->ToScreen(world);
            // Behind the eye the projection folds over; such an element is not drawn at all.
            if (world.z <= nearClip) return;
        }
        projected_[i] = world;
    }
    const UiImage* texture = &atlas_.image();
    // A new command starts only when the texture changes. Everything here uses the atlas image, so
    // elements join into one run.
    if (list_.commands.empty() || list_.commands.back().texture != texture) {
        UiDrawCommand cmd;
        cmd.texture = texture;
        cmd.firstIndex = static_cast<uint32_t>(list_.indices.size());
        list_.commands.push_back(cmd);
    }
    uint32_t base = static_cast<uint32_t>(list_.vertices.size());
    uint32_t a = static_cast<uint32_t>(std::lround(Clamp01(alpha) * 255.0f));
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UiMeshVertex& v = mesh.vertices[i];
        uint32_t rgba = v.rgba;
        // Only the top byte, the alpha, changes, and adding 127 rounds the division: 200 with a =
        // 128 gives (25600 + 127) / 255 = 100.
        if (a != 255) rgba = (rgba & 0x00ffffffu) | ((((rgba >> 24) * a + 127) / 255) << 24);
        list_.vertices.push_back({projected_[i].x, projected_[i].y, v.uv.x, v.uv.y, rgba});
    }
    // Mesh indices start at zero, so they are shifted past the vertices already in the list.
    for (uint32_t idx : mesh.indices) list_.indices.push_back(base + idx);
    list_.commands.back().indexCount += static_cast<uint32_t>(mesh.indices.size());
}

void UiSystem::Build() {
    Layout();
    if (!fontTried_) {
        fontTried_ = true;
        if (const Result<void> r = font_.Load(FontPath()); !r) Log::Error("UI text is not drawn: {}", r.error().Text());
        // The game's own glyphs the main font lacks (the distance tip's unit) come from a small font
        // shipped with the assets.
        const std::string fallback = Resources::Find(kFallbackFont, ".ttf");
        if (fallback.empty())
            Log::Warning("UI text: {}/resources/{}.ttf not found; characters outside the main font are not drawn",
                         Resources::Root(), kFallbackFont);
        else if (const Result<void> r = font_.LoadFallback(fallback); !r)
            Log::Warning("UI text: {}", r.error().Text());
    }
    font_.BeginFrame(atlas_);
    list_.Clear();

    Camera* camera = Camera::main();
    std::vector<DrawEntry>& world = drawWorld_;
    std::vector<DrawEntry>& screen = drawScreen_;
    world.clear();
    screen.clear();
    for (Canvas* c : canvases_) {
        if (!c->isActiveAndEnabled() || !c->IsRoot()) continue;
        if (c->isScreenSpace()) {
            screen.push_back({c, 0});
        } else if (camera) {
            float depth = glm::dot(c->transform().position() - camera->transform().position(), camera->transform().forward());
            world.push_back({c, depth});
        }
    }
    // World canvases far to near, then screen canvases by sorting order, each drawn over the last.
    InsertionSort(world, [](const DrawEntry& a, const DrawEntry& b) { return a.depth > b.depth; });
    InsertionSort(screen,
                  [](const DrawEntry& a, const DrawEntry& b) { return a.canvas->sortingOrder < b.canvas->sortingOrder; });
    WalkState state;
    state.mode = WalkState::Mode::Build;
    state.camera = camera;
    if (camera) state.projection = camera->projection();
    for (const DrawEntry& e : world) Walk(e.canvas->gameObject(), state, 1, true, true);
    state.camera = nullptr;
    for (const DrawEntry& e : screen) Walk(e.canvas->gameObject(), state, 1, true, true);
}

// ---- pointer ----

Graphic* UiSystem::Raycast(Vec2 point) {
    // Swapped out while walking, in case a walk ever tests the pointer again; kept for the next press.
    std::vector<Canvas*> screen;
    screen.swap(raycastScratch_);
    screen.clear();
    for (Canvas* c : canvases_)
        if (c->isActiveAndEnabled() && c->isScreenSpace() && c->IsRoot()) screen.push_back(c);
    InsertionSort(screen, [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    WalkState state;
    state.mode = WalkState::Mode::Raycast;
    state.point = point;
    for (Canvas* c : screen) Walk(c->gameObject(), state, 1, true, true);
    screen.swap(raycastScratch_);
    return state.hit;
}

// The topmost graphic alone decides: one without a button at or above it blocks any button
// underneath.
Button* UiSystem::ButtonUnder(Vec2 pos) {
    Graphic* g = Raycast(pos);
    if (!g) return nullptr;
    // The press goes to the nearest button at or above the graphic, as long as it takes clicks.
    for (const Transform* t = &g->transform(); t; t = t->parent()) {
        // A disabled component is passed over and the climb goes on, but an enabled button that is
        // not interactable ends the search and swallows the press.
        if (Button* b = t->gameObject().GetComponent<Button>(); b && b->enabled())
            return b->IsInteractable() ? b : nullptr;
    }
    return nullptr;
}

void UiSystem::PointerDown(int id, Vec2 pos) {
    PointerUp(id, pos, true);  // a pointer we still hold as down lost its release
    Button* b = ButtonUnder(pos);
    if (!b) return;
    // Each added press is matched by one AddPress(-1), in PointerUp or in the clean-up of
    // HandlePointers.
    b->AddPress(1);
    // The button may be destroyed while held, so it is kept as a Ref and checked for null before
    // use.
    pointers_.push_back({id, Ref<Button>(b)});
}

void UiSystem::PointerUp(int id, Vec2 pos, bool cancelled) {
    for (size_t i = 0; i < pointers_.size(); ++i) {
        if (pointers_[i].id != id) continue;
        Button* b = pointers_[i].button.Get();
        // The entry is removed before Click, so a handler that reaches pointers_ again does not
        // find this press still held.
        pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!b) return;
        b->AddPress(-1);
        // A click needs the release over the same button that took the press; sliding off first
        // lets go without clicking.
        if (!cancelled && b->isActiveAndEnabled() && ButtonUnder(pos) == b) b->Click();
        return;
    }
}

void UiSystem::HandlePointers() {
    const std::vector<Touch>& touches = Input::touches();
    // Any touch takes precedence, and the mouse is then not read for presses or releases.
    if (!touches.empty()) {
        for (const Touch& t : touches) {
            if (t.phase == TouchPhase::Began) PointerDown(t.fingerId, t.position);
            else if (t.phase == TouchPhase::Ended) PointerUp(t.fingerId, t.position, false);
            else if (t.phase == TouchPhase::Canceled) PointerUp(t.fingerId, t.position, true);
        }
    } else {
        Vec2 mouse = Vec2(Input::mousePosition());
        // Down is handled before up, so a press and release within one frame still click.
        if (Input::GetMouseButtonDown(0)) PointerDown(kMouse, mouse);
        if (Input::GetMouseButtonUp(0)) PointerUp(kMouse, mouse, false);
    }
    // Fingers that vanished without an end (input reset) release what they held.
    for (size_t i = 0; i < pointers_.size();) {
        int id = pointers_[i].id;
        // The mouse still counts as present in the frame of its release, when the button is no
        // longer held.
        bool present = id == kMouse ? Input::GetMouseButton(0) || Input::GetMouseButtonUp(0)
                                    : std::any_of(touches.begin(), touches.end(),
                                                  [id](const Touch& t) { return t.fingerId == id; });
        if (present) {
            ++i;
            continue;
        }
        // Gives the press back without a click. The index stays put after an erase because the
        // next entry has moved into its place.
        if (Button* b = pointers_[i].button.Get()) b->AddPress(-1);
        pointers_.erase(pointers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Returns the first match that is interactable, otherwise the first match at all, or null when
// there is none. The caller can thus tell a blocked button from an absent one. arg counts only
// when matchArg is set.
Button* UiSystem::FindButton(const std::string& handler, bool matchArg, int arg) {
    Button* fallback = nullptr;
    for (const auto& o : loop_.objects()) {
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        Button* b = o->GetComponent<Button>();
        if (!b || !b->enabled() || b->onClick != handler || (matchArg && b->arg != arg)) continue;
        if (b->IsInteractable()) return b;
        if (!fallback) fallback = b;
    }
    return fallback;
}

bool UiSystem::LocalToScreen(const RectTransform& rect, Vec2 local, Vec2& screen) {
    Vec3 world = rect.transform().TransformPoint({local.x, local.y, 0});
    Canvas* root = RootCanvasOf(rect);
    // Layout scales screen canvases so that world units are pixels, and the world position is
    // already the answer. A rect under no canvas is treated the same way.
    if (!root || root->isScreenSpace()) {
        screen = Vec2(world);
        return true;
    }
    Camera* camera = Camera::main();
    // Without a main camera, screen is left unchanged.
    if (!camera) return false;
    Vec3 p = camera->WorldToScreenPoint(world);
    screen = Vec2(p);
    // A point behind the camera returns false although screen has been written, so check the
    // result before using it.
    return p.z > 0;
}

}  // namespace engine
