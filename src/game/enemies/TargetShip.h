#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
class Text;
class Transform;
}  // namespace engine

namespace game {

class PlayerControl;
class ScreenEdgeTips;

/// The boat at the shore: stocked with the level's wood in visible stages, then the character rows
/// away on it and the level is won.
class TargetShip final : public engine::Component {
    ENGINE_COMPONENT(TargetShip, engine::Component)
public:
    // ---- level data ----
    /// The wood counter above the ship.
    engine::Ref<engine::SceneObject> canvas;
    /// Its children in order are the stage models.
    engine::Ref<engine::SceneObject> ship;
    engine::Ref<engine::Text> woodText;
    /// Shown as the ship leaves.
    engine::Ref<engine::SceneObject> targetFx;
    std::vector<engine::Ref<engine::SceneObject>> upgradeFx;
    engine::Ref<engine::SceneObject> loadctionFx;
    engine::Ref<engine::Transform> escapeStarPos;
    engine::Ref<engine::Transform> escapeEndPos;

    // ---- running values ----
    /// Wood required; set by InitValue before the first frame.
    int needWood = 0;
    engine::Ref<PlayerControl> player;
    float addWoodTimer = 0;
    /// Pieces per second taken from the character.
    float addWoodSpeed = 20;
    int currentWood = 0;
    /// The departure has been triggered.
    bool isOver = false;
    int upgradeCount = 0;
    int currnetUpgrade = 0;
    int partValue = 0;
    /// Wood total at which the next stage shows.
    int upgradeEdge = 0;

    void OnStart() override;
    void OnTriggerStay(engine::Collider& other) override;

    void InitValue(int needWood);
    /// Shows the wood counter.
    void GameStart();
    /// One physics step of contact with the character.
    void AddWood();
    void UpdateWoodText();
    void HideCanvas();
    void GameSuccess();

private:
    void InitShip();
    /// The HUD's ship tip, when there is a HUD.
    ScreenEdgeTips* Tip() const;
    void UpgradeShip();
    engine::Routine HideCurrentUpgradeFx(engine::Ref<engine::SceneObject> fx, float delay);
};

}  // namespace game
