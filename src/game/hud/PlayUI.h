#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class Animator;
class Button;
class Image;
class RectTransform;
class SceneObject;
class Text;
class Transform;
}  // namespace engine

namespace game {

class AttackRageProgress;
class EnermyProgress;
class EnermySpawnerUI;
class ScreenEdgeTips;

/// The play HUD. Passive: every change on screen comes from an operation another part calls.
class PlayUI : public engine::Component {
    ENGINE_COMPONENT(PlayUI, engine::Component)
public:
    engine::Ref<engine::Text> tipText;
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Image> moneyIcon;
    engine::Ref<engine::Button> nextButton;
    engine::Ref<engine::Animator> coinTextAnim;
    engine::Ref<EnermyProgress> progress;
    /// The rage bar.
    engine::Ref<AttackRageProgress> attackRage;
    engine::Ref<EnermySpawnerUI> SpawnerUI;
    engine::Ref<engine::SceneObject> chooesTower;
    engine::Ref<engine::SceneObject> guide;
    engine::Ref<engine::SceneObject> rageTarget;
    engine::Ref<engine::Text> woodText;
    engine::Ref<engine::Text> stoneText;
    engine::Ref<engine::Animator> woodanimator;
    engine::Ref<engine::Animator> stoneanimator;
    /// Points at the level's ship with its distance; hidden until a ship takes it.
    engine::Ref<ScreenEdgeTips> shipTip;
    /// Counters and bars that pointers and tips stay off, shown right now or not: a bar that comes and
    /// goes must not make a pointer jump.
    std::vector<engine::Ref<engine::RectTransform>> keepClear;

    /// The screen rectangles of `keepClear`, laid out for the current screen.
    void KeepClearRects(std::vector<engine::UiRect>& out) const;
    /// The same, kept while none of them (nor what they hang from) moved or changed shape: every marker
    /// asks for them every frame.
    const std::vector<engine::UiRect>& KeepClearRects() const;
    /// Moves `marker` (with everything it draws) straight down until it covers none of them; the
    /// counters all hang from the top edge, so down is always free. Returns how far it moved, in pixels.
    float KeepClearOf(engine::RectTransform& marker) const;

    /// Money (short form) and "Level " + curLevel.
    void UpdateUI(int curLevel);
    void BlowCoinText();
    engine::Vec3 CollectMoneyPosition() const;
    engine::Vec3 RageTargetPosition() const;
    void AddRageUIFx(engine::Transform* rageUI);
    void ShowRageTargeFx();
    /// Sets the tip text unless `v` is null, then shows the tip line.
    void ShowTip(const std::string* v);
    void ShowTip(const std::string& v) { ShowTip(&v); }
    void HideTip();
    void ShowNextButton();
    void HideNextButton();
    void ShowProgress();
    void HideProgress();
    void ShowChooseTower();
    void HideChooseTower();
    void UpdateWoodText(const std::string& value);
    void UpdateStoneText(const std::string& value);
    void ShowGuide();
    void HideGuide();
    void TestFlyMoney();
    void TestToast();
    void TestHapticsFeedback(float intensity);

private:
    // What the kept rectangles were laid out from: each one's transform stamp (which covers every
    // transform above it), the shape of every rect they hang from (each once: they share their
    // holders) and the size of the topmost ones.
    static constexpr int kClearChain = 8;
    struct ClearedFrom {
        engine::Ref<engine::RectTransform> rect;
        uint64_t stamp = 0;
    };
    struct RectShape {
        engine::Ref<engine::RectTransform> rect;
        engine::Vec2 anchorMin{0, 0}, anchorMax{0, 0}, pivot{0, 0}, sizeDelta{0, 0};
    };
    struct ClearTop {
        engine::Ref<engine::RectTransform> rect;
        engine::Vec2 size{0, 0};
        /// Its chain ended below the cut: a rect given to what it hangs from since would lengthen it.
        bool root = false;
    };
    void RecordShapes() const;
    bool SameShapes() const;
    mutable std::vector<ClearedFrom> clearFrom_;
    mutable std::vector<RectShape> clearShapes_;
    mutable std::vector<ClearTop> clearTops_;
    mutable bool clearRecorded_ = false;
    mutable std::vector<engine::UiRect> clearRects_;

    engine::Routine HideRageTargeFx();
    static void Bump(const engine::Ref<engine::Animator>& animator);
    static void SetActive(const engine::Ref<engine::SceneObject>& o, bool active);
};

}  // namespace game
