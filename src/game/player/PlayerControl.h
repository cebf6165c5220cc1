#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
class SceneObject;
}  // namespace engine

namespace game {

class AttackRageProgress;
class EnermyBase;
class PlayerAnimationEvent;
class ShowValue;
class Stone;
class Tree;
class UltimateSkill;

/// The character the player steers: movement under the joystick, camera, health, death and the escape
/// (PlayerControl.cpp), its automatic felling and mining (PlayerControlActions.cpp), its carried stack
/// and pickups (PlayerControlMaterials.cpp) and its rage (PlayerControlRage.cpp).
class PlayerControl final : public engine::Component {
    ENGINE_COMPONENT(PlayerControl, engine::Component)
public:
    // ---- level data ----
    /// Holder of the carried stack; its children are the stack slots.
    engine::Ref<engine::Transform> collectWood;
    engine::Ref<engine::Animator> m_animator;
    engine::Ref<PlayerAnimationEvent> animationEvent;
    /// Templates of the rage arrival effect and of the flying rage icon.
    std::string flyRageUIfx;
    std::string flyRageUI;
    engine::Ref<engine::SceneObject> novaFx;
    engine::Ref<engine::SceneObject> pickCoinFx;
    engine::Ref<engine::SceneObject> pickHeathFx;
    engine::Ref<engine::SceneObject> hitFx;
    engine::Ref<engine::SceneObject> bloodFx;
    std::string bodywood;
    /// Template of one carried stone piece.
    std::string bodystone;
    /// Where picked-up drops fly to.
    engine::Ref<engine::Transform> woodFlyPos;
    engine::Ref<engine::Transform> modle;
    /// Where floating numbers appear.
    engine::Ref<engine::Transform> numbers;
    engine::Ref<ShowValue> showValue;
    engine::Ref<UltimateSkill> skill;
    /// Enabled during attack swings.
    engine::Ref<engine::Collider> pickCollider;

    // ---- start values ----
    float m_fGameSpeed = 1;
    float m_fMoveSpeed = 5;
    float m_fRotateSpeed = 2;
    int m_iHP = 250;
    int m_iATK = 5;
    int m_iDEF = 1;
    int m_iMaxRage = 50;
    int currentMaxHP = 250;
    int currentHP = 250;
    int currentATK = 5;
    int currentDEF = 1;
    int currentMaxRage = 50;
    int currentRage = 0;
    float rageTimer = 0;
    float rageDuration = 0.08f;
    bool isReleaseRage = false;
    int treeRageValue = 0;
    int stoneRageValue = 0;
    int enermyRageValue = 3;
    int maxWood = 999;
    /// Pieces per stack slot; 5 once more than 40 pieces are carried.
    int woodCollect = 3;
    int woodCount = 0;
    /// Stack slots per column.
    int woodHeight = 6;
    int woodCol = 0, woodRow = 0;
    int maxStone = 999;
    int stoneCollect = 3;
    int stoneCount = 0;
    int stoneHeight = 6;
    int stoneCol = 0, stoneRow = 0;
    /// Carried pieces, oldest first.
    std::vector<engine::Ref<engine::Transform>> woodList;
    std::vector<engine::Ref<engine::Transform>> stoneList;
    /// Character position minus camera position.
    engine::Vec3 CameraOffset{0, 0, 0};
    bool isStartPick = false;
    float pickTimer = 0;
    float pickDuration = 0.1f;
    int pickCount = 0;
    float fellingTimer = 0, fellingSpeed = 0;
    PlayerStatus status = PlayerStatus::Idle;
    engine::Ref<engine::Rigidbody> rb;
    bool isDie = false;
    /// The death clip has ended.
    bool isCorpse = false;
    /// The character no longer acts (death, win or escape).
    bool isOver = false;
    engine::Ref<Tree> currentTree;
    engine::Ref<engine::Transform> lastTree;
    engine::Ref<Stone> currentStone;
    engine::Ref<engine::Transform> lastStone;
    engine::Ref<EnermyBase> currentEnermy;
    engine::Ref<engine::Transform> lastEnermy;
    engine::Ref<AttackRageProgress> attackRage;
    /// The joystick is released: trees and stones are worked only then.
    bool isStopMoveAtk = false;
    /// Stack slots in order of opening, wood and stone mixed.
    std::vector<engine::Ref<engine::Transform>> itemsCollect;
    int cuWoodIndex = 0, cuStoneIndex = 0;
    engine::Ref<engine::Transform> curWoodParent;
    engine::Ref<engine::Transform> curStoneParent;
    engine::Ref<engine::SceneObject> canvas;
    engine::Vec3 rageUITargetPos{0, 0, 0};
    engine::Vec3 starts{0, 0, 0};

