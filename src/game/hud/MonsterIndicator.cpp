/*
 * Keeps a HUD ring and arrow pointing at this object's place in the world. InitIndicator takes a
 * widget from the HUD's list and has to come before Show, which places and reveals it; OnFrame
 * then moves it each frame until Hide or the end of the level. If the place is in view the ring
 * sits on it with the arrow down. Otherwise the arrow turns toward it and the ring goes where the
 * line from the screen centre crosses an inner frame.
 */
#include "game/hud/MonsterIndicator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GameManager.h"
#include "game/hud/EnermySpawnerUI.h"
#include "game/hud/PlayUI.h"

namespace game {

ENGINE_REGISTER_COMPONENT(MonsterIndicator) {
    b.Method("InitIndicator", &MonsterIndicator::InitIndicator);
    b.Method("Show", &MonsterIndicator::Show);
    b.Method("Hide", &MonsterIndicator::Hide);
    b.Method("UpdataProgress", &MonsterIndicator::UpdataProgress);
}

void MonsterIndicator::OnCreate() {
    // The frame belongs to the screen the indicator was made for.
    width_ = static_cast<float>(engine::Screen::width);
    height_ = static_cast<float>(engine::Screen::height);
    // On a screen of 1000 by 600 the inset is 120, so the frame's corners are (120, 50), (120,
    // 550), (880, 50) and (880, 550).
    viewLerp = 0.12f * width_;
    la = {viewLerp, 50};
    lb = {viewLerp, height_ - 50};
    ra = {width_ - viewLerp, 50};
    rb = {width_ - viewLerp, height_ - 50};
}

void MonsterIndicator::OnStart() {
    APoint = engine::Vec3(static_cast<float>(engine::Screen::width / 2), static_cast<float>(engine::Screen::height / 2), 0);
}

// Each successful call uses up one widget of the HUD's list. If the manager, HUD, list or widget
// is absent, enemyPos stays empty and the other methods have nothing to move or show.
void MonsterIndicator::InitIndicator() {
    GameManager* gm = GameManager::instance.Get();
    PlayUI* hud = gm ? gm->playUI.Get() : nullptr;
    EnermySpawnerUI* ui = hud ? hud->SpawnerUI.Get() : nullptr;
    engine::SceneObject* widget = ui ? ui->CurPosUI() : nullptr;
    enemyPos = widget;
    hud_ = hud;
    if (!widget) return;
    engine::Transform& t = widget->transform();
    // The child order of the widget matters: the first carries the progress image, the second is
    // the arrow.
    if (engine::Transform* fill = t.GetChild(0)) showTime = fill->gameObject().GetComponent<engine::Image>();
    if (engine::Transform* arrow = t.GetChild(1)) lockTarget = &arrow->gameObject();
}

namespace {
// Once the level is decided the rings would only point at monsters that no longer matter.
bool Decided() {
    const GameManager* gm = GameManager::instance.Get();
    return gm && gm->gp == GamePhase::GameOver;
}
}  // namespace

void MonsterIndicator::Show() {
    if (Decided()) return;
    // Placed before it is activated, so that it does not appear at its old position.
    UpdateIndicator();
    if (engine::SceneObject* w = enemyPos.Get()) w->SetActive(true);
    isShow = true;
}

void MonsterIndicator::Hide() {
    if (engine::SceneObject* w = enemyPos.Get()) w->SetActive(false);
    isShow = false;
}

void MonsterIndicator::UpdataProgress(float value) {
    if (engine::Image* img = showTime.Get()) img->fillAmount = value;
}

void MonsterIndicator::OnFrame() {
    if (!isShow) return;
    if (Decided()) {
        // Hide clears isShow, so later frames stop at the first check, and Show refuses while the
        // level is over.
        Hide();
        return;
    }
    UpdateIndicator();
}

// UpdateIndicator passes onSpot as true for a spawner in view. For a place on the frame it is
// false, and the arrow keeps the direction it was just given.
void MonsterIndicator::Place(engine::Vec3 p, bool onSpot) {
    engine::SceneObject* w = enemyPos.Get();
    if (!w) return;
    // The projected point's depth is dropped, since the widget lives in the flat screen UI.
    w->transform().SetPosition(engine::Vec3(p.x, p.y, 0));
    // Near the top the frame runs under the counters and bars; the ring goes below them instead.
    PlayUI* hud = hud_.Get();
    engine::RectTransform* r = w->GetComponent<engine::RectTransform>();
    if (!hud || !r) return;
    // A spawner hidden under the counters: the arrow points up at it rather than down at grass, and
    // the ring goes far enough down for the arrow too.
    if (hud->KeepClearOf(*r) > 0 && onSpot) {
        UILookAt(lockTarget.Get(), engine::Vec3(0, 1, 0), engine::Vec3(0, 1, 0));
        hud->KeepClearOf(*r);
    }
}

void MonsterIndicator::UpdateIndicator() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam || !enemyPos) return;
    // Aims 3 units above the object's origin.
    BPoint = cam->WorldToScreenPoint(transform().position() + engine::Vec3(0, 3, 0));
    const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
    if (IsOnScreen(BPoint, W, H)) {
        // The arrow points along +y when unturned, so half a turn makes it point down at the
        // spawner.
        if (engine::SceneObject* arrow = lockTarget.Get()) arrow->transform().SetEulerAngles(engine::Vec3(0, 0, 180));
        Place(BPoint, true);
        return;
    }
    UILookAt(lockTarget.Get(), BPoint - APoint, engine::Vec3(0, 1, 0));
    OnLinearAlgebra(BPoint, APoint);
}

