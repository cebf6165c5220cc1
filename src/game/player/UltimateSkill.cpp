#include "game/player/UltimateSkill.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scratch.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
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
    if (timer > 1.0f / atkSpeed) {
        timer = 0;
        SkillHarmArea();
    }
}

void UltimateSkill::Hide() {
    engine::Log::Debug("skill hide");
    gameObject().SetActive(false);
}

void UltimateSkill::SkillHarmArea() {
    PlayerControl* p = control.Get();
    engine::Transform* character = p ? &p->transform() : nullptr;
    // Borrowed lists: the skill hits every few physics steps while it runs.
    engine::Scratch<engine::Collider*> found;
    engine::Physics::OverlapSphere(transform().position(), areaRadius, *found);
    engine::Scratch<engine::Ref<engine::Collider>> hits;
    hits->assign(found->begin(), found->end());
    for (const auto& ref : *hits) {
        engine::Collider* c = ref.Get();
        if (!c) continue;
        engine::SceneObject& obj = c->gameObject();
        if (obj.tag() == "Tree") {
            if (Tree* t = obj.GetComponent<Tree>()) t->BeCut(currentDamage, character);
        } else if (obj.tag() == "Stone") {
            if (Stone* s = obj.GetComponent<Stone>()) s->ReduceHardness(static_cast<float>(currentDamage), character);
        }
        // Enemies are hit and pushed here once they exist.
    }
}

}  // namespace game
