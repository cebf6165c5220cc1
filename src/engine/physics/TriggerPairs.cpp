// Trigger pairs: which trigger contacts began, went on or ended in a step, and calling the hooks.
#include "engine/physics/PhysicsInternals.h"

#include <new>

#include "engine/core/TypeRegistry.h"
#include "engine/physics/ShapeTests.h"

namespace engine {

namespace {

/// A trigger's contact is only ever asked "touching or not", so it needs no contact points worth solving
/// and no penetration search: one point when the shapes overlap.
class TriggerTouch final : public physics_detail::OwnContactAlgorithm {
public:
    TriggerTouch(const btCollisionAlgorithmConstructionInfo& ci, PhysicsWorld::Impl& world)
        : OwnContactAlgorithm(ci), world_(world) {}

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        UseManifold(a, b, out);
        const btCollisionShape* sa = a->getCollisionShape();
        const btCollisionShape* sb = b->getCollisionShape();
        if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE && sb->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            // Bullet's own box test treats boxes as sharp, with their margins inside.
            const btScalar depth =
                BoxOverlap(a->getWorldTransform(), static_cast<const btBoxShape*>(sa)->getHalfExtentsWithMargin(),
                           b->getWorldTransform(), static_cast<const btBoxShape*>(sb)->getHalfExtentsWithMargin());
            if (depth >= 0) Touch(a, b, out, btVector3(0, 1, 0), b->getWorldTransform().getOrigin(), -depth);
            return;
        }
        RoundedShape x, y;
        btScalar gap = 0;
        btVector3 onX, onY;
        if (!ReadRounded(a->getCollisionShape(), a->getWorldTransform(), x) ||
            !ReadRounded(b->getCollisionShape(), b->getWorldTransform(), y))
            return;
        // A capsule's distance to a box is a search along the segment; most pairs need none.
        const bool segmentBox = (x.kind == RoundedShape::Segment && y.kind == RoundedShape::Box) ||
                                (x.kind == RoundedShape::Box && y.kind == RoundedShape::Segment);
        if (segmentBox) {
            const Verdict v = x.kind == RoundedShape::Box ? SegmentBoxVerdict(y, x) : SegmentBoxVerdict(x, y);
            if (v == Verdict::Apart) return;
            if (v == Verdict::Touching) {
                Touch(a, b, out, btVector3(0, 1, 0), b->getWorldTransform().getOrigin(), -(x.margin + y.margin));
                return;
            }
        }
        if (!SurfaceGap(x, y, gap, onX, onY) || gap > 0) return;
        const btVector3 apart = onX - onY;
        const btVector3 normal = apart.length2() > SIMD_EPSILON ? apart.normalized() : btVector3(0, 1, 0);
        Touch(a, b, out, normal, onY + normal * y.margin, gap);
    }

private:
    /// In a step, a pair of two whole objects has this manifold to itself and its one point is cleared
    /// after the step, so the pair is listed at once. Parts of a compound share one manifold, whose
    /// points merge when close: they keep going through it, to be read back the same way; and a query's
    /// contact test reads its own result.
    void Touch(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btManifoldResult* out,
               const btVector3& normal, const btVector3& point, btScalar distance) {
        if (!world_.stepping || a->m_parent || b->m_parent) {
            out->addContactPoint(normal, point, distance);
            return;
        }
        world_.NoteTouch(EntryOf(a->getCollisionObject()), a->m_index, EntryOf(b->getCollisionObject()), b->m_index);
    }

    PhysicsWorld::Impl& world_;
};

struct TriggerAwareCreate final : btCollisionAlgorithmCreateFunc {
    TriggerAwareCreate(btCollisionAlgorithmCreateFunc* p, PhysicsWorld::Impl& w) : plain(p), world(w) {}
    btCollisionAlgorithmCreateFunc* plain;
    PhysicsWorld::Impl& world;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        if (a->getCollisionObject()->hasContactResponse() && b->getCollisionObject()->hasContactResponse())
            return plain->CreateCollisionAlgorithm(ci, a, b);
        return new (ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerTouch))) TriggerTouch(ci, world);
    }
};

}  // namespace

