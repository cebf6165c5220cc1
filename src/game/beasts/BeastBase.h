#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Animator;
class DestinationSetter;
class PathAgent;
}  // namespace engine

namespace game {

class BeastAnimationEvent;
class BeastAtkArea;
class ExclamationMark;
class Patrol;
class PlayerControl;
class TrapNet;

/// A wild animal on a fixed route: it notices the character in its sight cone, stares for
/// `findDuration`, chases and bites it, eats the corpse, and can be held by a trap net for a while.
class BeastBase final : public engine::Component {
    ENGINE_COMPONENT(BeastBase, engine::Component)
public:
    // ---- level data ----
    engine::Ref<Patrol> patrolArea;
    float moveSpeed = 2;
    float rotationSpeed = 300;
    float findDuration = 1;
    float intrapDuration = 10;
    engine::AudioClipPtr growlSound;
    engine::AudioClipPtr biteSound;

    // ---- running state ----
    bool isFind = false;
    bool isSense = false;
    float findTimer = 0;
    engine::Ref<PlayerControl> player;
    engine::Ref<ExclamationMark> exclamationMark;
    engine::Ref<engine::DestinationSetter> aI;
    engine::Ref<engine::PathAgent> aiPath;
    int currentPathIndex = 0;
    std::vector<engine::Ref<engine::Transform>> pathList;
    bool IsChangeTarget = false;
    engine::Ref<engine::Animator> animator;
    engine::Ref<BeastAtkArea> atkArea;
    engine::Ref<BeastAnimationEvent> animationEvent;
    bool isOver = false;
    bool isInTrap = false;
    int m_iHP = 100, m_iATK = 5, m_iDEF = 2;
    int currentHP = 100, currentATK = 5, currentDEF = 2;
    bool isDie = false;
    BeastStatus currentStatus = BeastStatus::Idle;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    /// Begins noticing; false when the beast ignores the sighting (Prepare, held, finished, busy).
    bool FindPlayer(PlayerControl* who);
    void SetTargetList(const std::vector<engine::Ref<engine::Transform>>& list);
    void InTrap(TrapNet* trap);
    void Harm(int atk);
    void Death();
    void ShowNumber(const std::string& v, engine::Color color);
    void UpdateTarget(engine::Transform* target);
    void ChangeTarget();
    void UpdatePath();
    void Attack();
    void HarmPlayer();
    void Eat();
    bool IsStopUpdate() const;

    void Animation_Idle();
    void Animation_Walk();
    void Animation_Attack();
    void Animation_Eat();
    void Animation_Die();

    /// Damage a hit of `atk` does against `def`: never below 1.
    static int HarmDamage(int atk, int def);

private:
    engine::Routine EscapadeTrap(engine::Ref<TrapNet> trap);
    void Request(BeastStatus status, const char* trigger);
    void SetSpeed(float speed);
    void FaceAt(const engine::Vec3& point);
    void Play(const engine::AudioClipPtr& clip, float volume);
};

}  // namespace game
