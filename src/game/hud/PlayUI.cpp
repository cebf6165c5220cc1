/*
 * Drives the play scene's HUD: counters, tips, buttons and effects on one side, and on the other
 * the screen areas that markers must not cover. Display calls skip widgets that are not assigned.
 * KeepClearOf takes its obstacles from KeepClearRects, which hands back stored rectangles as long
 * as SameShapes finds the listed rects unchanged. Otherwise it lays them out again, stamps them
 * and lets RecordShapes note what the next comparison needs. Those stored lists describe one and
 * the same layout, so a rebuild has to refresh them together.
 */
#include "game/hud/PlayUI.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/AudioManager.h"
#include "game/data/Haptics.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/AttackRageProgress.h"
#include "game/hud/EnermyProgress.h"
#include "game/hud/EnermySpawnerUI.h"
#include "game/hud/ScreenEdgeTips.h"
#include "game/hud/ToastManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(PlayUI) {
    b.Field("tipText", &PlayUI::tipText);
    b.Field("coinText", &PlayUI::coinText);
    b.Field("levelText", &PlayUI::levelText);
    b.Field("moneyIcon", &PlayUI::moneyIcon);
    b.Field("nextButton", &PlayUI::nextButton);
    b.Field("coinTextAnim", &PlayUI::coinTextAnim);
    b.Field("progress", &PlayUI::progress);
    b.Field("attackRage", &PlayUI::attackRage);
    b.Field("SpawnerUI", &PlayUI::SpawnerUI);
    b.Field("shipTip", &PlayUI::shipTip);
    b.Field("chooesTower", &PlayUI::chooesTower);
    b.Field("guide", &PlayUI::guide);
    b.Field("rageTarget", &PlayUI::rageTarget);
    b.Field("woodText", &PlayUI::woodText);
    b.Field("stoneText", &PlayUI::stoneText);
    b.Field("woodanimator", &PlayUI::woodanimator);
    b.Field("stoneanimator", &PlayUI::stoneanimator);
    b.Field("keepClear", &PlayUI::keepClear);
    b.Method("ShowRageTargeFx", &PlayUI::ShowRageTargeFx);
    b.Method("HideTip", &PlayUI::HideTip);
    b.Method("ShowNextButton", &PlayUI::ShowNextButton);
    b.Method("HideNextButton", &PlayUI::HideNextButton);
    b.Method("TestFlyMoney", &PlayUI::TestFlyMoney);
    b.Method("TestToast", &PlayUI::TestToast);
    b.Method("TestHapticsFeedback", &PlayUI::TestHapticsFeedback);
}

namespace {
void Tap() {
    if (AudioManager::instance) AudioManager::instance->Tap();
}
}  // namespace

namespace {
/// Screen bounds of the corners of `r`.
engine::UiRect Bounds(const engine::RectTransform& r) {
    // Minimum and maximum over all four corners, so a turned or mirrored rect still gives no
    // negative size.
    engine::Vec3 c[4];
    r.GetWorldCorners(c);
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const engine::Vec3& p : c) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

engine::UiRect Union(const engine::UiRect& a, const engine::UiRect& b) {
    const float x0 = std::min(a.xMin(), b.xMin()), y0 = std::min(a.yMin(), b.yMin());
    return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}

/// A hidden bar is not laid out by the UI: place it and its parents for this screen first.
engine::UiRect LaidOut(engine::RectTransform& r) {
    // Collected from the rect upward, then walked back from the outermost parent down, because a
    // child's place depends on its parent's. The value of anchoredPosition() is dropped: the call
    // is made for the placing it does. At most eight levels are handled.
    engine::RectTransform* chain[8];
    int n = 0;
    for (engine::RectTransform* p = &r; p && n < 8; p = p->parentRect()) chain[n++] = p;
    while (n > 0) chain[--n]->anchoredPosition();
    return Bounds(r);
}

/// What `marker` draws: its own rect and every shown graphic under it (a ring's arrow sticks out).
void DrawnBounds(const engine::Transform& t, engine::UiRect& out) {
    // A hidden child is skipped with everything below it. A child without a graphic adds nothing
    // itself, but its own children are still looked at. The result only grows from the rect the
    // caller put in.
    for (const engine::Transform* c : t.children()) {
        const engine::SceneObject& o = c->gameObject();
        if (!o.activeSelf()) continue;
        if (const auto* r = o.GetComponent<engine::RectTransform>(); r && o.GetComponent<engine::Graphic>())
            out = Union(out, Bounds(*r));
        DrawnBounds(*c, out);
    }
}

// The comparisons are strict, so rects that merely share an edge do not overlap. KeepClearOf
// relies on this: it moves a marker exactly to a block's edge.
bool Overlap(const engine::UiRect& a, const engine::UiRect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}
}  // namespace

