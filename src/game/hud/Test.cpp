/*
 * Keeps a label image on the screen edge in the direction of a target and hides it while the
 * target is in view. Each frame GetV3AndV4 picks one edge, inset by half the label, and stores its
 * ends in v3 and v4. CalculateCrossPoint then intersects that edge with the screen line from go to
 * targetGo and converts the result to canvas space. OnStart has to measure the label first, or the
 * inset stays 0.
 */
#include "game/hud/Test.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Test) {
    b.Field("go", &Test::go);
    b.Field("targetGo", &Test::targetGo);
    b.Field("labelUI_img", &Test::labelUI_img);
}

namespace {
engine::Vec2 Screen2(const engine::Vec3& world) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return {0, 0};
    const engine::Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}
}  // namespace

void Test::OnStart() {
    engine::Image* img = labelUI_img.Get();
    engine::RectTransform* rect = img ? img->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    const engine::Vec2 size = rect->size();
    labelUI_HalfWidth = size.x * 0.5f;
    labelUI_HalfHeight = size.y * 0.5f;
}

void Test::OnAfterFrame() {
    engine::Image* img = labelUI_img.Get();
    engine::SceneObject* from = go.Get();
    engine::SceneObject* to = targetGo.Get();
    if (!img || !from || !to) return;
    img->SetEnabled(!IsInView(to->transform().position()));
    // Must run before the crossing is computed, because it fills v3 and v4 for this frame.
    GetV3AndV4();
    const engine::Vec2 p = CalculateCrossPoint(from->transform().position(), to->transform().position(), v3, v4);
    img->transform().SetLocalPosition(engine::Vec3(p, 0));
}

bool Test::IsInView(engine::Vec3 worldPos) const {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    const engine::Vec3 toPoint = worldPos - cam->transform().position();
    // The length test comes first because normalising a zero vector gives NaN. The dot product
    // rejects points beside or behind the camera, whose viewport coordinates could otherwise still
    // fall within 0 to 1.
    if (glm::length(toPoint) <= 1e-6f || glm::dot(cam->transform().forward(), glm::normalize(toPoint)) <= 0) return false;
    const engine::Vec3 v = cam->WorldToViewportPoint(worldPos);
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

void Test::GetV3AndV4() {
    engine::SceneObject* from = go.Get();
    engine::SceneObject* to = targetGo.Get();
    if (!from || !to) return;
    const engine::Vec2 d = Screen2(to->transform().position()) - Screen2(from->transform().position());
    const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
    float angle;
    // The larger screen offset picks the edge. On an 800 by 600 screen with a half width of 50, an
    // offset of (600, 150) takes the right edge, from (750, 0) to (750, 600).
    if (std::fabs(d.x) > std::fabs(d.y)) {
        const float x = d.x > 0 ? W - labelUI_HalfWidth : labelUI_HalfWidth;
        v3 = {x, 0};
        v4 = {x, H};
        angle = d.x > 0 ? -135.0f : 45.0f;
    } else {
        const float y = d.y > 0 ? H - labelUI_HalfHeight : labelUI_HalfHeight;
        v3 = {0, y};
        v4 = {W, y};
        angle = d.y > 0 ? -40.0f : -220.0f;
    }
    if (engine::Image* img = labelUI_img.Get()) img->transform().SetEulerAngles(engine::Vec3(0, 0, angle));
}

engine::Vec2 Test::CrossOnScreen(engine::Vec2 s1, engine::Vec2 s2, engine::Vec2 e1, engine::Vec2 e2, float W, float H) {
    // Two-point form throughout: vertical and horizontal lines need no slope.
    const engine::Vec2 r = s2 - s1, e = e2 - e1;
    const double denom = double(r.x) * e.y - double(r.y) * e.x;
    const double scale = std::max(1e-6, double(glm::length(r)) * glm::length(e));
    // The tolerance grows with the product of both lengths, so the parallel test depends on the
    // angle and not on how long the lines are. It also catches a zero-length line, as when both
    // objects share a screen point.
    if (std::fabs(denom) <= 1e-9 * scale) {
        const engine::Vec2 w = e1 - s1;
        const bool same = std::fabs(double(w.x) * r.y - double(w.y) * r.x) <= 1e-6 * std::max(1e-6, scale);
        if (same)
            engine::Log::Warning("两条线共线，没有交点");
        else
            engine::Log::Warning("两条线平行，没有交点");
        return {0, 0};
    }
    // t is the position along s1-s2. From (400, 300) to (1000, 450) against the edge x = 750 it is
    // 210000 / 360000, about 0.583, giving (750, 387.5).
    const double t = ((double(e1.x) - s1.x) * e.y - (double(e1.y) - s1.y) * e.x) / denom;
    const double x = s1.x + t * r.x, y = s1.y + t * r.y;
    return {static_cast<float>(std::clamp(x, 0.0, double(W))), static_cast<float>(std::clamp(y, 0.0, double(H)))};
}

engine::Vec2 Test::CalculateCrossPoint(engine::Vec3 p, engine::Vec3 q, engine::Vec2 e1, engine::Vec2 e2) const {
    const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
    const engine::Vec2 screen = CrossOnScreen(Screen2(p), Screen2(q), e1, e2, W, H);
    engine::SceneObject* canvas = engine::MainLoop::Current().Find("Canvas");
    engine::RectTransform* rect = canvas ? canvas->GetComponent<engine::RectTransform>() : nullptr;
    // Without a canvas rectangle the result stays in screen pixels.
    engine::Vec2 local = screen;
    if (rect) engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screen, nullptr, local);
    return local;
}

}  // namespace game
