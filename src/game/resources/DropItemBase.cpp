/*
 * Carries an item from the ground, or from a carrier, to a target and then back into its pool. A
 * pickup goes through a contact, a 0.3 s wait and StartFlight; a hand-over goes through the hop in
 * PickedDown. Both set the shared flags and m_tTarget, which OnFrame reads to move the item until
 * ArriveTargetHide ends the flight. RenewValue then clears that state, so the next user of the
 * pooled object starts from the beginning.
 */
#include "game/resources/DropItemBase.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "game/flow/G.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DropItemBase) {
    b.Field("itemType", &DropItemBase::itemType);
    b.Field("poolName", &DropItemBase::poolName);
    b.Field("m_fFlySpeed", &DropItemBase::m_fFlySpeed);
    b.Method("ArriveTargetHide", &DropItemBase::ArriveTargetHide);
    b.Method("RenewValue", &DropItemBase::RenewValue);
}

// At creation rather than at the first frame: an item handed out and picked up in the same frame
// must already fly at its own speed and carry its own tag.
void DropItemBase::OnCreate() {
    ApplySettings();
    // Taken before a flight can tween the scale, so a reset has the original size to restore.
    startScale = transform().localScale();
}

void DropItemBase::OnTriggerEnter(engine::Collider&) {
    // Further contacts during or after the wait are ignored, so one activation routine runs per
    // use of the item.
    if (m_bStart) return;
    m_bStart = true;
    StartRoutine(ActiveItem(), "ActiveItem");
}

engine::Routine DropItemBase::ActiveItem() {
    co_await engine::WaitSeconds(0.3f);
    m_bIsActive = true;
}

void DropItemBase::PickedUp(engine::Transform* target) {
    if (!m_bIsActive || m_bIsPickedUp) return;
    StartFlight(target);
}

void DropItemBase::ForcePickUp(engine::Transform* target) { StartFlight(target); }

// Has no guard of its own: PickedUp filters repeated calls, while a ForcePickUp during a flight
// redirects the item to the new target.
void DropItemBase::StartFlight(engine::Transform* target) {
    m_bIsPickedUp = true;
    m_bIsActive = true;
    m_tTarget = target;
    currentSpeed = m_fFlySpeed;
    engine::Tweens::Scale(transform(), engine::Vec3(1, 1, 1), 5.0f).SetSpeedBased();
    SetColliderEnabled(false);
}

void DropItemBase::PickedDown(engine::Transform* target) {
    engine::Transform& t = transform();
    const engine::Vec3 p = t.position();
    engine::Ref<DropItemBase> self(this);
    engine::Ref<engine::Transform> receiver(target);
    // Speed-based, so 10 is units per second and not a duration. The flight state is set in the
    // callback, which keeps OnFrame from pulling a carried piece toward the receiver during the
    // hop. References are captured because the item or receiver may be gone by then.
    engine::Tweens::Move(t, engine::Vec3(p.x, 2.0f, p.z), 10.0f).SetSpeedBased().OnComplete([self, receiver] {
        DropItemBase* item = self.Get();
        if (!item) return;
        engine::Transform& tr = item->transform();
        engine::Tweens::Kill(tr, true);
        tr.SetLocalScale(item->startScale);
        tr.SetLocalEulerAngles(engine::Vec3(0, 0, 0));
        item->m_tTarget = receiver;
        item->m_bIsPickedDown = true;
        item->m_bIsActive = true;
        item->currentSpeed = item->m_fFlySpeed * 1.5f;
        item->SetColliderEnabled(false);
        if (item->gameObject().activeInHierarchy()) item->StartRoutine(item->Rotate(engine::Vec3(0, 0, 360), 0.3f), "Rotate");
    });
}

engine::Routine DropItemBase::Rotate(engine::Vec3 angle, float delay) {
    engine::Transform& t = transform();
    const engine::Vec3 start = t.localEulerAngles();
    float elapsed = 0;
    while (elapsed < delay) {
        elapsed += engine::Time::deltaTime;
        // The last step can overshoot: 0.31 s of a 0.3 s spin gives 372 degrees for a 360 degree
        // turn. The assignment after the loop sets the exact end angle.
        t.SetLocalEulerAngles(start + angle * (elapsed / delay));
        co_await engine::WaitEndOfFrame();
    }
    t.SetLocalEulerAngles(start + angle);
}

void DropItemBase::OnFrame() {
    if (!m_bIsActive || !(m_bIsPickedUp || m_bIsPickedDown)) return;
    engine::Transform* target = m_tTarget.Get();
    if (!target) {
        engine::Log::Error("FlyTarget is null, m_bIsPickedUp : {}  m_bIsPickedDown  {}", m_bIsPickedUp ? "True" : "False",
                           m_bIsPickedDown ? "True" : "False");
        return;
    }
    engine::Transform& t = transform();
    const engine::Vec3 goal = target->position();
    // Tested before moving, so an item that reaches the goal in this frame is handled in the next
    // one. At the default speed of 8, a frame of 1/60 s covers about 0.13 units.
    if (glm::length(goal - t.position()) < 0.2f) {
        ArriveTargetHide();
        return;
    }
    t.SetPosition(engine::MoveTowards(t.position(), goal, engine::Time::deltaTime * currentSpeed));
}

void DropItemBase::ArriveTargetHide() {
    engine::Tweens::Kill(transform(), true);
    // A handed-over piece credits nobody here. A pickup whose target is gone or has no
    // PlayerControl above it gives no credit either, but still returns to its pool.
    if (!m_bIsPickedDown) {
        engine::Transform* target = m_tTarget.Get();
        PlayerControl* player = target ? target->gameObject().GetComponentInParent<PlayerControl>() : nullptr;
        if (player) {
            switch (itemType) {
                case ItemType::Wood: player->AddWood(&transform()); break;
                case ItemType::Stone: player->AddStone(&transform()); break;
                case ItemType::Coin: player->PickCoin(); break;
                case ItemType::Heath: player->PickHeath(); break;
            }
        }
    } else if (itemType == ItemType::Wood) {
        // Pieces of the back stack belong to one pool whatever their kind of tree.
        poolName = G::PICKWOODPOOL;
    }
    // Must follow the branch above, which needs m_bIsPickedDown and m_tTarget, and precede the
    // return, so that the pool receives an item ready for reuse.
    RenewValue();
    ObjectPoolManager::instance().RemoveGameObject(HomePool(), &gameObject());
}

void DropItemBase::RenewValue() {
    engine::Transform& t = transform();
    engine::Tweens::Kill(t, true);
    t.SetLocalScale(startScale);
    t.SetLocalPosition(engine::Vec3(0, 0, 0));
    t.SetLocalEulerAngles(engine::Vec3(0, 0, 0));
    m_bIsPickedDown = false;
    m_bIsActive = false;
    m_bStart = false;
    m_bIsPickedUp = false;
    m_tTarget.Reset();
    // StartFlight and PickedDown switched the collider off; without it the reused item would get
    // no contact to start its activation.
    SetColliderEnabled(true);
}

void DropItemBase::SetColliderEnabled(bool enabled) {
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetEnabled(enabled);
}

}  // namespace game