    // ---- hooks ----
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

    // ---- controller ----
    void InitValue(int needwood);
    void GameStart();
    void RecordCameraOffset();
    engine::Vec2 GetPositionXZ() const;
    int GetAtk() const { return m_iATK; }
    void Harm(int atk);
    void PickHeath();
    void Over();
    void RowingEscape(engine::Transform* escapeStartPos, engine::Transform* escapeEndPos);
    void ShowReuslt();
    void StartAction();
    void Move(float value = 0);
    void Turn(engine::Vec2 dir);
    void Idle();
    void Walk();
    void Run();
    void Atk() {}
    void Die() {}
    void HideAtkAxe() {}
    void CameraFollow();
    void ShowNumber(const std::string& v, engine::Color colour);
    void Death();
    void HideHitFx();

    // ---- actions ----
    /// Offers a tree (none releases it); may start a felling swing.
    void FellingTree(engine::Transform* tree);
    void MiningStone(engine::Transform* stone);
    /// Offers an enemy (none releases it); may start an attack swing.
    void AttckEnermy(engine::Transform* enermy);
    void SlashAtk(engine::Vec3 lookPos);
    void MiningAtk(engine::Vec3 lookPos);
    void SlashEAtk(engine::Vec3 lookPos);
    /// Hit frames of the swings.
    void Felling();
    void Mining();
    void Attack();
    /// The attack sweep: acts on every collider of the kind within `radius` and `angle` of the facing.
    void AttackArea(float radius, float angle, const std::string& tag, uint32_t targetMask);
    static bool IsTagTure(const std::string& target, const std::string& jugeTage);
    void TreeExit(Tree* tree);
    void StoneExit(Stone* rock);
    /// Releases `enermy` when it is the current enemy.
    void EnermyExit(EnermyBase* enermy);

    // ---- carried materials ----
    void AddWood(engine::Transform* woodt);
    void AddStone(engine::Transform* curStone);
    void PickCoin();
    /// Hands the top wood piece to `target`; false when nothing may or can be handed over.
    bool ReduceWood(engine::Transform* target, MaterialUse use);
    bool ReduceStone(engine::Transform* target, MaterialUse use);
    bool IsExistWood(int count) const { return static_cast<int>(woodList.size()) >= count; }
    bool IsExistStone(int count) const { return static_cast<int>(stoneList.size()) >= count; }
    void UpdateItemCollect(engine::Transform* parent);
    void ShowWoodCount(int count);

    // ---- rage ----
    /// Earns rage for a hit; `start` is where the earning happened (none credits at once).
    void AddRage(int rageValue, engine::Transform* start);
    /// A tower's hit; `startPos` is its barrel when it stands on screen.
    void TowerAddRage(int rageValue, engine::Transform* startPos) { AddRage(rageValue, startPos); }
    /// Sends an icon worth `value` from a screen point to the rage bar.
    void FlyRage(engine::Vec3 startPos, int value, float scale);
    void JugeRageFull();
    void ReleaseSkill();
    void ReleaseSkillAnimation();
    void StopSkill();
    void RenewRotate();
    /// One frame of the drain while the skill runs.
    void RageDrainStep(float frameTime);

private:
    /// One of the three moving states; none changes during the skill or after death.
    void SetStatus(PlayerStatus next);
    void FaceFlat(const engine::Vec3& point);
    engine::Vec3 FlatPoint(const engine::Vec3& point) const;
    engine::Transform* OpenSlot();
    void UpdateWoodCount();
    void UpdateStoneCount();
    void PickupContact(engine::Collider& other);
    void PickWindowStep(float frameTime);
    engine::Routine ClearBuffer(float delay);
    engine::Routine DeathDelay();
    engine::Routine HideHeathFx();
    engine::Routine HideCoinFx();
    engine::Routine SkillRotate();
    engine::Routine HideRageUIFx(engine::Ref<engine::SceneObject> obj, float delay);
    /// The bar's fraction; a maximum of 0 leaves the bar as it is.
    void ShowRageOnBar();
    /// The skill is released only for a living character in a level still being played.
    bool MayReleaseSkill() const;
};

}  // namespace game
