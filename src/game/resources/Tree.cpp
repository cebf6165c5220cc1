/*
 * Runs a tree from growth through cutting to its return to the pool. OnStart records how the parts
 * stand and grows the tree; each BeCut then hides one trunk segment and throws wood away from the
 * cutter. Once trunkCount is 0, OnFrame starts DestroyTree, which shrinks the tree, has
 * RenewMessege rebuild it from the recorded pose and hands it back. The pose must therefore be
 * recorded before physics is allowed to move the parts.
 */
#include "game/resources/Tree.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tweens.h"
#include "game/flow/G.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/resources/DropFan.h"
#include "game/resources/TreeSpawner.h"
#include "game/resources/Wood.h"
#include "game/data/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Tree) {
    b.Field("treeType", &Tree::type);  // "type" names the component in data files
    b.Field("leaf", &Tree::leaf);
    b.Field("leafFx", &Tree::leafFx);
    b.Field("translucent", &Tree::translucent);
    b.Field("trunkList", &Tree::trunkList);
    b.Field("woodRadius", &Tree::woodRadius);
    b.Field("poolName", &Tree::poolName);
    b.Method("RenewMessege", &Tree::RenewMessege);
}

void Tree::OnStart() {
    trunkCount = static_cast<int>(trunkList.size());
    if (engine::SceneObject* l = leaf.Get()) leafMR = l->GetComponent<engine::Renderer>();
    if (engine::Renderer* r = leafMR.Get()) leafstart = r->sharedMaterial();
    engine::Transform* parent = transform().parent();
    // The search starts at the parent, so a tree at the top level has no spawner and DestroyTree
    // skips the report.
    treeSpawner = parent ? parent->gameObject().GetComponentInParent<TreeSpawner>() : nullptr;
    isTimer = true;
    // Worked out once, so a change of type after this point does not change which wood drops.
    woodPoolName = G::WoodPoolName(type);
    HideLeafFx();
    // Must run before GrowAniamtion ends, because the parts are released to physics then and would
    // be recorded out of place.
    RecordMessege();
    GrowAniamtion();
}

void Tree::HideLeafFx() {
    engine::SceneObject* fx = leafFx.Get();
    if (!fx) return;
    for (engine::Transform* c : fx->transform().children()) c->gameObject().SetActive(false);
}

void Tree::RecordMessege() {
    recordMessege.clear();
    // RenewMessege gives entry i to trunkList[i], so the trunk segments must be the first
    // children, in the order of trunkList.
    for (engine::Transform* c : transform().children()) recordMessege.push_back(c->localPosition());
    segmentRotations_.clear();
    // An empty slot still gets an identity rotation, which keeps the indices in step with
    // trunkList.
    for (auto& seg : trunkList)
        segmentRotations_.push_back(seg ? seg->transform().localRotation() : engine::Quat(1, 0, 0, 0));
    if (engine::SceneObject* l = leaf.Get()) {
        leafPosition_ = l->transform().localPosition();
        leafRotation_ = l->transform().localRotation();
    }
}

void Tree::PutBack(engine::SceneObject* part, const engine::Vec3& localPosition, const engine::Quat& localRotation) {
    if (!part) return;
    part->transform().SetLocalPosition(localPosition);
    part->transform().SetLocalRotation(localRotation);
    if (auto* rb = part->GetComponent<engine::Rigidbody>()) {
        // A part that was falling would otherwise keep its old speed and drift from the restored
        // pose once physics moves it again.
        rb->SetVelocity(engine::Vec3(0, 0, 0));
        rb->SetAngularVelocity(engine::Vec3(0, 0, 0));
    }
}

void Tree::RigibodyActive(bool kinematic) {
    auto apply = [kinematic](engine::SceneObject* o) {
        if (!o) return;
        if (auto* rb = o->GetComponent<engine::Rigidbody>()) rb->SetKinematic(kinematic);
    };
    apply(leaf.Get());
    for (auto& seg : trunkList) apply(seg.Get());
}

