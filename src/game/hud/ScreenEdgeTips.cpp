/*
 * Keeps a tip on the line between two objects in screen space. OnStart builds an inset frame once,
 * and each frame UpdateImp projects both objects, looks for the point where their segment crosses
 * the frame and puts the tip there, or just above the target if that is inside. The HUD then
 * pushes the tip off its counters. Nothing moves while the starting object is missing or outside
 * the frame.
 */
#include "game/hud/ScreenEdgeTips.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "game/hud/PlayUI.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ScreenEdgeTips) {
    b.Field("distanceLabel", &ScreenEdgeTips::distanceLabel);
    b.Field("directContainer", &ScreenEdgeTips::directContainer);
    b.Field("prefabWidth", &ScreenEdgeTips::prefabWidth);
    b.Field("fromHero", &ScreenEdgeTips::fromHero);
    b.Field("toHero", &ScreenEdgeTips::toHero);
    b.Field("uicamera", &ScreenEdgeTips::uicamera);
    b.Field("hideOverTarget", &ScreenEdgeTips::hideOverTarget);
}

void ScreenEdgeTips::OnStart() {
    // The width is in canvas units; the frame is in screen pixels.
    const engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    // Half the width, so a tip centred on the frame stays on screen. A width of 100 at a canvas
    // scale of 2 insets the frame by 100 pixels.
    const float h = prefabWidth * 0.5f * (canvas && canvas->isScreenSpace() ? canvas->scaleFactor() : 1.0f);
    const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
    const engine::Vec2 bl(h, h), tl(h, H - h), tr(W - h, H - h), br(W - h, h);
    // The order matters: PointIsInScreen takes the bottom-left corner from the first line's start
    // and the top-right corner from the second line's end.
    screenLines = {Line2D(bl, tl), Line2D(tl, tr), Line2D(tr, br), Line2D(br, bl)};
    mainCamera = engine::Camera::main();
    hud_ = GetComponentInParent<PlayUI>();
}

bool ScreenEdgeTips::PointIsInScreen(engine::Vec2 pos) const {
    if (screenLines.size() < 2) return false;
    const engine::Vec2 bl = screenLines[0].point1, tr = screenLines[1].point2;
    return pos.x > bl.x && pos.x < tr.x && pos.y > bl.y && pos.y < tr.y;
}

engine::Vec2 ScreenEdgeTips::WorldToScreenPoint(engine::Vec3 pos) const {
    engine::Camera* cam = mainCamera.Get();
    // Without a camera the result is (0, 0), which UpdateImp treats as having no target position.
    if (!cam) return {0, 0};
    const engine::Vec3 s = cam->WorldToScreenPoint(pos);
    return {s.x, s.y};
}

std::string ScreenEdgeTips::DistanceText(double distance) {
    // std::round moves halves away from zero, so they are redone below: 2.5 first gives 3, then 2
    // * round(1.25) = 2, while 3.5 stays at 4.
    double r = std::round(distance);
    // Halves go to the even neighbour.
    if (std::fabs(distance - std::trunc(distance)) == 0.5) r = 2.0 * std::round(distance / 2.0);
    return fmt::format("{0}米", static_cast<long long>(r));
}

void ScreenEdgeTips::PlaceAt(engine::Vec2 screenPoint, engine::Vec2 offset) {
    engine::RectTransform* container = directContainer.Get();
    engine::RectTransform* self = GetComponent<engine::RectTransform>();
    if (!container || !self) return;
    engine::Vec2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*container, screenPoint, uicamera.Get(), local))
        return;
    // The offset is added after the conversion, so it is in the container's local units and not in
    // pixels. Setting the position anew each time also keeps the downward shift from KeepClearOf
    // from adding up over frames.
    self->SetAnchoredPosition(local + offset);
    if (PlayUI* hud = hud_.Get()) hud->KeepClearOf(*self);
}

void ScreenEdgeTips::SetShown(bool shown) {
    // Fades instead of deactivating the object, which would stop OnFrame and leave the tip unable
    // to come back.
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>()) group->alpha = shown ? 1.0f : 0.0f;
}

void ScreenEdgeTips::UpdateImp() {
    engine::SceneObject* from = fromHero.Get();
    if (!from) return;
    engine::SceneObject* toObj = toHero.Get();
    const engine::Vec2 a = WorldToScreenPoint(from->transform().position());
    const engine::Vec2 b = toObj ? WorldToScreenPoint(toObj->transform().position()) : engine::Vec2(0, 0);
    if ((b.x == 0 && b.y == 0) || !PointIsInScreen(a)) return;

    const Line2D segment(a, b);
    bool placed = false;
    for (const Line2D& edge : screenLines) {
        engine::Vec2 crossing;
        if (segment.Intersection(edge, crossing) == Line2D::CROSS) {
            engine::Log::Debug("有交点 ");
            PlaceAt(crossing, engine::Vec2(0, 0));
            SetShown(true);
            placed = true;
            // The segment starts inside the frame, so it leaves through one edge, or through two
            // at a corner, where the first match is enough.
            break;
        }
    }
    if (!placed && PointIsInScreen(b)) {
        PlaceAt(b, engine::Vec2(0, 50));
        SetShown(!hideOverTarget);
    }
    // The distance is measured in the world, not on screen, and is refreshed even if the tip was
    // not placed this frame.
    if (engine::Text* label = distanceLabel.Get(); label && toObj)
        label->text = DistanceText(glm::distance(toObj->transform().position(), from->transform().position()));
}

}  // namespace game