void PlayUI::KeepClearRects(std::vector<engine::UiRect>& out) const {
    // The copy replaces whatever the caller's vector held.
    const std::vector<engine::UiRect>& rects = KeepClearRects();
    out.assign(rects.begin(), rects.end());
}

// Notes the anchors, pivot and size of each listed rect and its parents, for SameShapes to compare
// later. A parent shared by several bars is stored once.
void PlayUI::RecordShapes() const {
    clearShapes_.clear();
    clearTops_.clear();
    for (const engine::Ref<engine::RectTransform>& ref : keepClear) {
        engine::RectTransform* r = ref.Get();
        if (!r) continue;
        // The same chain LaidOut places.
        engine::RectTransform* top = r;
        int depth = 0;
        for (engine::RectTransform* p = r; p && depth < kClearChain; p = p->parentRect(), ++depth) {
            const bool known = std::any_of(clearShapes_.begin(), clearShapes_.end(),
                                           [p](const RectShape& s) { return s.rect.Get() == p; });
            if (!known) clearShapes_.push_back({p, p->anchorMin, p->anchorMax, p->pivot, p->sizeDelta});
            top = p;
        }
        auto it = std::find_if(clearTops_.begin(), clearTops_.end(),
                               [top](const ClearTop& t) { return t.rect.Get() == top; });
        // When the walk stops at the depth limit, the parents above are not recorded; a resize up
        // there can then show only through the size of this top rect.
        if (it == clearTops_.end()) it = clearTops_.insert(clearTops_.end(), ClearTop{top, top->size(), false});
        // Stopping short of the limit means there were no more parents, so this rect is a root.
        // SameShapes then also rejects the stored result if it has since gained a parent.
        if (depth < kClearChain) it->root = true;
    }
    clearRecorded_ = true;
}

bool PlayUI::SameShapes() const {
    // Comparing the sizes first keeps clearFrom_[i] in range below.
    if (!clearRecorded_ || clearFrom_.size() != keepClear.size()) return false;
    for (size_t i = 0; i < keepClear.size(); ++i) {
        const engine::RectTransform* r = keepClear[i].Get();
        const ClearedFrom& was = clearFrom_[i];
        // The stamp reads along the parent chain, and a new parent changes it: the chain is the same one.
        if (was.rect.Get() != r || (r && was.stamp != r->transform().changeStamp())) return false;
    }
    for (const RectShape& s : clearShapes_) {
        const engine::RectTransform* p = s.rect.Get();
        // A recorded rect that now reads null forces a rebuild. The loop over keepClear would let
        // it through, as null there equals null.
        if (!p || p->anchorMin != s.anchorMin || p->anchorMax != s.anchorMax || p->pivot != s.pivot ||
            p->sizeDelta != s.sizeDelta)
            return false;
    }
    for (const ClearTop& t : clearTops_) {
        const engine::RectTransform* top = t.rect.Get();
        if (!top || (t.root && top->parentRect()) || top->size() != t.size) return false;
    }
    return true;
}

const std::vector<engine::UiRect>& PlayUI::KeepClearRects() const {
    if (SameShapes()) return clearRects_;
    clearRects_.clear();
    // One entry per listed rect, with null ones left at their default, so indexes match keepClear.
    // clearRects_ skips the nulls and may be shorter.
    clearFrom_.assign(keepClear.size(), ClearedFrom{});
    for (size_t i = 0; i < keepClear.size(); ++i) {
        engine::RectTransform* r = keepClear[i].Get();
        if (!r) continue;
        clearRects_.push_back(LaidOut(*r));
        // Taken after the lay-out, which may have moved it into place.
        clearFrom_[i] = {r, r->transform().changeStamp()};
    }
    RecordShapes();
    return clearRects_;
}

// Lowers the marker until it is clear of the listed bars and returns the distance moved, 0 if it
// stayed. The drop starts from the marker's present position, so place it anew before each call,
// or it stays lowered after the bars change. Nothing here limits how far down it goes.
float PlayUI::KeepClearOf(engine::RectTransform& marker) const {
    const engine::Canvas* canvas = GetComponent<engine::Canvas>();
    // A few canvas units of air, so a pointer does not sit flush against a counter.
    const float gap = 6.0f * (canvas ? canvas->scaleFactor() : 1.0f);
    engine::UiRect drawn = Bounds(marker);
    DrawnBounds(marker.transform(), drawn);
    const std::vector<engine::UiRect>& blocks = KeepClearRects();
    float drop = 0;
    // Each pass clears one rectangle by moving down, so it ends within as many passes as there are.
    for (size_t pass = 0; pass <= blocks.size(); ++pass) {
        // Dropping below one block can push the marker into another that was already checked, so
        // the blocks are gone through again until a pass moves nothing.
        bool moved = false;
        for (const engine::UiRect& block : blocks) {
            const engine::UiRect padded{block.x - gap, block.y - gap, block.width + 2 * gap, block.height + 2 * gap};
            engine::UiRect at = drawn;
            at.y -= drop;
            if (!Overlap(at, padded)) continue;
            // With a gap of 6, a block from y 950 to 1000 is padded to 944 to 1006. A marker from
            // 900 to 960 drops by 960 - 944 = 16 and ends at 884 to 944, just touching.
            drop += at.yMax() - padded.yMin();
            moved = true;
        }
        if (!moved) break;
    }
    if (drop <= 0) return 0;
    engine::Transform& t = marker.transform();
    const engine::Vec3 p = t.position();
    t.SetPosition(engine::Vec3(p.x, p.y - drop, p.z));
    return drop;
}