void Tree::GrowAniamtion() {
    // Kinematic bodies ignore gravity and forces, so the parts hold their places while the tree
    // scales up from zero.
    RigibodyActive(true);
    transform().SetLocalScale(engine::Vec3(0, 0, 0));
    engine::Ref<Tree> self(this);
    engine::Tweens::Scale(transform(), engine::Vec3(1, 1, 1), 0.5f).OnComplete([self] {
        // From now on the segments above a removed one drop under their own weight.
        if (Tree* t = self.Get()) t->RigibodyActive(false);
    });
}

engine::Vec3 Tree::GetPosition() const { return transform().position(); }

// For an even roll in [0, 100) this gives one piece in 5% of cuts, two in 35%, three in 50% and
// four in 10%, or 2.65 on average.
int Tree::PartWoodsFor(float roll) {
    if (roll < 5) return 1;
    if (roll < 40) return 2;
    if (roll < 90) return 3;
    return 4;
}

// The first argument is ignored: a cut takes one segment whatever its strength. isCanCuted stays
// false until the next OnFrame, which raises it again because ReduceTrunk sets isTimer.
void Tree::BeCut(int, engine::Transform* lumber) {
    isTimer = false;
    isCanCuted = false;
    currentAngle = lumber ? G::PointToAngle(transform().position(), lumber->position())
                          : static_cast<float>(engine::Random::Range(0, 360));
    if (trunkCount > 0) ReduceTrunk();
}

void Tree::ReduceTrunk() {
    if (trunkCount > 0) {
        // Segments go from the end of the list: with three, successive cuts hide 2, 1 and 0, and
        // the leaf effect with the same index plays.
        const int index = trunkCount - 1;
        if (index < static_cast<int>(trunkList.size()))
            if (engine::SceneObject* seg = trunkList[index].Get()) seg->SetActive(false);
        ShowCurrentLeafFx(index);
        CreateWood();
        --trunkCount;
        Shake();
        if (AudioManager* a = AudioManager::instance.Get()) {
            a->Chop();
            // Tested after the decrement, so the fall sound joins the chop sound on the cut that
            // removes the last segment.
            if (trunkCount == 0) a->TreeFall();
        }
    }
    if (trunkCount == 0) {
        isDestory = true;
        // Switched off at once, without waiting for OnFrame to start the felling.
        SetColliderEnabled(false);
    }
    isTimer = true;
}

void Tree::ShowCurrentLeafFx(int index) {
    engine::SceneObject* holder = leafFx.Get();
    if (!holder || index >= holder->transform().childCount()) return;
    engine::SceneObject& fx = holder->transform().GetChild(index)->gameObject();
    // The crown sinks as segments are removed, so the effect is moved to where the crown is now.
    if (engine::SceneObject* l = leaf.Get()) fx.transform().SetLocalPosition(l->transform().localPosition());
    fx.SetActive(true);
    StartRoutine(HideCurrentLeafFx(&fx));
}

engine::Routine Tree::HideCurrentLeafFx(engine::Ref<engine::SceneObject> fx) {
    co_await engine::WaitSeconds(1.2f);
    if (engine::SceneObject* o = fx.Get()) o->SetActive(false);
}

void Tree::Shake() {
    for (auto& seg : trunkList) {
        engine::SceneObject* s = seg.Get();
        // The segment just cut is already inactive and is skipped, as are those from earlier cuts.
        if (!s || !s->activeSelf()) continue;
        engine::Tweens::ShakeRotation(s->transform(), 0.2f, 5.0f, 5, 90.0f, true);
    }
}

void Tree::CreateWood() {
    const int a = engine::Random::Range(-30, 30);
    const int b = engine::Random::Range(50, 60);
    woodRadius = 0.4f;
    partWoods = PartWoodsFor(engine::Random::Range(0.0f, 100.0f));
    // Adding 180 points away from the cutter. With currentAngle 0, a = 0, b = 55 and three pieces,
    // the wood lands at 180, 235 and 290 degrees.
    float d = currentAngle + 180.0f + static_cast<float>(a);
    const engine::Vec3 centre = transform().position();
    for (int i = 0; i < partWoods; ++i) {
        const engine::Vec3 pos = DropFan::Point(centre, woodRadius, 0.4f, d);
        engine::SceneObject* piece =
            ObjectPoolManager::instance().GetGameObject(woodPoolName, pos, engine::Vec3(0, -d, 0), 0);
        d = DropFan::Next(d, static_cast<float>(b));
        if (!piece) {
            // Wood pools are made from the game data's tree names; a kind missing there drops nothing.
            if (!ObjectPoolManager::instance().FindPool(woodPoolName) && !warnedNoWoodPool_) {
                // Stays set when the tree is reset for the pool, so one tree object warns once
                // however often it is reused.
                warnedNoWoodPool_ = true;
                engine::Log::Warning("tree \"{}\": no wood pool \"{}\", so its cuts drop no wood", gameObject().name(),
                                     woodPoolName);
            }
            continue;
        }
        piece->SetActive(true);
        StartRoutine(WoodAnimation(piece));
    }
}

