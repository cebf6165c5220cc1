/*
 * Turns live game objects into two views of the session: a JSON object of figures, and a picture
 * that can also list what stands on the ground. Both read the game manager, the scene's level and
 * that level's player, testing each for null, so they work while a scene is still incomplete. The
 * ground part walks a list kept between calls, brings it up to date from the main loop's counters,
 * and searches an object's components only when its kind is unknown or may have changed. The ship
 * is remembered in the same way, per level. A sampler's calls therefore build on earlier ones, and
 * cached pointers must be refreshed before they are used.
 */
#include "app/StateSampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/io/StoredSettings.h"
#include "game/beasts/BeastBase.h"
#include "game/beasts/FieldOfView.h"
#include "game/beasts/TrapNet.h"
#include "game/enemies/EnermyBase.h"
#include "game/enemies/TargetShip.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameScene.h"
#include "game/flow/LevelControl.h"
#include "game/hud/ResultUI.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerControl.h"
#include "game/resources/DropItemBase.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"
#include "game/towers/Tower.h"
#include "game/towers/TowerFoundation.h"

namespace app {
namespace {
// Rounds to one decimal, halves away from zero: 3.14159 gives 3.1 and -2.25 gives -2.3. Movement
// that stays within the same tenth yields an equal value, so it does not count as a change when
// states are compared.
double Tenth(float v) { return std::round(v * 10.0) / 10.0; }
engine::Vec2 Ground(const engine::Transform& t) {
    const engine::Vec3 p = t.position();
    return {p.x, p.z};
}
uintptr_t IdOf(const engine::SceneObject& o) { return reinterpret_cast<uintptr_t>(&o); }
}  // namespace

// Fields are added only when their source exists, so a missing key means "not available now"
// rather than zero. The exception is "alive", which is written as 0 without a level.
nlohmann::json StateSampler::Sample(engine::MainLoop& loop) {
    using namespace game;
    nlohmann::json s = nlohmann::json::object();
    s["scene"] = loop.sceneName();
    s["money"] = G::dc.GetMoney();
    GameManager* gm = GameManager::instance.Get();
    // Until the manager has started, no phase or section is written. A stored level below 1 is
    // reported as 1.
    if (gm && !gm->runtime().started) {
        // The scene has just been made: its manager reads the stored level when it starts, later in the frame.
        s["level"] = std::max(1, engine::StoredSettings::Get().GetInt(G::LEVEL, 1));
    } else if (gm) {
        s["phase"] = static_cast<int>(gm->gp);
        s["level"] = gm->curLevel;
        s["section"] = gm->datalevel;
        if (ResultUI* r = gm->resultUI.Get()) {
            const bool won = r->successPanel && r->successPanel->activeInHierarchy();
            const bool lost = r->failPanel && r->failPanel->activeInHierarchy();
            // With neither panel showing, both result and reward are left out. If both were
            // active, success would be reported.
            if (won || lost) {
                s["result"] = won ? "success" : "fail";
                s["reward"] = r->reward;
            }
        }
    }
    LevelControl* level = GameScene::instance ? GameScene::instance->level.Get() : nullptr;
    if (level) {
        s["wave"] = level->currentWave;
        s["waves"] = static_cast<int>(level->enermyWaveList.size());
        s["kills"] = level->killEnermyCount;
        s["enemies"] = level->levelEnermyCount;
        int towers = 0;
        if (level->towerList)
            for (const auto& t : *level->towerList) towers += t ? 1 : 0;
        s["towers"] = towers;
    }
    // Released and not yet dead: a fallen enemy stays tagged while it sinks away.
    s["alive"] = level ? level->AliveEnermyCount() : 0;
    PlayerControl* p = level ? level->player.Get() : nullptr;
    if (p && p->isActiveAndEnabled()) {
        s["hp"] = p->currentHP;
        s["wood"] = static_cast<int>(p->woodList.size());
        s["stone"] = static_cast<int>(p->stoneList.size());
        s["rage"] = p->currentRage;
        s["skill"] = p->isReleaseRage;
        const engine::Vec3 pos = p->transform().position();
        s["x"] = Tenth(pos.x);
        s["z"] = Tenth(pos.z);
    }
    // The level's first beast: its animation state, whether a net holds it or it chases, where it is.
    std::vector<BeastBase*> beasts;
    loop.FindObjectsOfType(beasts);
    if (!beasts.empty()) {
        const BeastBase* b = beasts.front();
        s["beast"] = static_cast<int>(b->currentStatus);
        s["caught"] = b->isInTrap;
        s["chase"] = b->isFind;
        const engine::Vec3 pos = b->transform().position();
        s["bx"] = Tenth(pos.x);
        s["bz"] = Tenth(pos.z);
    }
    return s;
}

namespace {
/// The layers every kind of the ground lives on.
struct GroundLayers {
    // Layer names are resolved to numbers here, when the object is built, so the test for each
    // object compares integers instead of strings.
    int obstacle = engine::Layers::NameToLayer("Obstacle"), item = engine::Layers::NameToLayer("Item"),
        enemy = engine::Layers::NameToLayer("Enermy"), trigger = engine::Layers::NameToLayer("Trigger"),
        beast = engine::Layers::NameToLayer("Beast");
    bool Holds(int layer) const {
        return layer == obstacle || layer == item || layer == enemy || layer == trigger || layer == beast;
    }
};
// Built on the first call and kept for the rest of the run, so the name lookups happen once.
const GroundLayers& Layers() {
    static const GroundLayers layers;
    return layers;
}
}  // namespace

// Returns the cache itself, not a copy: the kind and component SampleScene finds for an entry are
// still there at the next sample. Entries hold raw object pointers, so go through this call before
// following them.
std::vector<StateSampler::GroundEntry>& StateSampler::GroundObjects(engine::MainLoop& loop) {
    // The bot samples with every decision, and most objects are models, effects and HUD: only what
    // changed since the last sample is looked at. The loop keeps objects in the order they were made,
    // removing some keeps the order of the rest, and layers are set as objects are made.
    const uint64_t created = loop.objectsCreated();
    const size_t count = loop.objects().size();
    const uint64_t layers = engine::SceneObject::layerChanges();
    // Nothing made, an unchanged count and no layer change together mean that nothing was removed
    // either, so every cached pointer still holds.
    if (&loop == groundLoop_ && created == groundCreated_ && count == groundCount_ && layers == groundLayers_)
        return ground_;
    const auto& objects = loop.objects();
    size_t firstNew = 0;
    // The cache can be extended only for the same loop, with a creation counter that has not gone
    // back (the unsigned subtraction below would wrap), and when layer changes touched only
    // objects made since the last sample. Those are read afresh anyway; an older object changing
    // layer could have to enter or leave the list.
    if (&loop == groundLoop_ && created >= groundCreated_ &&
        engine::SceneObject::LayerChangesOnlyOnObjectsFrom(groundLayers_, groundCreated_)) {
        // If nothing was removed, the old count plus the newly made objects equals the present
        // count. With 100 before, 5 made and 103 now, 105 differs from 103, so two are gone and
        // the entries are swept for dead references.
        if (groundCount_ + (created - groundCreated_) != count)
            std::erase_if(ground_, [](const GroundEntry& g) { return !g.ref.Get(); });
        // New objects sit at the end, so walking back from there stops at the first older one and
        // costs only as many steps as there are new objects.
        firstNew = count;
        while (firstNew > 0 && objects[firstNew - 1]->creationNumber() >= groundCreated_) --firstNew;
    } else {
        // firstNew stays 0 here, so the loop below goes through every object again and each kind
        // has to be found anew.
        ground_.clear();
    }
    groundLoop_ = &loop;
    groundCreated_ = created;
    groundCount_ = count;
    groundLayers_ = layers;
    const GroundLayers& kinds = Layers();
    for (size_t i = firstNew; i < count; ++i) {
        engine::SceneObject* o = objects[i].get();
        // Only the layer is tested here; the costlier component search waits until SampleScene
        // meets the object active. Appending keeps the list in scene order.
        if (kinds.Holds(o->layer())) ground_.push_back({o, engine::Ref<engine::SceneObject>(o)});
    }
    return ground_;
}

// The picture is reused between calls. Without a manager, level and section keep their former
// values and phase is -1; without an active player, the player's figures stay as they were, so
// check hasPlayer before reading them.
void StateSampler::SampleScene(engine::MainLoop& loop, ScenePicture& out, bool ground) {
    using namespace game;
    out.scene = loop.sceneName();
    out.money = G::dc.GetMoney();
    out.phase = -1;
    out.won = out.lost = out.chooserShown = false;
    GameManager* gm = GameManager::instance.Get();
    if (gm) {
        out.phase = static_cast<int>(gm->gp);
        out.level = gm->curLevel;
        out.section = gm->datalevel;
        if (ResultUI* r = gm->resultUI.Get()) {
            out.won = r->successPanel && r->successPanel->activeInHierarchy();
            out.lost = !out.won && r->failPanel && r->failPanel->activeInHierarchy();
        }
        if (PlayUI* ui = gm->playUI.Get()) out.chooserShown = ui->chooesTower && ui->chooesTower->activeInHierarchy();
    }
    LevelControl* level = GameScene::instance ? GameScene::instance->level.Get() : nullptr;
    out.wave = level ? level->currentWave : 0;
    out.waves = level ? static_cast<int>(level->enermyWaveList.size()) : 0;
    out.kills = level ? level->killEnermyCount : 0;
    out.enemies = level ? level->levelEnermyCount : 0;
    out.alive = level ? level->AliveEnermyCount() : 0;
    // A missing list counts as 0, and empty entries are passed over: three entries with one empty
    // give 2.
    out.towersStanding = 0;
    if (level && level->towerList)
        for (const auto& t : *level->towerList) out.towersStanding += t ? 1 : 0;
    PlayerControl* p = level ? level->player.Get() : nullptr;
    out.hasPlayer = p && p->isActiveAndEnabled();
    if (out.hasPlayer) {
        out.playerDead = p->isDie;
        out.hp = p->currentHP;
        out.maxHp = p->currentMaxHP;
        out.wood = static_cast<int>(p->woodList.size());
        out.stone = static_cast<int>(p->stoneList.size());
        out.rage = p->currentRage;
        out.skill = p->isReleaseRage;
        out.player = Ground(p->transform());
    }
    // Leaves the ground lists and the ship's fields as the last full sample filled them.
    if (!ground) return;

    out.trees.clear();
    out.rocks.clear();
    out.foundations.clear();
    out.nets.clear();
    out.enemyList.clear();
    out.drops.clear();
    out.towers.clear();
    out.beasts.clear();
    out.hasShip = false;
    out.escaped = false;
    // The ship is one per level: looked up again only when the level changes.
    if (level != shipLevel_) {
        shipLevel_ = level;
        TargetShip* found = loop.FindObjectOfType<TargetShip>();
        ship_ = found;
    }
    if (TargetShip* s = ship_.Get(); s && s->gameObject().activeInHierarchy()) {
        out.escaped = s->isOver;
        // A ship that has left or needs no wood is not offered as a goal. One needing 20 with 14
        // delivered gives a shipNeed of 6.
        if (!s->isOver && s->needWood > 0) {
            out.hasShip = true;
            out.ship = Ground(s->transform());
            out.shipNeed = std::max(0, s->needWood - s->currentWood);
        }
    }
    // Taken from p, not hasPlayer, so pieces attached to a disabled player are still recognised as
    // carried.
    const engine::Transform* playerT = p ? &p->transform() : nullptr;
    for (GroundEntry& g : GroundObjects(loop)) {
        engine::SceneObject& o = *g.object;
        const int layer = o.layer();
        if (o.destroyed() || !o.activeInHierarchy()) continue;
        // Kind::None is remembered as well, so objects on these layers without a known component
        // are not searched every time. The tree counter must be compared before g.part is used,
        // since a component change may have made that pointer stale.
        if (g.kind == Kind::Unknown || g.layer != layer || g.treeChanges != o.treeChanges()) Classify(g, layer);
        switch (g.kind) {
            case Kind::Tree: {
                const auto* t = static_cast<Tree*>(g.part);
                if (!t->isDestory && t->trunkCount > 0) out.trees.push_back({Ground(o.transform()), IdOf(o)});
                break;
            }
            case Kind::Rock:
                if (!static_cast<Stone*>(g.part)->isBroken) out.rocks.push_back({Ground(o.transform()), IdOf(o)});
                break;
            case Kind::Drop: {
                const auto* d = static_cast<DropItemBase*>(g.part);
                // Carried pieces and pieces in flight are no longer on the ground.
                if (d->m_bIsPickedUp || d->m_bIsPickedDown) break;
                if (playerT && o.transform().IsChildOf(*playerT)) break;
                out.drops.push_back({{Ground(o.transform()), IdOf(o)}, static_cast<int>(d->itemType)});
                break;
            }
            case Kind::Foundation: out.foundations.push_back({Ground(o.transform()), IdOf(o)}); break;
            case Kind::Tower: {
                const auto* w = static_cast<game::Tower*>(g.part);
                if (w->isDestory) break;
                ScenePicture::Tower v;
                v.pos = Ground(o.transform());
                v.id = IdOf(o);
                v.kind = w->Tag;
                v.built = w->isBuilding;
                v.hp = w->currentHp;
                v.maxHp = w->HP;
                // Clamped so that a surplus never shows as a negative need: 10 needed with 12
                // delivered gives 0.
                v.needWood = std::max(0, w->needWood - w->currentWood);
                v.needStone = std::max(0, w->needStone - w->currentStone);
                v.fixWood = w->fixNeedWood;
                v.fixStone = w->fixNeedStone;
                v.range = w->atkRadius;
                out.towers.push_back(v);
                break;
            }
            case Kind::Enemy: {
                const auto* e = static_cast<EnermyBase*>(g.part);
                if (e->isDie) break;
                ScenePicture::Enemy v;
                v.pos = Ground(o.transform());
                v.id = IdOf(o);
                v.kind = static_cast<int>(e->enermyType);
                v.hp = e->currentHP;
                v.attacking = e->status == EnermyStatus::Attack;
                v.targetsPlayer = e->targetType == TargetType::Player;
                out.enemyList.push_back(v);
                break;
            }
            case Kind::Beast: {
                const auto* b = static_cast<BeastBase*>(g.part);
                if (b->isDie) break;
                ScenePicture::Beast v;
                v.pos = Ground(o.transform());
                v.id = IdOf(o);
                // Which child holds the eye depends on what is active, so it is looked up each time.
                const FieldOfView* fov = o.GetComponentInChildren<FieldOfView>();
                const engine::Transform& eye = fov ? fov->transform() : o.transform();
                const engine::Vec3 f = eye.forward();
                // The direction is flattened to the ground, so (0.3, 0.866, 0.4) becomes (0.6,
                // 0.8). An eye pointing straight up or down leaves almost no length, and
                // normalizing that would divide by about zero, hence the fixed fallback.
                v.facing = glm::length(engine::Vec2(f.x, f.z)) > 1e-4f ? glm::normalize(engine::Vec2(f.x, f.z))
                                                                      : engine::Vec2(0, 1);
                if (fov) {
                    v.eye = Ground(eye);
                    v.viewRadius = fov->viewRadius;
                    v.viewAngle = fov->viewAngle;
                } else {
                    // Without a sight component the radius and angle stay 0, and the cone starts
                    // at the beast itself.
                    v.eye = v.pos;
                }
                // Wider than the "chase" field in Sample, which reports isFind alone.
                v.chasing = b->isFind || b->isSense;
                v.held = b->isInTrap;
                out.beasts.push_back(v);
                break;
            }
            case Kind::Net: {
                const auto* n = static_cast<TrapNet*>(g.part);
                if (!n->isHolding) out.nets.push_back({{Ground(o.transform()), IdOf(o)}, n->isStartTrap});
                break;
            }
            case Kind::None:
            case Kind::Unknown: break;
        }
    }
}

// Records the layer and tree counter along with the answer, which is what lets SampleScene tell
// later whether the answer still stands. The kind never remains Unknown afterwards.
void StateSampler::Classify(GroundEntry& g, int layer) {
    using namespace game;
    const GroundLayers& kinds = Layers();
    engine::SceneObject& o = *g.object;
    g.layer = layer;
    g.treeChanges = o.treeChanges();
    g.kind = Kind::None;
    g.part = nullptr;
    // The first component found wins, so the order of the calls below is the priority: on the
    // trigger layer a foundation comes before a tower, and a tower before a net. The kind also
    // decides which type SampleScene casts part to, so the two must be changed together.
    auto take = [&](Kind kind, engine::Component* part) {
        if (!part || g.kind != Kind::None) return;
        g.kind = kind;
        g.part = part;
    };
    if (layer == kinds.obstacle) {
        take(Kind::Tree, o.GetComponent<Tree>());
        take(Kind::Rock, o.GetComponent<Stone>());
    } else if (layer == kinds.item) {
        take(Kind::Drop, o.GetComponent<DropItemBase>());
    } else if (layer == kinds.trigger) {
        take(Kind::Foundation, o.GetComponent<TowerFoundation>());
        take(Kind::Tower, o.GetComponent<game::Tower>());
        take(Kind::Net, o.GetComponent<TrapNet>());
    } else if (layer == kinds.enemy) {
        take(Kind::Enemy, o.GetComponent<EnermyBase>());
    } else if (layer == kinds.beast) {
        take(Kind::Beast, o.GetComponent<BeastBase>());
    }
}

}  // namespace app
