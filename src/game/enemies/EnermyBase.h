#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Animator;
class DestinationSetter;
class PathAgent;
class Rigidbody;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

class BloodValueShow;
class EnermyAnimationEvent;
class EnermySpawner;
class PlayerControl;
class Tower;

/// A monkey or gorilla: walks to its target, attacks it in a cycle of clip and pause, turns on whoever
/// hit it last, and on death reports to its spawner, drops a pickup and sinks away.
class EnermyBase : public engine::Component {
    ENGINE_COMPONENT(EnermyBase, engine::Component)
public:
    // ---- level data ----
    engine::Ref<engine::SceneObject> hitFx;
    int m_iHP = 10;
    int m_iDEF = 0;
    int m_iATK = 1;
    /// Seconds between the end of one attack and the next.
    float m_fAtkPauseTime = 1;
    float m_fMoveSpeed = 2;
    /// Ground distance to the target below which it stops and attacks.
    float m_fStartAtkRadius = 1;
    /// Ground distance below which the blow lands.
    float m_fEffectiveRadius = 1.2f;
    /// Where a thrown stone leaves the hand.
    engine::Ref<engine::Transform> shootPonit;
    engine::Ref<engine::Animator> m_animator;
    engine::Ref<EnermyAnimationEvent> animationEvent;
    engine::Ref<BloodValueShow> bloodValue;
    EnermyType enermyType = EnermyType::MeleeMonKey;
    engine::Ref<engine::Transform> arrowPos;
    float m_fFollowRadius = 5;
    float m_fAtkSpeed = 2;
    /// Added to both radii in the range tests; reset by every new target.
    float offsetRadius = 0;

    // ---- running values ----
    int currentHP = 0;
    int currentDEF = 0;
    int currentATK = 0;
    EnermyStatus status = EnermyStatus::Idle;
    engine::Ref<engine::Transform> currentTarget;
    TargetType targetType = TargetType::Player;
    engine::Ref<PlayerControl> bufferPlayerTarget;
    /// The tower component of a tower target.
    engine::Ref<Tower> bufferTowerTarget;
    bool isDie = false;
    engine::Ref<engine::DestinationSetter> enermyAI;
    engine::Ref<engine::PathAgent> aiPath;
    engine::Ref<EnermySpawner> parent;
    engine::Ref<engine::Rigidbody> rb;
    /// Stunned by a hit: no movement, no decisions.
    bool isHitStatus = false;
    float pauseTimer = 0;
    /// Ground direction toward the target at the last drop, degrees.
    float currentAngle = 0;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    void SetCurrentTarget(engine::Transform* target, TargetType type);
    /// Damage from an attacker; the enemy turns on `who` unless it is already its target.
    void Harm(int atk, engine::Transform* who, TargetType type);
    void SetPlayerMessage(PlayerControl* player);
    /// The melee blow, from the attack clip.
    void HarmTarget();
    /// The ranged throw, from the attack clip.
    void ShootHarmToTarget();
    void StartHit();
    void StopHit();
    void StartMove();
    void StopMove();
    void HideHitFx();
    void Hide();
    /// `pos` projects strictly inside the screen of the main camera.
    static bool IsInView(engine::Vec3 pos);
    bool InAttackRange() const;
    engine::Vec3 GetPosition() const { return transform().position(); }
    bool InEffectiveRange() const;

protected:
    void AttackTarget();
    void ChangeTarget();
    void Death();
    void CreateProp(const std::string& poolName);
    void ShowNumber(const std::string& v, engine::Color colour);
    void IdleAnimation();
    void RunAnimation();
    void AttackAnimation();
    void HitAnimation();
    /// The current target is gone (a dead character, a destroyed tower).
    bool TargetGone() const;

private:
    engine::Routine PropAnimation(engine::Ref<engine::SceneObject> prop);
};

/// Melee monkeys and gorillas: their attack clip lands the blow.
class EnermyMelee final : public EnermyBase {
    ENGINE_COMPONENT(EnermyMelee, EnermyBase)
};

/// Ranged monkeys: their attack clip throws a stone.
class EnermyRange final : public EnermyBase {
    ENGINE_COMPONENT(EnermyRange, EnermyBase)
};

}  // namespace game
