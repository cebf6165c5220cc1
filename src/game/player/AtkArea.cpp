/*
 * Turns trigger contacts into targets for the PlayerControl found in its parents. Each stay
 * contact that is accepted offers its transform and restarts the timer; when no offer has come for
 * longer than duration, OnFrame passes null for all three kinds of target. Exits are reported
 * separately, straight from OnTriggerExit.
 */
#include "game/player/AtkArea.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/enemies/EnermyBase.h"
#include "game/player/PlayerControl.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AtkArea) { b.Field("duration", &AtkArea::duration); }

void AtkArea::OnCreate() { control = GetComponentInParent<PlayerControl>(); }

void AtkArea::OnFrame() {
    if (!isAtk) return;
    timer += engine::Time::deltaTime;
    if (timer <= duration) return;
    // Cleared before the release, so the null calls are made once and not again until a new offer.
    isAtk = false;
    if (PlayerControl* p = control.Get()) p->FellingTree(nullptr);
    if (PlayerControl* p = control.Get()) p->MiningStone(nullptr);
    if (PlayerControl* p = control.Get()) p->AttckEnermy(nullptr);
}

void AtkArea::OnTriggerStay(engine::Collider& other) {
    PlayerControl* p = control.Get();
    if (!p) return;
    const std::string& tag = other.gameObject().tag();
    // Enemies are offered even while the character moves; trees and stones only once isStopMoveAtk
    // says it stands still.
    if (tag == "Enermy") {
        p->AttckEnermy(&other.transform());
        isAtk = true;
        timer = 0;
    }
    if (!p->isStopMoveAtk) return;
    if (tag == "Tree")
        p->FellingTree(&other.transform());
    else if (tag == "Stone")
        p->MiningStone(&other.transform());
    else
        return;
    isAtk = true;
    timer = 0;
}

void AtkArea::OnTriggerExit(engine::Collider& other) {
    PlayerControl* p = control.Get();
    if (!p) return;
    const std::string& tag = other.gameObject().tag();
    if (tag == "Tree")
        p->TreeExit(other.gameObject().GetComponent<Tree>());
    else if (tag == "Stone")
        p->StoneExit(other.gameObject().GetComponent<Stone>());
    else if (other.gameObject().name() == "BeastBody")
        // Only beasts leave this way, so a leaving enemy stays the target until its offers time out.
        p->EnermyExit(other.gameObject().GetComponentInParent<EnermyBase>());
}

}  // namespace game