void PlayUI::SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

void PlayUI::Bump(const engine::Ref<engine::Animator>& animator) {
    if (!animator) return;
    // A counter's animator starts disabled: its first change plays the entry animation.
    if (animator->enabled()) animator->SetTrigger("Show");
    else animator->SetEnabled(true);
}

void PlayUI::UpdateUI(int curLevel) {
    // The money is read from the game data here, while the level comes from the caller, so call
    // this after the money has changed.
    if (coinText) coinText->text = G::FormatNum(G::dc.GetMoney());
    if (levelText) levelText->text = "Level " + std::to_string(curLevel);
}

void PlayUI::BlowCoinText() { Bump(coinTextAnim); }

engine::Vec3 PlayUI::CollectMoneyPosition() const {
    // Without an icon the HUD's own position serves, so flying coins still have a target.
    return moneyIcon ? moneyIcon->transform().position() : transform().position();
}

engine::Vec3 PlayUI::RageTargetPosition() const {
    return rageTarget ? rageTarget->transform().position() : transform().position();
}

void PlayUI::AddRageUIFx(engine::Transform* rageUI) {
    if (!rageUI || !rageTarget) return;
    // Parented first, because the zeroed position and angles count relative to the new parent;
    // shown last, once it is in place.
    rageUI->SetParent(&rageTarget->transform(), false);
    rageUI->SetLocalPosition(engine::Vec3(0));
    rageUI->SetLocalEulerAngles(engine::Vec3(0));
    rageUI->gameObject().SetActive(true);
}

void PlayUI::ShowRageTargeFx() {
    if (!rageTarget) return;
    rageTarget->SetActive(true);
    StartRoutine(HideRageTargeFx(), "HideRageTargeFx");
}

engine::Routine PlayUI::HideRageTargeFx() {
    co_await engine::WaitSeconds(0.5f);
    // Goes through the helper, which tests the target again: it may have gone during the wait.
    SetActive(rageTarget, false);
}

void PlayUI::ShowTip(const std::string* v) {
    if (!tipText) return;
    // A null text shows the tip again with the words it already has.
    if (v) tipText->text = *v;
    tipText->gameObject().SetActive(true);
}

void PlayUI::HideTip() {
    if (tipText) tipText->gameObject().SetActive(false);
}

void PlayUI::ShowNextButton() {
    if (nextButton) nextButton->gameObject().SetActive(true);
}
void PlayUI::HideNextButton() {
    if (nextButton) nextButton->gameObject().SetActive(false);
}

void PlayUI::ShowProgress() {
    if (progress) progress->Show();
}
void PlayUI::HideProgress() {
    if (progress) progress->Hide();
}

void PlayUI::ShowChooseTower() { SetActive(chooesTower, true); }
void PlayUI::HideChooseTower() { SetActive(chooesTower, false); }

void PlayUI::UpdateWoodText(const std::string& value) {
    // The text is set before the animation starts, so the counter moves with its new value.
    if (woodText) woodText->text = value;
    Bump(woodanimator);
}

void PlayUI::UpdateStoneText(const std::string& value) {
    if (stoneText) stoneText->text = value;
    Bump(stoneanimator);
}

void PlayUI::ShowGuide() { SetActive(guide, true); }
void PlayUI::HideGuide() { SetActive(guide, false); }

void PlayUI::TestFlyMoney() {
    Tap();
    // The integer division sets the number of coins: an amount of 137 sends 13 coins, yet the
    // whole 137 is passed on as the sum.
    const int n = engine::Random::Range(50, 200);
    if (GameManager::instance) GameManager::instance->FlyCoins(n, n / 10, transform().position());
}

void PlayUI::TestToast() {
    Tap();
    ToastManager::Show("This is a test toast!", 1);
}

// Unlike the other two tests, this one plays no tap sound; the intensity is passed on unchanged.
void PlayUI::TestHapticsFeedback(float intensity) { Haptics::Feedback(intensity); }

}  // namespace game
