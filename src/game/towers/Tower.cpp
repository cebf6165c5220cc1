// A tower's construction, health, repair and damage looks. Targeting and firing are in TowerFiring.cpp.
#include "game/towers/Tower.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/data/AudioManager.h"
#include "game/flow/G.h"
#include "game/flow/LevelControl.h"
#include "game/hud/BloodValueShow.h"
#include "game/player/PlayerControl.h"
#include "game/towers/NeedItemsCanvas.h"

namespace game {
namespace {

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (engine::SceneObject* s = o.Get()) s->SetActive(shown);
}

// An index outside the list is ignored, so a tower may have fewer parts than the damage bands
// address.
void SetShown(const std::vector<engine::Ref<engine::SceneObject>>& list, int index, bool shown) {
    if (index >= 0 && index < static_cast<int>(list.size())) SetShown(list[static_cast<size_t>(index)], shown);
}

// A missing entry counts as shown, so ShowBlockAgain leaves the stack alone when there is no block
// to bring back.
bool IsShown(const std::vector<engine::Ref<engine::SceneObject>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return true;
    const engine::SceneObject* s = list[static_cast<size_t>(index)].Get();
    return !s || s->activeSelf();
}

// The block stack lost block k and its upper blocks came down; make room for k again.
void RaiseAbove(const std::vector<engine::Ref<engine::SceneObject>>& turret, int k) {
    // Starts one above k: with three blocks and k = 0, blocks 1 and 2 rise by 0.7 and block 0
    // keeps its place.
    for (size_t i = static_cast<size_t>(k) + 1; i < turret.size(); ++i)
        if (engine::SceneObject* b = turret[i].Get()) {
            engine::Transform& t = b->transform();
            t.SetLocalPosition(t.localPosition() + engine::Vec3(0, 0.7f, 0));
        }
}

// The shown test makes this safe to repeat: UpdateTowerTurretStatus calls it on every change of
// health within a band, and without the test the upper blocks would climb 0.7 each time.
void ShowBlockAgain(const std::vector<engine::Ref<engine::SceneObject>>& turret, int k) {
    if (IsShown(turret, k)) return;
    RaiseAbove(turret, k);
    SetShown(turret, k, true);
}

}  // namespace

ENGINE_REGISTER_COMPONENT(Tower) {
    b.Field("HP", &Tower::HP);
    b.Field("needWood", &Tower::needWood);
    b.Field("needStone", &Tower::needStone);
    b.Field("addBMSpeed", &Tower::addBMSpeed);
    b.Field("supports", &Tower::supports);
    b.Field("fixSpeed", &Tower::fixSpeed);
    b.Field("fixHP", &Tower::fixHP);
    b.Field("fixNeedWood", &Tower::fixNeedWood);
    b.Field("fixNeedStone", &Tower::fixNeedStone);
    b.Field("firstList", &Tower::firstList);
    b.Field("secondList", &Tower::secondList);
    b.Field("turretList", &Tower::turretList);
    b.Field("turretDamage1", &Tower::turretDamage1);
    b.Field("towerTurret", &Tower::towerTurret);
    b.Field("towerTurret2", &Tower::towerTurret2);
    b.Field("flashMaterial", &Tower::flashMaterial);
    b.Field("flashMaterial2", &Tower::flashMaterial2);
    b.Field("bloodShow", &Tower::bloodShow);
    b.Field("rangeShow", &Tower::rangeShow);
    b.Field("repairCanvas", &Tower::repairCanvas);
    b.Field("itemsCanvas", &Tower::itemsCanvas);
    b.Field("needItemsPos", &Tower::needItemsPos);
    b.Field("numbers", &Tower::numbers);
    b.Field("completeFx", &Tower::completeFx);
    b.Field("shootClip", &Tower::shootClip);
    b.Field("completeClip", &Tower::completeClip);
    b.Field("Tag", &Tower::Tag);
    b.Field("ATK", &Tower::ATK);
    b.Field("atkRadius", &Tower::atkRadius);
    b.Field("atkSpeed", &Tower::atkSpeed);
    b.Field("gunBarrel", &Tower::gunBarrel);
    b.Field("towerBase", &Tower::towerBase);
    b.Field("shootPoint", &Tower::shootPoint);
    b.Field("animator", &Tower::animator);
    b.Method("BuildTower", &Tower::BuildTower);
    b.Method("BuidingSuccess", &Tower::BuidingSuccess);
    b.Method("Destroy", &Tower::Destroy);
    b.Method("ShootShell", &Tower::ShootShell);
    b.Method("Over", &Tower::Over);
}

