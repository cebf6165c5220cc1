// The character's carried stack: pickups flying in, pieces stacked in slots on its back, pieces handed
// over one at a time, and the small numbers that count them.
#include <algorithm>

#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/io/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerRules.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/resources/DropItemBase.h"
#include "game/resources/DropStone.h"
#include "game/resources/Wood.h"
#include "game/data/AudioManager.h"

namespace game {
namespace {

bool IsPickupTag(const std::string& tag) { return tag == "Wood" || tag == "Gravel" || tag == "Heath" || tag == "Coin"; }

// Fullness is read from the slot's children, so a piece counts only while it is parented there. No
// slot counts as 0.
int PiecesIn(const engine::Transform* slot) { return slot ? slot->childCount() : 0; }

PlayUI* Hud() {
    GameManager* gm = GameManager::instance.Get();
    return gm ? gm->playUI.Get() : nullptr;
}

}  // namespace

void PlayerControl::OnTriggerEnter(engine::Collider& other) { PickupContact(other); }
// Staying in contact is handled like entering, so a drop that is still touching gets PickedUp
// called again on later steps.
void PlayerControl::OnTriggerStay(engine::Collider& other) { PickupContact(other); }

void PlayerControl::PickupContact(engine::Collider& other) {
    if (isOver) return;
    engine::SceneObject& obj = other.gameObject();
    if (!IsPickupTag(obj.tag())) return;
    // Only sends the drop towards woodFlyPos; nothing joins the stack here. That happens in
    // AddWood and AddStone.
    if (DropItemBase* item = obj.GetComponent<DropItemBase>()) item->PickedUp(woodFlyPos.Get());
}

void PlayerControl::UpdateWoodCount() {
    if (PlayUI* hud = Hud()) hud->UpdateWoodText(std::to_string(woodList.size()));
}

void PlayerControl::UpdateStoneCount() {
    if (PlayUI* hud = Hud()) hud->UpdateStoneText(std::to_string(stoneList.size()));
}

engine::Transform* PlayerControl::OpenSlot() {
    engine::SceneObject* slot = engine::MainLoop::Current().CreateObject("collect");
    engine::Transform& t = slot->transform();
    t.SetParent(collectWood.Get(), true);
    t.SetLocalEulerAngles(engine::Vec3(0, 0, 0));
    // The index is the number of slots already open, so it must be read before the new one is
    // appended: the first slot gets 0 and the seventh gets 6. Wood and stone slots share this
    // numbering and woodHeight.
    t.SetLocalPosition(PlayerRules::SlotLocalPosition(static_cast<int>(itemsCollect.size()), woodHeight));
    itemsCollect.emplace_back(&t);
    return &t;
}

void PlayerControl::AddWood(engine::Transform*) {
    if (static_cast<int>(woodList.size()) >= maxWood) return;
    engine::Transform* slot = curWoodParent.Get();
    // With woodCollect at 3, pieces one to three share a slot and the fourth opens the next.
    if (!slot || PiecesIn(slot) >= woodCollect) {
        slot = OpenSlot();
        curWoodParent = slot;
    }
    engine::SceneObject* piece =
        ObjectPoolManager::instance().GetGameObject(G::PICKWOODPOOL, engine::Vec3(0, 0, 0), engine::Vec3(0, 0, 0), 0);
    // A slot opened just above stays current and empty, so the next call fills it instead of
    // opening another.
    if (!piece) return;
    engine::Transform& pt = piece->transform();
    pt.SetParent(slot, true);
    pt.SetLocalPosition(engine::Vec3(0, 0, 0));
    pt.SetLocalEulerAngles(engine::Vec3(0, 0, 0));
    woodList.emplace_back(&pt);
    // Grows with each piece added and is not lowered by ReduceWood. The number shown and
    // IsExistWood both go by the list's size.
    ++woodCount;
    UpdateWoodCount();
    if (AudioManager* a = AudioManager::instance.Get()) a->Pick();
    isStartPick = true;
    ++pickCount;
    // Both materials count together: 20 wood and 20 stone leave the limit alone, and the next
    // piece raises it. A current slot holding 3 then takes two more. Handing pieces over does not
    // lower the limit again.
    if (woodList.size() + stoneList.size() > 40) woodCollect = 5;
}

void PlayerControl::AddStone(engine::Transform*) {
    if (static_cast<int>(stoneList.size()) >= maxStone) return;
    engine::Transform* slot = curStoneParent.Get();
    // Stone slots go by woodCollect too, so the raised limit applies to both materials.
    if (!slot || PiecesIn(slot) >= woodCollect) {
        slot = OpenSlot();
        curStoneParent = slot;
    }
    // Stone pieces are created from their template directly under the slot, whereas wood pieces
    // come from a pool and are parented afterwards.
    engine::SceneObject* piece = engine::Instantiate(bodystone, slot);
    if (!piece) return;
    piece->transform().SetLocalPosition(engine::Vec3(0, 0, 0));
    stoneList.emplace_back(&piece->transform());
    ++stoneCount;
    UpdateStoneCount();
    if (AudioManager* a = AudioManager::instance.Get()) a->Pick();
    isStartPick = true;
    ++pickCount;
    if (woodList.size() + stoneList.size() > 40) woodCollect = 5;
}

void PlayerControl::PickCoin() {
    if (GameManager* gm = GameManager::instance.Get()) gm->AddMoney(2);
    if (AudioManager* a = AudioManager::instance.Get()) a->Coin();
    if (engine::SceneObject* fx = pickCoinFx.Get()) fx->SetActive(true);
    // The 2 is written separately from the amount given to AddMoney; change both together.
    ShowNumber("+" + std::to_string(2), engine::Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1));
    StartRoutine(HideCoinFx(), "HideCoinFx");
}