void PhysicsWorld::Impl::InstallTriggerContacts() {
    // Spheres and capsules among themselves already have cheap tests of their own.
    const int pairs[][2] = {{BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                            {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                            {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE},
                            {CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                            {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
                            {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE},
                            {CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE}};
    for (const auto& p : pairs) {
        const bool capsuleBox = (p[0] == CAPSULE_SHAPE_PROXYTYPE && p[1] == BOX_SHAPE_PROXYTYPE) ||
                                (p[0] == BOX_SHAPE_PROXYTYPE && p[1] == CAPSULE_SHAPE_PROXYTYPE);
        btCollisionAlgorithmCreateFunc* solid =
            capsuleBox ? capsuleBoxCreate.get() : config.getCollisionAlgorithmCreateFunc(p[0], p[1]);
        triggerCreate.push_back(std::make_unique<TriggerAwareCreate>(solid, *this));
        dispatcher.registerCollisionCreateFunc(p[0], p[1], triggerCreate.back().get());
    }
}

void PhysicsWorld::Impl::NoteTouch(const Entry* e0, int index0, const Entry* e1, int index1) {
    if (!e0 || !e1 || (!e0->trigger && !e1->trigger)) return;
    ColliderState* a = Resolve(e0, index0);
    ColliderState* b = Resolve(e1, index1);
    if (!a || !b || a == b || (!a->trigger && !b->trigger)) return;
    if (!LayersCollide(a->layer, b->layer)) return;
    // The trigger goes first; between two triggers the older one.
    if (!a->trigger || (b->trigger && b->id < a->id)) std::swap(a, b);
    collected.push_back({PairKey(a->id, b->id), a, b});
}

void PhysicsWorld::Impl::CollectPairs() {
    // The touches noted during the step come first, then what the manifolds hold.
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int contacts = m->getNumContacts();
        if (contacts == 0) continue;
        const Entry* e0 = EntryOf(m->getBody0());
        const Entry* e1 = EntryOf(m->getBody1());
        if (!e0 || !e1 || (!e0->trigger && !e1->trigger)) continue;
        for (int k = 0; k < contacts; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > 0) continue;
            NoteTouch(e0, p.m_index0, e1, p.m_index1);
        }
        // Bullet keeps a point as long as it does not separate along its own normal, so a shape that
        // passed through a trigger would still be "inside" at the far side. Trigger pairs start
        // every step with a clean slate instead.
        m->clearManifold();
    }
    // Most steps list the very same contacts in the same order as the step before; ids are never
    // reused, so the same keys name the same colliders and the sorted set is the one already kept.
    bool same = collected.size() == collectedKeys.size();
    for (size_t i = 0; same && i < collected.size(); ++i) same = collected[i].key == collectedKeys[i];
    if (same) return;
    collectedKeys.clear();
    for (const Pair& p : collected) collectedKeys.push_back(p.key);
    current = collected;
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                  current.end());
}

void PhysicsWorld::Impl::DiffPairs() {
    events.clear();
    size_t i = 0, j = 0;
    auto add = [&](TriggerEvent type, ColliderState* a, ColliderState* b) {
        events.push_back({type, a->id, b->id, Ref<Collider>(a->collider), Ref<Collider>(b->collider)});
    };
    while (i < current.size() || j < previous.size()) {
        if (j == previous.size() || (i < current.size() && current[i].key < previous[j])) {
            add(TriggerEvent::Enter, current[i].a, current[i].b);
            ++i;
        } else if (i == current.size() || previous[j] < current[i].key) {
            // Gone: an exit only when both colliders are still in the simulation.
            auto a = byId.find(static_cast<uint32_t>(previous[j] >> 32));
            auto b = byId.find(static_cast<uint32_t>(previous[j] & 0xFFFFFFFFu));
            if (a != byId.end() && b != byId.end()) add(TriggerEvent::Exit, a->second, b->second);
            ++j;
        } else {
            add(TriggerEvent::Stay, current[i].a, current[i].b);
            ++i;
            ++j;
        }
    }
    previous.clear();
    for (const Pair& p : current) previous.push_back(p.key);
}

bool PhysicsWorld::Impl::StillValid(const Event& e) const {
    const Collider* a = e.a.Get();
    const Collider* b = e.b.Get();
    return a && b && Access::State(*a) && Access::State(*b) && Access::State(*a)->id == e.idA &&
           Access::State(*b)->id == e.idB;
}

/// Calls the hook on every component of `target`; stops as soon as a callback broke the pair.
bool PhysicsWorld::Impl::Valid(const Event& e) {
    // Only a callback can break a pair: check again only after one ran.
    if (validAt == hookCalls) return true;
    if (!StillValid(e)) return false;
    validAt = hookCalls;
    return true;
}

bool PhysicsWorld::Impl::Deliver(const Event& e, SceneObject* target, int side) {
    if (!target || !Valid(e)) return false;
    // The listeners stay as listed until a component comes or goes somewhere, which most steps see
    // nowhere: a pair that stays in contact is told without walking its objects' components again.
    ColliderState::Receivers& heard = Access::State(side < 2 ? *e.a : *e.b)->heard[side & 1];
    const uint64_t structure = SceneObject::structureChanges();
    if (heard.structure != structure || heard.of.Get() != target) {
        heard.of = target;
        heard.structure = structure;
        heard.hooks = 0;
        heard.list.clear();
        for (const auto& c : target->components()) {
            const uint32_t hooks = c->KnownType().hooks;
            if (c->runtime().destroyed || !(hooks & kHookTrigger)) continue;
            heard.list.emplace_back(c.get(), hooks);
            heard.hooks |= hooks;
        }
    }
    // A component without its own hook for this event has only the empty one to call.
    const uint32_t hook = e.type == TriggerEvent::Enter  ? kHookTriggerEnter
                          : e.type == TriggerEvent::Stay ? kHookTriggerStay
                                                         : kHookTriggerExit;
    if (!(heard.hooks & hook)) return true;
    for (size_t k = 0;; ++k) {
        // A broken pair may have taken the list with its collider: check before reading it.
        if (!Valid(e)) return false;
        if (k >= heard.list.size()) break;
        if (!(heard.list[k].second & hook)) continue;
        Component* c = heard.list[k].first.Get();
        if (!c) continue;
        Collider& other = side < 2 ? *e.b.Get() : *e.a.Get();
        ++hookCalls;
        switch (e.type) {
            case TriggerEvent::Enter: c->OnTriggerEnter(other); break;
            case TriggerEvent::Stay: c->OnTriggerStay(other); break;
            case TriggerEvent::Exit: c->OnTriggerExit(other); break;
        }
    }
    return true;
}

SceneObject* PhysicsWorld::Impl::BodyOwner(const Collider& c) {
    const ColliderState* s = Access::State(c);
    if (!s || !s->body) return nullptr;
    SceneObject* o = &s->body->rb->gameObject();
    return o == &c.gameObject() ? nullptr : o;
}

void PhysicsWorld::Impl::Dispatch() {
    // Every event was sound when listed; nothing runs between that and here.
    const uint64_t start = hookCalls;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        validAt = hookCalls == start ? hookCalls : ~0ull;
        if (!Valid(e)) continue;
        // Receivers are fixed when the event starts; each call re-checks that the pair still stands.
        Ref<SceneObject> targets[4] = {&e.a->gameObject(), BodyOwner(*e.a), &e.b->gameObject(), BodyOwner(*e.b)};
        for (int t = 0; t < 4; ++t) {
            if (!targets[t]) continue;
            if (!Deliver(e, targets[t].Get(), t)) break;
        }
    }
    events.clear();
}

}  // namespace engine