// Returns the first problem found, or an empty string when the values are usable. The tests read
// !(x > 0) rather than x <= 0 so that NaN is rejected too.
std::string Tower::CheckValues(const Tower& t) {
    // Each of these would divide by zero or stall: a free repair heals every step, a repair at speed 0
    // never ends and blocks every later one.
    if (!(t.addBMSpeed > 0)) return fmt::format("addBMSpeed: must be above 0, got {}", t.addBMSpeed);
    if (!(t.fixSpeed > 0)) return fmt::format("fixSpeed: must be above 0, got {}", t.fixSpeed);
    if (!(t.atkSpeed > 0)) return fmt::format("atkSpeed: must be above 0, got {}", t.atkSpeed);
    if (t.fixNeedWood < 0) return fmt::format("fixNeedWood: must not be negative, got {}", t.fixNeedWood);
    if (t.fixNeedStone < 0) return fmt::format("fixNeedStone: must not be negative, got {}", t.fixNeedStone);
    if (t.fixNeedWood + t.fixNeedStone == 0) return "fixNeedWood: a repair must take at least one piece (fixNeedStone is 0 too)";
    if (t.needWood < 0) return fmt::format("needWood: must not be negative, got {}", t.needWood);
    if (t.needStone < 0) return fmt::format("needStone: must not be negative, got {}", t.needStone);
    if (t.HP <= 0) return fmt::format("HP: must be above 0, got {}", t.HP);
    return {};
}

// Pieces per building stage, rounded down. The first stage stands from the start, so the need is
// shared among the others: 10 pieces over 4 stages give 10 / 3 = 3. With one stage or none the
// whole need is returned, which avoids dividing by zero.
int Tower::PartValue(int need, int stages) { return stages > 1 ? need / (stages - 1) : need; }

// Total of delivered pieces at which the next stage appears. With need 10, 4 stages and part 3 the
// edges are 3, 6 and then 10: the last stage waits for the full need, which absorbs the remainder
// of the rounding.
int Tower::BuildEdge(int need, int stages, int shown, int part) {
    return stages - shown == 1 ? need : shown * part;
}

void Tower::OnCreate() {
    if (!level) level = GetComponentInParent<LevelControl>();
}

// The foundation is kept so that Destroy can switch it back on; the builder is the character whose
// wood and stone pay for building and repair.
void Tower::InitValue(engine::Transform* foundation, PlayerControl* builder) {
    towerFoundation = foundation;
    player = builder;
}

void Tower::OnStart() {
    if (!level) level = GetComponentInParent<LevelControl>();
    addBMWTimer = addBMSTimer = consumWoodTimer = consumStoneTimer = 0;
    currentHp = HP;
    atkTimer = atkSpeed > 0 ? 1.0f / atkSpeed : 0;

    if (BloodValueShow* b = bloodShow.Get()) b->Hide();
    flashDuration = 0;
    if (NeedItemsCanvas* c = itemsCanvas.Get()) {
        c->UpdateWood(needWood);
        c->UpdateStone(needStone);
        c->ShowRows(needWood > 0, needStone > 0);
    }

    // The renderers get this tower's own copies of the flash materials. Writing the flash to the
    // originals would light up whatever else uses them.
    flashCopies_.clear();
    auto share = [this](const std::shared_ptr<engine::Material>& m, const std::vector<engine::Ref<engine::Renderer>>& rs) {
        if (!m) return;
        auto copy = std::make_shared<engine::Material>(*m);
        flashCopies_.push_back(copy);
        for (const auto& r : rs)
            if (engine::Renderer* rr = r.Get()) rr->SetSharedMaterial(copy);
    };
    share(flashMaterial, towerTurret);
    share(flashMaterial2, towerTurret2);
    SetShown(repairCanvas, false);
    SetShown(rangeShow, false);
    SetShown(completeFx, false);

    // Health of one damage band, rounded down: HP 100 gives 12, so the undamaged look lasts down
    // to 7 * 12 = 84.
    parthp = currentHp / 8;

    engine::SceneObject* s = supports.Get();
    buildCount = s ? s->transform().childCount() : 0;
    currentBuild = 0;
    // Must be set before BuildTower below, which computes the first edge from it.
    partValue = PartValue(needWood + needStone, buildCount);
    // All stages are hidden first; BuildTower then shows stage 0, so a new site already has its
    // first stage before any delivery.
    for (int i = 0; i < buildCount; ++i) s->transform().GetChild(i)->gameObject().SetActive(false);
    BuildTower();
    if (NeedItemsCanvas* c = itemsCanvas.Get()) {
        PlayerControl* p = Builder();
        c->UpdateWoodTextColor(p && p->IsExistWood(1));
        c->UpdateStoneTextColor(p && p->IsExistStone(1));
    }
    // Until this is set OnTriggerStay ignores contacts, because the counts and edges above would
    // not be ready.
    started_ = true;
}

