/*
 * Runs the trap through a cycle: ResetTrap places it and lets it grow, a PlayerBody arms it, a
 * BeastBody entering the armed trap is caught, and BeastEscape shrinks the net and leads back to
 * ResetTrap. isStartTrap tells which of the two bodies counts, and the sphere is off from a catch
 * until the growing ends. OnStart records the radius and the dome scales before its own ResetTrap,
 * because the later steps restore them.
 */
#include "game/beasts/TrapNet.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/tween/Tweens.h"
#include "game/beasts/BeastBase.h"
#include "game/beasts/TrapSpawner.h"
#include "game/data/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TrapNet) {
    b.Field("btnButtom", &TrapNet::btnButtom);
    b.Field("btnUp", &TrapNet::btnUp);
    b.Field("net", &TrapNet::net);
    b.Field("netDome", &TrapNet::netDome);
    b.Field("netSound", &TrapNet::netSound);
    b.Method("ButtonAnimationEvent", &TrapNet::ButtonAnimationEvent);
}

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (engine::SceneObject* s = o.Get()) s->SetActive(shown);
}
}  // namespace

void TrapNet::OnStart() {
    parent = GetComponentInParent<TrapSpawner>();
    sphere = GetComponent<engine::SphereCollider>();
    animator = GetComponentInChildren<engine::Animator>(true);
    if (engine::SphereCollider* s = sphere.Get()) trapStartRadius = s->radius;
    if (engine::Transform* d = netDome.Get()) {
        domeScale_ = d->localScale();
        // At rest the dome keeps 12 percent of its height: a scale of 1, 2, 1 becomes 1, 0.24, 1.
        // SpringOver lets it grow from there.
        domeRest_ = engine::Vec3(domeScale_.x, domeScale_.y * 0.12f, domeScale_.z);
        d->SetLocalScale(domeRest_);
    }
    SetShown(net, false);
    ResetTrap();
}

void TrapNet::ResetTrap() {
    TrapSpawner* spawner = parent.Get();
    // The old point goes along so that the spawner can take it back; at the first placement there
    // is none.
    currentPoint = spawner ? spawner->GetPoint(currentPoint.Get()) : nullptr;
    // Without a trap point the trap still works where the level put it.
    if (engine::Transform* p = currentPoint.Get()) transform().SetPosition(p->position());
    isStartTrap = false;
    isHolding = false;
    transform().SetLocalScale(engine::Vec3(0, 0, 0));
    SetShown(btnButtom, true);
    SetShown(btnUp, true);
    // The trap can be destroyed before the tween ends, so the callback holds a Ref and checks it
    // instead of keeping this.
    engine::Ref<TrapNet> self(this);
    engine::Tweens::Scale(transform(), engine::Vec3(1, 1, 1), 0.5f).OnComplete([self] {
        TrapNet* t = self.Get();
        if (!t) return;
        if (engine::SphereCollider* s = t->sphere.Get()) {
            // Takes back the doubling done when the trap was armed; otherwise a radius of 1 would
            // be 2 after one cycle and 4 after the next.
            s->SetRadius(t->trapStartRadius);
            s->SetEnabled(true);
        }
    });
}

void TrapNet::OnTriggerEnter(engine::Collider& other) {
    engine::SphereCollider* s = sphere.Get();
    const std::string& name = other.gameObject().name();
    if (isStartTrap && name == "BeastBody") {
        BeastBase* beast = other.GetComponentInParent<BeastBase>();
        // A beast already held elsewhere, eating or dead walks through: the trap stays usable.
        if (!beast || beast->isInTrap || beast->isOver) return;
        // isStartTrap stays set during the hold, so switching the sphere off is what keeps a
        // second beast from being caught.
        if (s) s->SetEnabled(false);
        isHolding = true;
        SpringOver(beast->transform().position());
        beast->InTrap(this);
    } else if (!isStartTrap && name == "PlayerBody") {
        if (engine::Animator* a = animator.Get()) a->SetTrigger("Touch");
        isStartTrap = true;
        if (s) s->SetRadius(s->radius * 2);
    }
}

void TrapNet::SpringOver(const engine::Vec3& beastPosition) {
    if (AudioManager* audio = AudioManager::instance.Get())
        if (netSound) audio->PlaySfx(netSound, 0, 1);
    engine::SceneObject* n = net.Get();
    if (!n) return;
    n->SetActive(true);
    // The net slides only in x and z to the beast and keeps its own height.
    const engine::Vec3 at = n->transform().position();
    engine::Tweens::Move(n->transform(), engine::Vec3(beastPosition.x, at.y, beastPosition.z), 0.18f);
    if (engine::Transform* d = netDome.Get()) {
        d->SetLocalScale(domeRest_);
        engine::Tweens::Scale(*d, domeScale_, 0.35f).SetEase(engine::Ease::OutBack);
    }
}

void TrapNet::ButtonAnimationEvent() {
    SetShown(btnButtom, false);
    SetShown(btnUp, false);
    SetShown(net, true);
}

void TrapNet::BeastEscape() {
    engine::SceneObject* n = net.Get();
    // Without a net there is no shrinking to wait for, so the trap resets at once.
    if (!n) {
        ResetTrap();
        return;
    }
    engine::Ref<TrapNet> self(this);
    engine::Tweens::Scale(n->transform(), engine::Vec3(0, 0, 0), 0.5f).OnComplete([self] {
        TrapNet* t = self.Get();
        if (!t) return;
        if (engine::SceneObject* o = t->net.Get()) {
            o->SetActive(false);
            // Full size and centred x and z are put back while the net is inactive, ready for the
            // next catch. The local height is kept.
            o->transform().SetLocalScale(engine::Vec3(1, 1, 1));
            o->transform().SetLocalPosition(engine::Vec3(0, o->transform().localPosition().y, 0));
        }
        if (engine::Transform* d = t->netDome.Get()) d->SetLocalScale(t->domeRest_);
        t->ResetTrap();
    });
}

}  // namespace game
