#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
class Collider;
class Material;
class Renderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

class BloodValueShow;
class LevelControl;
class NeedItemsCanvas;
class PlayerControl;

/// A tower on a foundation: grows stage by stage from carried pieces, then searches for enemies and
/// fires; shows damage on its turret blocks, is repaired from carried pieces, and gives its foundation
/// back when destroyed.
class Tower : public engine::Component {
    ENGINE_COMPONENT(Tower, engine::Component)
public:
    // ---- construction ----
    int HP = 100;
    int needWood = 100;
    int needStone = 0;
    int currentWood = 0;
    int currentStone = 0;
    /// Pieces per second and material while building.
    float addBMSpeed = 8;
    float addBMWTimer = 0;
    float addBMSTimer = 0;
    /// Its children are the stages, first to last.
    engine::Ref<engine::SceneObject> supports;
    int buildCount = 0;
    int currentBuild = 0;
    int partValue = 0;
    int buildEdge = 0;
    /// Complete.
    bool isBuilding = false;

    // ---- health and repair ----
    int currentHp = 0;
    int parthp = 0;
    /// Repairs per second.
    float fixSpeed = 1;
    int fixHP = 20;
    int fixNeedWood = 2;
    int fixNeedStone = 0;
    int curFixWood = 0;
    int curFixStone = 0;
    float consumWoodTimer = 0;
    float consumStoneTimer = 0;
    bool isStartFix = false;
    bool isDestory = false;
    bool isFlash = false;
    float harmFlashTimer = 0;
    float flashDuration = 0;

    // ---- looks ----
    /// Turret blocks bottom first: intact looks, damaged looks, the blocks themselves.
    std::vector<engine::Ref<engine::SceneObject>> firstList;
    std::vector<engine::Ref<engine::SceneObject>> secondList;
    std::vector<engine::Ref<engine::SceneObject>> turretList;
    engine::Ref<engine::SceneObject> turretDamage1;
    std::vector<engine::Ref<engine::Renderer>> towerTurret;
    std::vector<engine::Ref<engine::Renderer>> towerTurret2;
    std::shared_ptr<engine::Material> flashMaterial;
    std::shared_ptr<engine::Material> flashMaterial2;
    engine::Ref<BloodValueShow> bloodShow;
    engine::Ref<engine::SceneObject> rangeShow;
    engine::Ref<engine::SceneObject> repairCanvas;
    engine::Ref<NeedItemsCanvas> itemsCanvas;
    engine::Ref<engine::Transform> needItemsPos;
    engine::Ref<engine::Transform> numbers;
    /// Burst shown when the last piece is in.
    engine::Ref<engine::SceneObject> completeFx;
    engine::AudioClipPtr shootClip;
    engine::AudioClipPtr completeClip;

    engine::Ref<PlayerControl> player;
    engine::Ref<engine::Transform> towerFoundation;
    engine::Ref<LevelControl> level;

    // ---- targeting and firing ----
    /// 1: arrow tower; anything else: mortar tower.
    int Tag = 1;
    int ATK = 5;
    float atkRadius = 5;
    float atkSpeed = 1;
    float atkTimer = 0;
    engine::Ref<engine::Transform> currentTargetEnermy;
    engine::Vec3 targerPos{0, 0, 0};
    engine::Ref<engine::Transform> gunBarrel;
    engine::Ref<engine::Transform> towerBase;
    engine::Ref<engine::Transform> shootPoint;
    engine::Ref<engine::Animator> animator;
    bool isOver = false;

    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnTriggerStay(engine::Collider& other) override;

    /// Stores where the tower stands and who builds it.
    void InitValue(engine::Transform* foundation, PlayerControl* builder);
    /// Damage from enemies and thrown stones; nothing until built.
    void Harm(int value);
    void Over() { isOver = true; }
    /// Shows the next construction stage; nothing when all are shown.
    void BuildTower();
    void BuidingSuccess();
    void Destroy();
    void UpdateTowerTurretStatus();
    void ShowNumber(const std::string& text, engine::Color colour);

    void SearchEnemy();
    /// Releases the projectile; called from the shooting animation.
    void ShootShell();
    static float PointToAngle(engine::Vec2 p1, engine::Vec2 p2);

    /// Empty when the template's values can work; otherwise "<field>: <reason>".
    static std::string CheckValues(const Tower& t);
    /// Materials per stage for `stages` stages.
    static int PartValue(int need, int stages);
    /// Pieces delivered at which the next stage shows, once `shown` stages are up.
    static int BuildEdge(int need, int stages, int shown, int partValue);

private:
    void AddWood(PlayerControl& p);
    void AddStone(PlayerControl& p);
    void Repair();
    void GainWood(PlayerControl& p);
    void GainStone(PlayerControl& p);
    void Fire();
    void LockDestination();
    void AccurateAndRapidShooting(engine::Transform* target);
    void MortarFire();
    void SetFlash(float value);
    PlayerControl* Builder() const;
    engine::Routine FlashTurret();
    engine::Routine StartSearchEnemy();

    std::vector<std::shared_ptr<engine::Material>> flashCopies_;
    // The turntable follows the barrel; once a follow left it as it was and neither has moved since,
    // the next would too.
    bool baseSettled_ = false;
    uint64_t settledBaseStamp_ = 0, settledBarrelStamp_ = 0;
    bool started_ = false;
};

}  // namespace game