PlayerControl* Tower::Builder() const { return player.Get(); }

// Shows the next stage, moves the panel's anchor onto it and sets the edge for the one after. Does
// nothing when no stage is left, so callers need not check.
void Tower::BuildTower() {
    engine::SceneObject* s = supports.Get();
    if (!s || currentBuild >= buildCount || currentBuild >= s->transform().childCount()) return;
    engine::Transform* stage = s->transform().GetChild(currentBuild);
    stage->gameObject().SetActive(true);
    if (engine::Transform* anchor = needItemsPos.Get()) {
        anchor->SetParent(stage, false);
        anchor->SetLocalPosition(engine::Vec3(0, 0.5f, 0));
    }
    ++currentBuild;
    buildEdge = BuildEdge(needWood + needStone, buildCount, currentBuild, partValue);
}

// Runs while the character's body stays in the trigger. Before completion it takes deliveries;
// afterwards it can only start a repair.
void Tower::OnTriggerStay(engine::Collider& other) {
    if (!started_ || isDestory || other.gameObject().name() != "PlayerBody") return;
    PlayerControl* p = Builder();
    if (!p) {
        // A tower placed without InitValue still serves the character that walks in.
        p = other.gameObject().GetComponentInParent<PlayerControl>();
        player = p;
    }
    if (!p) return;
    if (!isBuilding) {
        if (currentWood < needWood) AddWood(*p);
        if (currentStone < needStone) AddStone(*p);
        // Also true at the first contact for a tower that needs no material at all.
        if (currentWood >= needWood && currentStone >= needStone) BuidingSuccess();
        return;
    }
    // A repair starts only if the character carries the full price. Once set, the flag holds until
    // Repair has collected it, so the work goes on from OnPhysicsStep without further contact.
    if (currentHp < HP && !isStartFix && p->IsExistWood(fixNeedWood) && p->IsExistStone(fixNeedStone)) isStartFix = true;
}

// Takes at most one piece per interval of 1 / addBMSpeed seconds; at speed 5 that is one piece in
// a little over 0.2 s of contact.
void Tower::AddWood(PlayerControl& p) {
    addBMWTimer += engine::Time::fixedDeltaTime;
    if (addBMWTimer <= 1.0f / addBMSpeed) return;
    // Reset before the piece is asked for, so a refused request also waits a full interval.
    addBMWTimer = 0;
    if (!p.ReduceWood(&transform(), MaterialUse::Build)) return;
    ++currentWood;
    if (NeedItemsCanvas* c = itemsCanvas.Get()) c->UpdateWood(needWood - currentWood);
    // The edge counts wood and stone together, so the stages rise in whatever order the material
    // arrives.
    if (currentWood + currentStone >= buildEdge) BuildTower();
}

// Works as AddWood does but on its own timer, so both materials can flow in during the same
// contact.
void Tower::AddStone(PlayerControl& p) {
    engine::Log::Debug("AddStone");
    addBMSTimer += engine::Time::fixedDeltaTime;
    if (addBMSTimer <= 1.0f / addBMSpeed) return;
    addBMSTimer = 0;
    if (!p.ReduceStone(&transform(), MaterialUse::Build)) return;
    ++currentStone;
    if (NeedItemsCanvas* c = itemsCanvas.Get()) c->UpdateStone(needStone - currentStone);
    if (currentWood + currentStone >= buildEdge) BuildTower();
}