// The borders are excluded: a point exactly on one counts as off the screen.
bool MonsterIndicator::IsOnScreen(engine::Vec3 p, float W, float H) { return p.x > 0 && p.x < W && p.y > 0 && p.y < H; }

void MonsterIndicator::UILookAt(engine::SceneObject* ctrlObj, engine::Vec3 dir, engine::Vec3 lookAxis) {
    if (!ctrlObj) return;
    const float len = glm::length(dir), axisLen = glm::length(lookAxis);
    // A vector of almost no length has no direction to normalise; the arrow keeps its current
    // turn.
    if (len <= 1e-6f || axisLen <= 1e-6f) return;
    const engine::Vec3 from = lookAxis / axisLen, to = dir / len;
    // The shortest turn from the axis to the direction; straight opposite turns about z.
    engine::Quat q;
    const float d = glm::dot(from, to);
    // For opposite vectors both 1 + d and the cross product approach zero, leaving nothing to
    // normalise.
    if (d < -0.999999f)
        q = glm::angleAxis(glm::pi<float>(), engine::Vec3(0, 0, 1));
    else {
        const engine::Vec3 c = glm::cross(from, to);
        // Adding 1 to the dot product gives the half-angle quaternion without trigonometry. From
        // +y to +x, d is 0 and the cross product is (0, 0, -1), which normalises to a turn of -90
        // degrees about z.
        q = glm::normalize(engine::Quat(1 + d, c.x, c.y, c.z));
    }
    const engine::Vec3 e = engine::EulerFromQuat(q);
    ctrlObj->transform().SetEulerAngles(engine::Vec3(e.x, 0, e.z));
}

void MonsterIndicator::OnLinearAlgebra(engine::Vec3 pos1, engine::Vec3 pos2) {
    const engine::Vec2 p1(pos1.x, pos1.y), p2(pos2.x, pos2.y);
    // Tries the left, right, lb-rb and la-ra edges and stops at the first hit, whose point
    // GetPoint has left in `target`. If none is hit, the ring stays where it was.
    if (GetPoint(p1, p2, la, lb) || GetPoint(p1, p2, ra, rb) || GetPoint(p1, p2, lb, rb) || GetPoint(p1, p2, la, ra))
        Place(target, false);
}

// Crosses the line p1-p2 with p3-p4, where p3-p4 counts as endless: the point must be on the
// screen and between p1 and p2, but may lie beyond the edge's corners. The order of the tests in
// OnLinearAlgebra therefore decides when two edges would do.
bool MonsterIndicator::GetPoint(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, engine::Vec2 p4) {
    const double a = double(p3.y) * p4.x - double(p3.x) * p4.y;
    const double b = double(p1.y) * p2.x - double(p1.x) * p2.y;
    const double c = (double(p2.y) - p1.y) * (double(p3.x) - p4.x) - (double(p1.x) - p2.x) * (double(p4.y) - p3.y);
    // For (-500, 300) to (500, 300) and the left edge (120, 50)-(120, 550), a = -60000, b = 300000
    // and c = 500000, giving x = 120 and then y = 300.
    const double x = ((double(p1.x) - p2.x) * a - b * (double(p3.x) - p4.x)) / c;
    // Parallel lines give no finite crossing.
    if (!std::isfinite(x) || x < 0) return false;
    const double y = (b * (double(p4.y) - p3.y) - (double(p2.y) - p1.y) * a) / c;
    if (!std::isfinite(y) || y < 0 || x > width_ || y > height_) return false;
    const engine::Vec2 cross(static_cast<float>(x), static_cast<float>(y));
    // Rejects the edge on the far side of the centre, which the extended line also crosses.
    if (!GetOnLine(p1, p2, cross)) return false;
    target = engine::Vec3(cross, 0);
    return true;
}

bool MonsterIndicator::GetOnLine(engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3) const {
    // A fixed 0.001 px is below what floats hold at screen distances; scale it with the screen.
    const double tolerance = 1e-5 * std::max(1.0f, std::max(width_, height_));
    auto dist = [](engine::Vec2 u, engine::Vec2 v) { return std::hypot(double(u.x) - v.x, double(u.y) - v.y); };
    // A point on the segment splits it into two parts that add up to its length. In the example
    // the left edge gives 620 + 380 - 1000 = 0, while the right edge at x = 880 gives 1380 + 380 -
    // 1000 = 760. The tolerance on a screen 1000 wide is 0.01 pixels.
    const double d = dist(p1, p3) + dist(p2, p3) - dist(p1, p2);
    return std::fabs(d) <= tolerance;
}

}  // namespace game