engine::Routine PlayerControl::HideCoinFx() {
    co_await engine::WaitSeconds(0.8f);
    if (engine::SceneObject* fx = pickCoinFx.Get()) fx->SetActive(false);
}

namespace {

/// Moves the top piece of `list` to `target`; false when nothing was there to move.
template <typename Piece>
bool HandOverTop(PlayerControl& p, std::vector<engine::Ref<engine::Transform>>& list, engine::Transform* target) {
    // The list must not be empty; both callers check this first. The entry is dropped even when
    // its piece no longer exists, so the next call reaches the piece below.
    engine::Transform* top = list.back().Get();
    list.pop_back();
    if (!top) return false;
    // The slot has to be noted before SetParent moves the piece, and UpdateItemCollect called
    // after it, since only then does the slot's child count show whether it is empty.
    engine::Transform* slot = top->parent();
    if (Piece* piece = top->gameObject().GetComponent<Piece>()) piece->PickedDown(target);
    top->SetParent(target, true);
    p.UpdateItemCollect(slot);
    return true;
}

}  // namespace

bool PlayerControl::ReduceWood(engine::Transform* target, MaterialUse use) {
    // Building is refused while the skill runs, other uses are not; isOver refuses them all.
    if ((use == MaterialUse::Build && isReleaseRage) || woodList.empty() || isOver) return false;
    if (!HandOverTop<Wood>(*this, woodList, target)) return false;
    UpdateWoodCount();
    // Shown at once for each piece, unlike pickups, which PickWindowStep gathers into one number.
    ShowWoodCount(-1);
    return true;
}

bool PlayerControl::ReduceStone(engine::Transform* target, MaterialUse use) {
    if ((use == MaterialUse::Build && isReleaseRage) || stoneList.empty() || isOver) return false;
    if (!HandOverTop<DropStone>(*this, stoneList, target)) return false;
    UpdateStoneCount();
    ShowWoodCount(-1);
    return true;
}

void PlayerControl::UpdateItemCollect(engine::Transform* parent) {
    // A slot that still holds pieces keeps its place.
    if (!parent || PiecesIn(parent) > 0) return;
    // The emptied slot must not stay current, or the next piece would go into a slot that is no
    // longer in the list.
    if (curStoneParent.Get() == parent)
        curStoneParent.Reset();
    else if (curWoodParent.Get() == parent)
        curWoodParent.Reset();
    itemsCollect.erase(std::remove_if(itemsCollect.begin(), itemsCollect.end(),
                                      [parent](const engine::Ref<engine::Transform>& r) { return r.Get() == parent; }),
                       itemsCollect.end());
    // Closes the gap: when the slot at index 2 of five is removed, those at 3 and 4 move to 2 and
    // 3. OpenSlot relies on this, as it places a new slot by the list's size.
    for (size_t i = 0; i < itemsCollect.size(); ++i)
        if (engine::Transform* s = itemsCollect[i].Get())
            s->SetLocalPosition(PlayerRules::SlotLocalPosition(static_cast<int>(i), woodHeight));
}

void PlayerControl::PickWindowStep(float frameTime) {
    if (!isStartPick) return;
    pickTimer += frameTime;
    // The window starts with the first pickup and later ones do not extend it. With frames of 0.04
    // seconds it closes on the third, at 0.12, and three pieces picked up by then show as a single
    // count, wood and stone together.
    if (pickTimer > pickDuration) {
        isStartPick = false;
        pickTimer = 0;
        ShowWoodCount(pickCount);
        pickCount = 0;
    }
}

void PlayerControl::ShowWoodCount(int count) {
    const std::string text = PlayerRules::CountText(count);
    // An empty text means there is nothing to show for this count.
    if (!text.empty()) ShowNumber(text, engine::Color(1, 1, 1, 1));
}

}  // namespace game