engine::Routine Tree::WoodAnimation(engine::Ref<engine::SceneObject> piece) {
    // The piece may be destroyed during this wait, so it is looked up again before its transform
    // is used.
    co_await engine::WaitEndOfFrame();
    engine::SceneObject* p = piece.Get();
    if (!p) co_return;
    engine::Transform& t = p->transform();
    engine::Tweens::MoveY(t, 0.2f, 0.3f);
    // Keeps the heading given at the drop and tips the piece by 90 degrees onto its side; Wood is
    // enabled when the turn ends.
    engine::Tweens::Rotate(t, engine::Vec3(0, t.eulerAngles().y, -90.0f), 0.3f).OnComplete([piece] {
        if (engine::SceneObject* o = piece.Get())
            if (Wood* w = o->GetComponent<Wood>()) w->SetEnabled(true);
    });
}

void Tree::OnFrame() {
    if (isTimer) isCanCuted = true;
    // isFelling_ keeps the frames of the 0.5 s shrink from starting DestroyTree again. A tree with
    // an empty trunkList is felled on its first frame.
    if (trunkCount == 0 && isCanCuted && !isFelling_) DestroyTree();
}

void Tree::DestroyTree() {
    isFelling_ = true;
    SetColliderEnabled(false);
    // The spawner is told when the shrink begins, while the tree itself reaches its pool 0.5 s
    // later.
    if (TreeSpawner* s = treeSpawner.Get()) s->ReduceTree(&transform());
    engine::Ref<Tree> self(this);
    engine::Tweens::Scale(transform(), engine::Vec3(0, 0, 0), 0.5f).OnComplete([self] {
        Tree* t = self.Get();
        if (!t) return;
        // The reset comes before the return, so the pool queues a tree that is already whole and
        // inactive.
        t->RenewMessege();
        ObjectPoolManager::instance().RemoveGameObject(t->poolName, &t->gameObject());
    });
}

void Tree::RenewMessege() {
    // Deactivated first, so the parts are not seen jumping back into place.
    gameObject().SetActive(false);
    transform().SetLocalScale(engine::Vec3(1, 1, 1));
    SetColliderEnabled(true);
    // The tree may have been felled while showing the translucent material, with no exit contact
    // to undo it.
    SetLeafMaterial(leafstart);
    HideLeafFx();
    for (size_t i = 0; i < trunkList.size(); ++i) {
        engine::SceneObject* seg = trunkList[i].Get();
        if (!seg) continue;
        if (i < recordMessege.size())
            PutBack(seg, recordMessege[i], i < segmentRotations_.size() ? segmentRotations_[i] : engine::Quat(1, 0, 0, 0));
        seg->SetActive(true);
    }
    // The crown fell with the segments; left where it lay it would sit inside the regrown trunk or
    // beside it on the ground.
    PutBack(leaf.Get(), leafPosition_, leafRotation_);
    trunkCount = static_cast<int>(trunkList.size());
    isDestory = false;
    isFelling_ = false;
}

void Tree::SetColliderEnabled(bool enabled) {
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetEnabled(enabled);
}

void Tree::SetLeafMaterial(const std::shared_ptr<engine::Material>& m) {
    // Changes which material the crown refers to and leaves the material itself alone, so other
    // trees sharing it keep their look.
    if (engine::Renderer* r = leafMR.Get()) r->SetSharedMaterial(m);
}

void Tree::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().name() == "AtkArea" && translucent) SetLeafMaterial(translucent);
}

void Tree::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().name() == "AtkArea") SetLeafMaterial(leafstart);
}

}  // namespace game
