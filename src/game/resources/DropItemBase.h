#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Collider;
}

namespace game {

/// A collectable lying on the ground, or a carried piece on its way to a receiver. It becomes
/// collectable 0.3 s after its first contact, flies to whoever picked it up and is credited there.
class DropItemBase : public engine::Component {
    ENGINE_COMPONENT(DropItemBase, engine::Component)
public:
    ItemType itemType = ItemType::Wood;
    /// Pool the item returns to.
    std::string poolName;
    /// Units per second of a pickup flight.
    float m_fFlySpeed = 8;
    /// Local scale at start; restored by a reset.
    engine::Vec3 startScale{1, 1, 1};
    bool m_bIsPickedUp = false;
    engine::Ref<engine::Transform> m_tTarget;
    /// Collectable, or already in flight.
    bool m_bIsActive = false;
    /// The first contact since the last reset has been seen.
    bool m_bStart = false;
    bool m_bIsPickedDown = false;
    float currentSpeed = 0;

    void OnCreate() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Starts the flight to `target` once collectable; later calls change nothing.
    void PickedUp(engine::Transform* target);
    /// The same without waiting to be collectable (the level's end gathers everything left).
    void ForcePickUp(engine::Transform* target);
    /// Hands a carried piece over: a hop up, a spin, then a flight to `target`.
    void PickedDown(engine::Transform* target);

    void ArriveTargetHide();
    /// The pool the item goes back to.
    virtual const std::string& HomePool() const { return poolName; }
    void RenewValue();

protected:
    /// Kind, pool and speed of the concrete item; run once when the item is created.
    virtual void ApplySettings() {}

private:
    void StartFlight(engine::Transform* target);
    void SetColliderEnabled(bool enabled);
    engine::Routine ActiveItem();
    engine::Routine Rotate(engine::Vec3 angle, float delay);
};

}  // namespace game