// The guard lets completion happen once, which keeps a second enemy search from starting and the
// level from being told twice.
void Tower::BuidingSuccess() {
    if (isBuilding) return;
    isBuilding = true;
    // Stages whose share rounded to nothing still belong to the finished tower.
    while (currentBuild < buildCount) {
        // BuildTower adds nothing when the supports are gone or have lost children; comparing the
        // count before and after keeps this loop from running forever.
        const int before = currentBuild;
        BuildTower();
        if (currentBuild == before) break;
    }
    if (BloodValueShow* b = bloodShow.Get()) {
        b->Show();
        b->UpdateBlood(HP, currentHp);
    }
    SetShown(rangeShow, true);
    if (NeedItemsCanvas* c = itemsCanvas.Get()) c->Hide();
    if (engine::SceneObject* fx = completeFx.Get()) {
        // Switching off first makes the effect start afresh even if it was already active.
        fx->SetActive(false);
        fx->SetActive(true);
    }
    if (AudioManager* a = AudioManager::instance.Get()) a->PlaySfx(completeClip, 0, 1);
    StartRoutine(StartSearchEnemy(), "StartSearchEnemy");
    if (LevelControl* l = level.Get()) l->TowerBuildingSuccess(&gameObject());
}

void Tower::OnPhysicsStep() {
    if (isOver || isDestory) return;
    if (isStartFix) Repair();
    if (isBuilding) Fire();
}

// Collects the price over many steps and heals only when both materials are complete. If the
// character runs short, the pieces already paid stay counted and the repair waits.
void Tower::Repair() {
    PlayerControl* p = Builder();
    if (!p) return;
    // The test for a price above 0 also protects GainWood, which divides by fixNeedWood; the stone
    // line does the same for GainStone.
    if (fixNeedWood > 0 && curFixWood < fixNeedWood) GainWood(*p);
    if (fixNeedStone > 0 && curFixStone < fixNeedStone) GainStone(*p);
    if (curFixWood < fixNeedWood || curFixStone < fixNeedStone) return;
    curFixWood = curFixStone = 0;
    isStartFix = false;
    ShowNumber("+" + std::to_string(fixHP), engine::Color(0, 1, 0, 1));
    // Health is capped at HP, while the number shown is the full fixHP: from 95 of 100 a repair of
    // 10 shows +10 and ends at 100.
    currentHp = std::min(HP, currentHp + fixHP);
    if (BloodValueShow* b = bloodShow.Get()) b->UpdateBlood(HP, currentHp);
    if (currentHp >= HP) SetShown(repairCanvas, false);
    UpdateTowerTurretStatus();
}

// Spreads the price evenly over about 1 / fixSpeed seconds. At fixSpeed 0.5 and 4 pieces the
// interval is 1 / 0.5 / 4 = 0.5 s, so the wood takes about 2 s; stone runs alongside on its own
// timer.
void Tower::GainWood(PlayerControl& p) {
    consumWoodTimer += engine::Time::fixedDeltaTime;
    if (consumWoodTimer <= 1.0f / fixSpeed / static_cast<float>(fixNeedWood)) return;
    consumWoodTimer = 0;
    if (p.ReduceWood(&transform(), MaterialUse::Repair)) ++curFixWood;
}

void Tower::GainStone(PlayerControl& p) {
    consumStoneTimer += engine::Time::fixedDeltaTime;
    if (consumStoneTimer <= 1.0f / fixSpeed / static_cast<float>(fixNeedStone)) return;
    consumStoneTimer = 0;
    if (p.ReduceStone(&transform(), MaterialUse::Repair)) ++curFixStone;
}

// A tower still under construction cannot be hurt. Afterwards a hit costs at least 1 health, even
// for a value of 0 or less.
void Tower::Harm(int value) {
    if (!isBuilding || isDestory) return;
    currentHp -= std::max(1, value);
    if (BloodValueShow* b = bloodShow.Get()) b->UpdateBlood(HP, std::max(0, currentHp));
    if (currentHp <= 0) {
        Destroy();
    } else if (!isFlash) {
        isFlash = true;
        StartRoutine(FlashTurret(), "FlashTurret");
    }
    UpdateTowerTurretStatus();
}

// The flag is raised before the level is told, so a nested call returns at once. The tower itself
// is switched off last, after its foundation is active again.
void Tower::Destroy() {
    if (isDestory) return;
    isDestory = true;
    if (LevelControl* l = level.Get()) l->TowerBuildingBrocken(&gameObject());
    if (engine::Transform* f = towerFoundation.Get()) f->gameObject().SetActive(true);
    gameObject().SetActive(false);
}

