// The character's automatic work: choosing trees and stones offered by its attack area, the swings,
// and the sweep that lands each swing's hit.
#include <algorithm>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scratch.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tweens.h"
#include "game/enemies/EnermyBase.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerRules.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"

namespace game {

// Takes x and z from the point but the character's own height, so facing the result turns the
// character without tilting it. With the character at height 1, the point (4, 3, 2) becomes (4, 1,
// 2).
engine::Vec3 PlayerControl::FlatPoint(const engine::Vec3& point) const {
    return {point.x, transform().position().y, point.z};
}

void PlayerControl::FaceFlat(const engine::Vec3& point) {
    engine::Transform& t = transform();
    const engine::Vec3 target = FlatPoint(point);
    // A point straight above or below flattens onto the character's own position and gives no
    // direction to look in, so the old facing is kept.
    if (glm::length(target - t.position()) > 1e-6f) t.LookAt(target);
}

namespace {

/// The offer rule shared by every kind of target: a new offer (or an empty slot) is considered; none
/// empties the slot, a finished or missing current target is replaced, and otherwise the offered one
/// wins only when it stands farther away, as the character always chose.
template <typename T, typename Finished, typename Component>
void ChooseTarget(const engine::Vec3& me, engine::Ref<T>& current, engine::Ref<engine::Transform>& last,
                  engine::Transform* offered, Finished finished, Component component) {
    // The shortcut holds only while there is a current target; once that is cleared, the same
    // offer is considered afresh. An offer that lost the comparison is remembered as well, so
    // repeating it is not measured again.
    if (offered == last.Get() && current) return;
    last = offered;
    T* now = current.Get();
    if (!offered) {
        current.Reset();
    } else if (!now || finished(*now)) {
        current = component(*offered);
    } else {
        const float d1 = glm::length(now->GetPosition() - me);
        const float d2 = glm::length(offered->position() - me);
        // With the current target 1.0 away, an offer at 1.4 replaces it, while one at 0.8 or at
        // exactly 1.0 does not.
        if (d1 < d2) current = component(*offered);
    }
}

}  // namespace

void PlayerControl::FellingTree(engine::Transform* tree) {
    engine::Log::Debug("FellingTree");
    // While the skill runs or after isOver is set, neither an offer nor a release changes the tree
    // held.
    if (isOver || isReleaseRage) return;
    ChooseTarget(
        transform().position(), currentTree, lastTree, tree, [](const Tree& t) { return t.isDestory; },
        [](engine::Transform& t) { return t.gameObject().GetComponent<Tree>(); });
    if (Tree* current = currentTree.Get()) {
        FaceFlat(current->GetPosition());
        PlayerAnimationEvent* e = animationEvent.Get();
        // The facing is renewed on each call that gets this far, but a swing needs IsCanAtk.
        // StartSwing clears that flag, so further calls start no second swing until it is set
        // again.
        if (e && e->IsCanAtk) SlashAtk(current->GetPosition());
    }
}

void PlayerControl::MiningStone(engine::Transform* stone) {
    if (isOver || isReleaseRage) return;
    ChooseTarget(
        transform().position(), currentStone, lastStone, stone, [](const Stone& r) { return r.isBroken; },
        [](engine::Transform& t) { return t.gameObject().GetComponent<Stone>(); });
    Stone* current = currentStone.Get();
    // A held tree takes precedence: the stone is still chosen and kept, but the character neither
    // faces it nor swings until the tree is released.
    if (current && !currentTree) {
        FaceFlat(current->GetPosition());
        PlayerAnimationEvent* e = animationEvent.Get();
        if (e && e->IsCanAtk) MiningAtk(current->GetPosition());
    }
}

void PlayerControl::AttckEnermy(engine::Transform* enermy) {
    if (isOver || isReleaseRage) return;
    // The offered transform may be a part below the enemy, so the component is searched for
    // upwards through the parents. The distance is measured to the offered part itself.
    ChooseTarget(
        transform().position(), currentEnermy, lastEnermy, enermy, [](const EnermyBase& e) { return e.isDie; },
        [](engine::Transform& t) { return t.gameObject().GetComponentInParent<EnermyBase>(); });
    EnermyBase* current = currentEnermy.Get();
    PlayerAnimationEvent* e = animationEvent.Get();
    // Enemies come last, after trees and stones, and are faced only when a swing starts. The isDie
    // test is needed because the shortcut in ChooseTarget can leave a dead enemy current when the
    // same transform is offered again.
    if (current && !currentStone && !currentTree && e && e->IsCanAtk && !current->isDie)
        SlashEAtk(current->transform().position());
}

namespace {
void StartSwing(PlayerControl& p, const char* trigger) {
    if (PlayerAnimationEvent* e = p.animationEvent.Get()) e->IsCanAtk = false;
    if (engine::Animator* a = p.m_animator.Get()) a->SetTrigger(trigger);
    // Ends turns still running on the character before the caller sets a new facing; a 0.2 second
    // turn left from an earlier hit would otherwise work against it.
    engine::Tweens::Kill(p.transform(), true);
}
}  // namespace

void PlayerControl::SlashAtk(engine::Vec3 lookPos) {
    StartSwing(*this, "Slash");
    FaceFlat(lookPos);
}

void PlayerControl::MiningAtk(engine::Vec3 lookPos) {
    StartSwing(*this, "Mining");
    FaceFlat(lookPos);
}

void PlayerControl::SlashEAtk(engine::Vec3 lookPos) {
    // A standing character uses the same trigger as for felling; a moving one uses "Atk".
    StartSwing(*this, isStopMoveAtk ? "Slash" : "Atk");
    engine::Tweens::LookAt(transform(), FlatPoint(lookPos), 0.2f);
}

// Damage lands here, on the hit frame, and not when SlashAtk starts the swing. The tree may have
// been released in between, in which case there is no blow and no rage.
void PlayerControl::Felling() {
    Tree* tree = currentTree.Get();
    if (!tree) return;
    engine::Tweens::LookAt(transform(), FlatPoint(tree->GetPosition()), 0.2f);
    AttackArea(1.5f, 180.0f, "Tree", 0);
    // Read again, because the sweep may have felled the tree or released it through TreeExit.
    if (Tree* t = currentTree.Get(); t && t->isDestory) {
        currentTree.Reset();
        lastTree.Reset();
    }
    // Earned once per hit frame, whatever the sweep struck. With treeRageValue at 0, AddRage
    // returns at once.
    AddRage(treeRageValue, &transform());
}

void PlayerControl::Mining() {
    Stone* stone = currentStone.Get();
    // A tree taken up since the swing began cancels the blow and its rage, in keeping with the
    // order used when choosing targets.
    if (!stone || currentTree) return;
    engine::Tweens::LookAt(transform(), FlatPoint(stone->GetPosition()), 0.2f);
    AttackArea(1.5f, 120.0f, "Stone", 0);
    if (Stone* s = currentStone.Get(); s && s->isBroken) {
        currentStone.Reset();
        lastStone.Reset();
    }
    AddRage(stoneRageValue, &transform());
}

void PlayerControl::Attack() {
    EnermyBase* enemy = currentEnermy.Get();
    if (!enemy || currentTree || currentStone) return;
    engine::Tweens::LookAt(transform(), FlatPoint(enemy->transform().position()), 0.2f);
    AttackArea(1.5f, 160.0f, "Enermy", 0);
    AddRage(enermyRageValue, &transform());
    if (EnermyBase* e = currentEnermy.Get(); e && e->isDie) {
        currentEnermy.Reset();
        lastEnermy.Reset();
    }
}

// Works in two passes, first collecting the candidates and then striking them, so that the effects
// of a blow cannot disturb the physics result while it is being read.
void PlayerControl::AttackArea(float radius, float angle, const std::string& tag, uint32_t) {
    const engine::Vec3 centre = transform().position();
    const engine::Vec3 facing = transform().forward();
    // Borrowed, so a hit that leads to another sweep gets its own lists.
    engine::Scratch<engine::Collider*> foundList;
    engine::Scratch<engine::Ref<engine::Collider>> hitList;
    std::vector<engine::Collider*>& found = *foundList;
    std::vector<engine::Ref<engine::Collider>>& hits = *hitList;
    engine::Physics::OverlapSphere(centre, radius, found);
    // Hits may switch colliders off; hold the candidates by reference while acting.
    for (engine::Collider* c : found) {
        engine::SceneObject& obj = c->gameObject();
        if (!IsTagTure(obj.tag(), tag) || !obj.activeSelf()) continue;
        // The sphere finds colliders on all sides; this keeps those the sweep covers, measured
        // from the facing at the moment the sweep began.
        if (!PlayerRules::InSweep(facing, centre, c->transform().position(), angle)) continue;
        hits.emplace_back(c);
    }
    engine::Scratch<engine::Component*> struckList;
    std::vector<engine::Component*>& struck = *struckList;
    // A target with several colliders in the sector takes one blow.
    auto once = [&struck](engine::Component* c) {
        if (!c || std::find(struck.begin(), struck.end(), c) != struck.end()) return false;
        struck.push_back(c);
        return true;
    };
    for (const auto& ref : hits) {
        engine::Collider* c = ref.Get();
        // An earlier blow in this loop may have removed this collider.
        if (!c) continue;
        engine::SceneObject& obj = c->gameObject();
        if (tag == "Enermy") {
            EnermyBase* e = obj.GetComponent<EnermyBase>();
            if (once(e)) e->Harm(m_iATK, &transform(), TargetType::Player);
        } else if (tag == "Tree") {
            if (Tree* t = obj.GetComponent<Tree>()) t->BeCut(m_iATK, &transform());
        } else if (tag == "Stone") {
            if (Stone* s = obj.GetComponent<Stone>()) s->ReduceHardness(static_cast<float>(m_iATK), &transform());
        }
    }
}

// The order of the arguments matters: the first is the collider's tag, the second the sweep's. A
// "Tree" sweep lets "Enermy" through, but an "Enermy" sweep does not let "Tree" through.
bool PlayerControl::IsTagTure(const std::string& target, const std::string& jugeTage) {
    if (jugeTage == "Tree") return target == "Tree" || target == "Enermy";
    return target == jugeTage;
}

// Only the current tree is released; another tree leaving does not disturb the work in progress.
void PlayerControl::TreeExit(Tree* tree) {
    if (tree && currentTree.Get() == tree) {
        currentTree.Reset();
        lastTree.Reset();
    }
}

void PlayerControl::EnermyExit(EnermyBase* enermy) {
    if (enermy && currentEnermy.Get() == enermy) {
        currentEnermy.Reset();
        lastEnermy.Reset();
    }
}

void PlayerControl::StoneExit(Stone* rock) {
    if (rock && currentStone.Get() == rock) {
        currentStone.Reset();
        lastStone.Reset();
    }
}

// Runs without end, checking before its first wait and then every `delay` seconds, and so catches
// targets finished outside the hit methods above. The last offers stay remembered, which does no
// harm to choosing: ChooseTarget skips a repeated offer only while a target is held.
engine::Routine PlayerControl::ClearBuffer(float delay) {
    for (;;) {
        if (Tree* t = currentTree.Get(); t && t->isDestory) currentTree.Reset();
        if (Stone* s = currentStone.Get(); s && s->isBroken) currentStone.Reset();
        if (EnermyBase* e = currentEnermy.Get(); e && e->isDie) currentEnermy.Reset();
        co_await engine::WaitSeconds(delay);
    }
}

}  // namespace game
