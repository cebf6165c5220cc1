/*
 * Strikes whatever stands around the character at a steady rate while the skill runs. StartSkill
 * and StopSkill switch a flag and the effect object; OnPhysicsStep reads the flag, counts time and
 * calls SkillHarmArea when a hit is due. That method gathers the colliders in the radius, sorts
 * them by tag into trees, stones and enemies, and passes on the damage stored at the start.
 * Enemies whose struck object has a rigidbody are also pushed, with the force from PushForce.
 */
#include "game/player/UltimateSkill.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scratch.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/EnermyBase.h"
#include "game/flow/G.h"
#include "game/player/PlayerControl.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"

namespace game {

ENGINE_REGISTER_COMPONENT(UltimateSkill) {
    b.Field("skillFx", &UltimateSkill::skillFx);
    b.Field("areaRadius", &UltimateSkill::areaRadius);
    b.Field("atk", &UltimateSkill::atk);
    b.Field("atkSpeed", &UltimateSkill::atkSpeed);
    b.Field("atkForce", &UltimateSkill::atkForce);
    b.Method("SkillHarmArea", &UltimateSkill::SkillHarmArea);
}

void UltimateSkill::OnCreate() { control = GetComponentInParent<PlayerControl>(); }

void UltimateSkill::OnStart() {
    timer = 0;
    if (engine::SceneObject* fx = skillFx.Get()) fx->SetActive(false);
}

// Copies `atk` into the damage used by the hits, so a change to `atk` during a run counts from the
// next start.
void UltimateSkill::StartSkill() {
    // Due at once, so the first area hit lands at the next physics step.
    timer = atkSpeed > 0 ? 1.0f / atkSpeed : 0.0f;
    if (engine::SceneObject* fx = skillFx.Get()) fx->SetActive(true);
    isStartSkill = true;
    currentDamage = atk;
}

void UltimateSkill::StopSkill() {
    if (engine::SceneObject* fx = skillFx.Get()) fx->SetActive(false);
    isStartSkill = false;
}

void UltimateSkill::OnPhysicsStep() {
    if (!isStartSkill || atkSpeed <= 0) return;
    timer += engine::Time::fixedDeltaTime;
    // The timer restarts from 0 rather than keeping the excess, so the interval is rounded up to
    // whole physics steps: at 4 hits per second and 0.02 s steps, a hit comes every 13 steps, 0.26
    // s apart. The check on `atkSpeed` above also keeps this division from dividing by zero.
    if (timer > 1.0f / atkSpeed) {
        timer = 0;
        SkillHarmArea();
    }
}

void UltimateSkill::Hide() {
    engine::Log::Debug("skill hide");
    gameObject().SetActive(false);
}

engine::Vec3 UltimateSkill::PushForce(engine::Vec3 centre, engine::Vec3 enemy, float areaRadius, float atkForce) {
    if (areaRadius <= 0) return engine::Vec3(0);
    const float d = G::PointXZDistance(enemy, centre);
    // For a radius of 5, distance 1 gives 1.0, distance 3 gives 0.6 and distance 5 gives 0.2; the
    // 0.2 added here is what keeps some push at the rim.
    const float factor = std::min(1.0f - d / areaRadius + 0.2f, 1.0f);
    // Along the ground: a height difference must not throw an enemy up or into the ground.
    const engine::Vec3 flat(enemy.x - centre.x, 0, enemy.z - centre.z);
    const float len = glm::length(flat);
    // Too close to the centre there is no direction to normalise, and the division below would
    // yield invalid numbers.
    if (len <= 1e-5f) return engine::Vec3(0);
    return flat / len * atkForce * factor;
}

void UltimateSkill::SkillHarmArea() {
    PlayerControl* p = control.Get();
    engine::Transform* character = p ? &p->transform() : nullptr;
    engine::Transform* root = transform().parent();
    const engine::Vec3 centre = transform().position();
    // Borrowed lists: the skill hits every few physics steps while it runs.
    engine::Scratch<engine::Collider*> found;
    engine::Physics::OverlapSphere(centre, areaRadius, *found);
    // References replace the raw pointers before anything is struck, so a collider that goes away
    // through an earlier hit reads as null in the loop and is skipped.
    engine::Scratch<engine::Ref<engine::Collider>> hits;
    hits->assign(found->begin(), found->end());
    // A target with several colliders in the area takes one hit.
    engine::Scratch<engine::Component*> struckList;
    std::vector<engine::Component*>& struck = *struckList;
    // True the first time a component is seen, false for null or a repeat; a tagged object without
    // the expected component is thereby passed over.
    auto once = [&struck](engine::Component* c) {
        if (!c || std::find(struck.begin(), struck.end(), c) != struck.end()) return false;
        struck.push_back(c);
        return true;
    };
    for (const auto& ref : *hits) {
        engine::Collider* c = ref.Get();
        if (!c) continue;
        engine::SceneObject& obj = c->gameObject();
        if (obj.tag() == "Tree") {
            Tree* t = obj.GetComponent<Tree>();
            if (once(t)) t->BeCut(currentDamage, character);
        } else if (obj.tag() == "Stone") {
            Stone* s = obj.GetComponent<Stone>();
            if (once(s)) s->ReduceHardness(static_cast<float>(currentDamage), character);
        } else if (obj.tag() == "Enermy") {
            // Searched through the parents, so colliders on separate parts of one enemy lead to
            // the same component. Skipping a repeat also skips the push, which therefore goes to
            // the body of the first part found.
            EnermyBase* e = obj.GetComponentInParent<EnermyBase>();
            if (!once(e)) continue;
            e->Harm(currentDamage, root, TargetType::Player);
            if (engine::Rigidbody* body = obj.GetComponent<engine::Rigidbody>())
                body->AddForce(PushForce(centre, c->transform().position(), areaRadius, atkForce), engine::ForceMode::Force);
        }
    }
}

}  // namespace game
