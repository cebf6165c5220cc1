// A built tower's search for enemies, its aim and its shots.
#include <cmath>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Scratch.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/io/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tweens.h"
#include "game/towers/Tower.h"

namespace game {

float Tower::PointToAngle(engine::Vec2 p1, engine::Vec2 p2) {
    // Degrees from the first axis towards the second, within -180 to 180: from (0,0) to (0,1)
    // gives 90.
    return std::atan2(p2.y - p1.y, p2.x - p1.x) * 180.0f / 3.1415927f;
}

// Looks for a target about ten times a second instead of on each physics step, and ends by itself
// once isDestory is set.
engine::Routine Tower::StartSearchEnemy() {
    while (!isDestory) {
        SearchEnemy();
        co_await engine::WaitSeconds(0.1f);
    }
}

void Tower::SearchEnemy() {
    engine::Scratch<engine::Collider*> hits;
    const engine::Vec3 here = transform().position();
    engine::Physics::OverlapSphere(here, atkRadius, *hits);
    engine::Transform* best = nullptr;
    float bestDistance = 0;
    for (engine::Collider* c : *hits) {
        if (!c->gameObject().CompareTag("Enermy")) continue;
        engine::Transform& t = c->gameObject().transform();
        const float d = glm::length(t.position() - here);
        // Strictly nearer only: on a tie the first one found keeps the aim steady.
        if (!best || d < bestDistance) {
            best = &t;
            bestDistance = d;
        }
    }
    if (best) {
        // Both are stored together; Fire needs the reference, while MortarFire uses only the
        // position.
        currentTargetEnermy = best;
        targerPos = best->position();
    } else {
        // Only the reference is cleared. targerPos keeps the last position seen, so a mortar
        // release that comes after the target is lost still has a place to aim at.
        currentTargetEnermy.Reset();
    }
}

void Tower::Fire() {
    if (!currentTargetEnermy) return;
    atkTimer += engine::Time::fixedDeltaTime;
    // With atkSpeed 2 a shot is due once more than 0.5 s has built up. The timer stands still
    // while there is no target and keeps what it has gathered.
    if (atkTimer <= 1.0f / atkSpeed) return;
    engine::Transform* target = currentTargetEnermy.Get();
    if (!target) return;
    atkTimer = 0;
    // The last search may be a tenth of a second old, so the position is read again before the
    // barrel turns.
    targerPos = target->position();
    LockDestination();
    if (engine::Animator* a = animator.Get())
        a->SetTrigger("Shoot");
    else
        ShootShell();  // a tower without a shooting clip releases at once
}

void Tower::LockDestination() {
    engine::Transform* barrel = gunBarrel.Get();
    if (!barrel) return;
    // Half the interval between shots, so the turn ends before the next one is due: atkSpeed 2
    // gives 0.25 s of 0.5 s.
    const float duration = 0.5f / atkSpeed;
    if (Tag == 1) {
        // The turn can outlast the tower, so the callback holds a Ref and checks it instead of
        // capturing this.
        engine::Ref<Tower> self(this);
        engine::Tweens::LookAt(*barrel, targerPos, duration).OnComplete([self] {
            Tower* t = self.Get();
            if (!t) return;
            engine::Transform* target = t->currentTargetEnermy.Get();
            engine::Transform* b = t->gunBarrel.Get();
            // The target has moved on during the turn, so the barrel snaps to where it is now.
            if (target && b) b->LookAt(target->position());
        });
        return;
    }
    const engine::Vec3 here = transform().position();
    // Measured on the ground plane. A target along +z gives h = 90 and a yaw of 0, one along +x
    // gives h = 0 and a yaw of 90; pitch and roll stay as they are.
    const float h = PointToAngle(engine::Vec2(here.x, here.z), engine::Vec2(targerPos.x, targerPos.z));
    const engine::Vec3 now = barrel->eulerAngles();
    engine::Tweens::Rotate(*barrel, engine::Vec3(now.x, 90.0f - h, now.z), duration);
}

}  // namespace game