// Picks the look from health in bands of parthp. With HP 100 and parthp 12, health 84 and up shows
// firstList 0, 72 to 83 swaps it for secondList 0, and 60 to 71 also hides turret block 0. Both
// damage and repair come through here, so a band sets parts on as well as off.
void Tower::UpdateTowerTurretStatus() {
    const int h = currentHp;
    const int p = parthp;
    if (h >= 7 * p) {
        SetShown(firstList, 0, true);
        SetShown(secondList, 0, false);
        SetShown(turretDamage1, false);
    } else if (h >= 6 * p) {
        SetShown(firstList, 0, false);
        SetShown(secondList, 0, true);
        SetShown(turretDamage1, true);
        // Matters when repair lifts the health out of the band below, where this block was hidden;
        // on the way down the block is still shown and nothing moves.
        ShowBlockAgain(turretList, 0);
    } else if (h >= 5 * p) {
        SetShown(firstList, 1, true);
        SetShown(secondList, 1, false);
        SetShown(turretList, 0, false);
    } else if (h >= 4 * p) {
        SetShown(firstList, 1, false);
        SetShown(secondList, 1, true);
        ShowBlockAgain(turretList, 1);
    } else if (h >= 3 * p) {
        SetShown(firstList, 2, true);
        SetShown(secondList, 2, false);
        SetShown(turretList, 1, false);
    } else if (h >= 2 * p) {
        SetShown(firstList, 2, false);
        SetShown(secondList, 2, true);
        ShowBlockAgain(turretList, 2);
    } else if (h >= p) {
        SetShown(firstList, 3, true);
        SetShown(secondList, 3, false);
        SetShown(turretList, 2, false);
    } else {
        SetShown(firstList, 3, false);
        SetShown(secondList, 3, true);
    }
}

void Tower::SetFlash(float value) {
    for (const auto& m : flashCopies_) m->SetFloat("_FlatRimSize", value);
}

// Raises the rim value over 0.04 s and lowers it over 0.1 s. At 0.02 s a frame it goes 0.5, 1 and
// then falls by 0.2 a frame. The do loops write at least once per ramp, even when one frame is
// longer than the ramp.
engine::Routine Tower::FlashTurret() {
    float elapsed = 0;
    do {
        elapsed += engine::Time::deltaTime;
        SetFlash(elapsed / 0.04f);
        co_await engine::WaitEndOfFrame();
    } while (elapsed < 0.04f);
    elapsed = 0;
    do {
        elapsed += engine::Time::deltaTime;
        SetFlash(1.0f - elapsed / 0.1f);
        co_await engine::WaitEndOfFrame();
    } while (elapsed < 0.1f);
    // A long frame can carry the last ramp value below 0, so the rim is set to exactly 0 at the
    // end.
    SetFlash(0);
}

void Tower::OnFrame() {
    if (isFlash) {
        harmFlashTimer += engine::Time::deltaTime;
        // Harm starts no new flash routine until this clears isFlash.
        if (harmFlashTimer > flashDuration) {
            isFlash = false;
            harmFlashTimer = 0;
        }
    }
    if (isBuilding && currentHp < HP) SetShown(repairCanvas, true);
    engine::Transform* base = towerBase.Get();
    engine::Transform* barrel = gunBarrel.Get();
    if (base && barrel && base != barrel) {
        // Skips the work when neither transform has changed since the last write and that write
        // left the base as it was. This returns from OnFrame, so code placed after this block
        // would not run in settled frames.
        if (baseSettled_ && base->changeStamp() == settledBaseStamp_ && barrel->changeStamp() == settledBarrelStamp_)
            return;
        const engine::Quat was = base->localRotation();
        const engine::Vec3 own = base->eulerAngles();
        // The base follows only the barrel's turn about the vertical axis and keeps its own tilt.
        base->SetEulerAngles(engine::Vec3(own.x, barrel->eulerAngles().y, own.z));
        baseSettled_ = base->localRotation() == was;
        // Read after the write, so that the base's own update is not taken for an outside change
        // in the next frame.
        settledBaseStamp_ = base->changeStamp();
        settledBarrelStamp_ = barrel->changeStamp();
    }
}

// Until the tower is finished, the colours follow what the character carries at the moment; with
// no character known, both show as lacking.
void Tower::OnAfterFrame() {
    NeedItemsCanvas* c = itemsCanvas.Get();
    if (!c || isBuilding) return;
    PlayerControl* p = Builder();
    c->UpdateWoodTextColor(p && p->IsExistWood(1));
    c->UpdateStoneTextColor(p && p->IsExistStone(1));
}

void Tower::ShowNumber(const std::string& text, engine::Color colour) {
    const engine::Transform* at = numbers.Get();
    // Without an anchor the number appears 2.5 above the tower's origin.
    G::ShowNumber(text, colour, at ? at->position() : transform().position() + engine::Vec3(0, 2.5f, 0));
}

}  // namespace game
