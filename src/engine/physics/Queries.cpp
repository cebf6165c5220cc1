// Queries: overlap and ray tests against the simulation, synced first only when something changed.
#include "engine/physics/PhysicsInternals.h"

#include <cstring>

#include "engine/physics/ShapeTests.h"

namespace engine {

/// Before a query: a sync only when some transform, shape or registration changed since the last.
void PhysicsWorld::Impl::SyncForQuery() {
    // structureChanged is set when a collider or body is added, and the edit counter moves with
    // shape changes made through methods; either one forces the full sync further down.
    const bool edited = structureChanged || syncedEdits != Collider::shapeEdits();
    if (!edited && syncedStamp == Transform::latestChangeStamp()) return;
    // Something moved (often only bones and the interface): fields wait for the step unless edited
    // through a method, which promises queries see the change at once.
    Sync(!edited);
}

namespace {
// Keeps the nearest hit of a ray. Layers are filtered twice: needsCollision drops whole objects by
// their group bits, then addSingleResult checks the layer of the one collider that was hit, since
// one object can stand for several.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    ColliderState* best = nullptr;
    btVector3 normal{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // The index tells Resolve which child of a compound was hit; -1 stands for an object with
        // a single shape.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* s = Resolve(EntryOf(r.m_collisionObject), index);
        // Returning the fraction unchanged keeps the ray at its present length, so a collider on
        // an unwanted layer doesn't hide one behind it.
        if (!s || !((mask >> static_cast<unsigned>(s->layer)) & 1u)) return m_closestHitFraction;
        // Strictly less, so of two hits at the same fraction the first one reported stays.
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = s;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        return m_closestHitFraction;
    }
};

// Miss is a final answer. Unknown means the shape has no exact test here and the caller has to ask
// Bullet.
enum class RayAnswer { Miss, Hit, Unknown };

/// Where a ray from `p` along `d` (t in 0..1) enters a sphere at the origin; none from inside.
RayAnswer RaySphere(const btVector3& p, const btVector3& d, btScalar r, btScalar& t) {
    // Squared distance from the centre less the squared radius: zero or below means the ray starts
    // on or in the sphere, which counts as a miss.
    const btScalar c = p.length2() - r * r;
    if (c <= 0) return RayAnswer::Miss;
    const btScalar a = d.length2();
    const btScalar b = p.dot(d);
    // From outside, a ray that doesn't head towards the centre can't enter. A zero-length ray also
    // ends here, before the division by a.
    if (b >= 0 || a <= 0) return RayAnswer::Miss;
    const btScalar disc = b * b - a * c;
    if (disc < 0) return RayAnswer::Miss;
    // The smaller root is the entry point, and it is positive because b < 0 and c > 0. With p =
    // (-3,0,0), d = (4,0,0), r = 1: a = 16, b = -12, c = 8, disc = 16, so t = (12 - 4) / 16 = 0.5,
    // at x = -1.
    t = (-b - btSqrt(disc)) / a;
    return t <= 1 ? RayAnswer::Hit : RayAnswer::Miss;
}

// Slab test for a box centred on the origin with half extents h. The ray is in the box only while
// it lies between the planes of all three axes, so the latest entry and the earliest exit decide.
// t and n are written only on a hit.
RayAnswer RayBox(const btVector3& p, const btVector3& d, const btVector3& h, btScalar& t, btVector3& n) {
    if (btFabs(p.x()) <= h.x() && btFabs(p.y()) <= h.y() && btFabs(p.z()) <= h.z()) return RayAnswer::Miss;
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // Nearly parallel to this pair of planes: dividing would give huge or undefined values.
        // Outside the pair the ray can never get in; between them this axis sets no limit.
        if (btFabs(d[i]) < btScalar(1e-12)) {
            if (btFabs(p[i]) > h[i]) return RayAnswer::Miss;
            continue;
        }
        // With p = (-3,0,0), d = (4,0,0) and h = (1,1,1), x gives t0 = 0.5 and t1 = 1, while y and
        // z are skipped as parallel; the ray enters at 0.5 with normal (-1,0,0).
        btScalar t0 = (-h[i] - p[i]) / d[i], t1 = (h[i] - p[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        // The axis entered last is the face that was hit. On an exact edge or corner the lower
        // axis keeps the normal.
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
    }
    // No axis means a ray of almost no length; enter > leave means it passes beside the box; a
    // negative enter puts the box behind the start, and one above 1 puts it past the end.
    if (axis < 0 || enter > leave || enter < 0 || enter > 1) return RayAnswer::Miss;
    t = enter;
    n.setZero();
    // The normal faces against the ray's travel on the entered axis.
    n[axis] = d[axis] > 0 ? btScalar(-1) : btScalar(1);
    return RayAnswer::Hit;
}

// The capsule is a segment of half length `half` along axis `up`, centred on the origin and
// thickened by r. Its surface is tested as a cylinder side plus a sphere at each end, and the
// nearest entry wins.
RayAnswer RayCapsule(const btVector3& p, const btVector3& d, int up, btScalar r, btScalar half, btScalar& t,
                     btVector3& n) {
    // The point of the core segment nearest the start. If the start is within r of it, the ray
    // begins inside and misses, as with the other shapes.
    const btScalar along = btClamped(p[up], -half, half);
    btVector3 core(0, 0, 0);
    core[up] = along;
    if ((p - core).length2() <= r * r) return RayAnswer::Miss;
    bool found = false;
    // The side: the ray against the infinite cylinder, kept where it lies between the caps.
    btVector3 pp = p, dp = d;
    // Dropping the component along the axis turns the cylinder into a circle, solved with the same
    // quadratic as RaySphere.
    pp[up] = 0;
    dp[up] = 0;
    const btScalar a = dp.length2();
    // A ray parallel to the axis can't cross the side; only the caps can stop it.
    if (a > btScalar(1e-12)) {
        const btScalar b = pp.dot(dp), c = pp.length2() - r * r;
        const btScalar disc = b * b - a * c;
        // c > 0 demands a start outside the infinite cylinder. A start within it but beyond an end
        // can only come in through a cap.
        if (c > 0 && b < 0 && disc >= 0) {
            const btScalar ts = (-b - btSqrt(disc)) / a;
            // With r = 0.5, half = 1, up = 1, p = (-2,0,0) and d = (4,0,0): a = 16, b = -8, c =
            // 3.75, disc = 4, so ts = 0.375, at x = -0.5 and height 0, between the caps.
            if (ts <= 1 && btFabs(p[up] + ts * d[up]) <= half) {
                t = ts;
                n = (pp + dp * ts) / r;
                found = true;
            }
        }
    }
    // The caps: every candidate lies in the capsule, so the nearest one is where the ray enters.
    for (const btScalar end : {-half, half}) {
        btVector3 centre(0, 0, 0);
        centre[up] = end;
        btScalar tc;
        // RaySphere expects the sphere at the origin, so the start is shifted by the cap's centre.
        if (RaySphere(p - centre, d, r, tc) == RayAnswer::Hit && (!found || tc < t)) {
            t = tc;
            n = (p + d * tc - centre) / r;
            found = true;
        }
    }
    return found ? RayAnswer::Hit : RayAnswer::Miss;
}

// Keep this list in step with the switch in RayPrimitive: RayObject takes a compound made only of
// these as fully answered, so a type listed here but not handled there would never be hit.
bool IsPrimitive(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    return type == SPHERE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

/// The exact answer for the primitive shapes, in the shape's own space: Bullet's general convex cast
/// needs several rounds of support points per ray and stops up to a centimetre short of the surface.
RayAnswer RayPrimitive(const btCollisionShape* shape, const btTransform& place, const btVector3& from,
                       const btVector3& to, btScalar& t, btVector3& worldNormal) {
    // The placement only rotates and moves, so lengths hold and a t found in the shape's space is
    // the same fraction of the world ray.
    const btVector3 p = place.invXform(from);
    const btVector3 d = place.invXform(to) - p;
    btVector3 n(0, 0, 0);
    RayAnswer a = RayAnswer::Unknown;
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            a = RaySphere(p, d, r, t);
            if (a == RayAnswer::Hit) n = (p + d * t) / r;
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            // The extents with margin are the box's full outer size.
            a = RayBox(p, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            // Bullet's half height covers the straight part only, without the caps, which is what
            // RayCapsule takes as `half`.
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            a = RayCapsule(p, d, c->getUpAxis(), c->getRadius(), c->getHalfHeight(), t, n);
            break;
        }
        default: return RayAnswer::Unknown;
    }
    if (a == RayAnswer::Hit) worldNormal = place.getBasis() * n;
    return a;
}

/// One object's part of a ray test: exact for primitives and compounds of them, Bullet's own otherwise.
void RayObject(const btTransform& fromT, const btTransform& toT, const btCollisionObject* object,
               btCollisionWorld::RayResultCallback& cb) {
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& place = object->getWorldTransform();
    const btVector3& from = fromT.getOrigin();
    const btVector3& to = toT.getOrigin();
    btScalar t = 1;
    btVector3 n(0, 0, 0);
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const int count = compound->getNumChildShapes();
        bool known = true;
        // A single child without an exact test sends the whole compound to Bullet, so no child is
        // tested by both ways.
        for (int i = 0; i < count && known; ++i) known = IsPrimitive(compound->getChildShape(i));
        if (known) {
            for (int i = 0; i < count; ++i) {
                // Children are placed relative to the compound, hence the product. Hits no nearer
                // than the best so far are dropped before a result is built.
                if (RayPrimitive(compound->getChildShape(i), place * compound->getChildTransform(i), from, to, t, n) !=
                        RayAnswer::Hit ||
                    !(t < cb.m_closestHitFraction))
                    continue;
                // The child's index travels in the triangle field, where RayCallback reads it
                // back. The info lives only for this call, and the callback keeps no pointer to
                // it.
                btCollisionWorld::LocalShapeInfo info{-1, i};
                btCollisionWorld::LocalRayResult r(object, &info, n.normalized(), t);
                cb.addSingleResult(r, true);
            }
            return;
        }
    } else {
        const RayAnswer a = RayPrimitive(shape, place, from, to, t, n);
        if (a == RayAnswer::Hit && t < cb.m_closestHitFraction) {
            btCollisionWorld::LocalRayResult r(object, nullptr, n.normalized(), t);
            cb.addSingleResult(r, true);
        }
        // An exact miss ends the test too; only Unknown goes on to Bullet.
        if (a != RayAnswer::Unknown) return;
    }
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(object), shape, place, cb);
}

/// The broadphase's ray walk, handing each object it meets to RayObject.
struct RayWalk final : btBroadphaseRayCallback {
    // Fills the inherited fields the broadphase reads for its box tests. The callback is held by
    // reference and must outlive the walk.
    RayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
        : cb(result) {
        fromT.setIdentity();
        fromT.setOrigin(from);
        toT.setIdentity();
        toT.setOrigin(to);
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a huge finite inverse, which avoids a division by zero.
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // dir has unit length, so this is the ray's length and the limit for box entries.
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // A hit at fraction 0 can't be beaten, so the remaining objects are skipped.
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        auto* p = const_cast<btBroadphaseProxy*>(proxy);
        if (cb.needsCollision(p)) RayObject(fromT, toT, static_cast<const btCollisionObject*>(p->m_clientObject), cb);
        return true;
    }
    btCollisionWorld::RayResultCallback& cb;
    btTransform fromT, toT;
};

}  // namespace

/// The broadphase proxies whose boxes meet [lo, hi] and whose layer is in `mask`, in the order
/// Bullet's own box test visits them (its dynamic tree, then its static one), without a call per leaf.
void PhysicsWorld::Impl::GatherInBox(const btVector3& lo, const btVector3& hi, uint32_t mask,
                                     std::vector<btBroadphaseProxy*>& out) {
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        // The stack is a shared buffer that keeps its memory between queries, so this must not be
        // entered again while a walk is running.
        gatherStack.clear();
        gatherStack.push_back(tree.m_root);
        while (!gatherStack.empty()) {
            const btDbvtNode* node = gatherStack.back();
            gatherStack.pop_back();
            // A node's box encloses its children's, so one failed test drops the whole subtree.
            if (!Intersect(node->volume, box)) continue;
            if (node->isinternal()) {
                // The last pushed is taken first, so the second child is visited before the first;
                // the order of `out` depends on this.
                gatherStack.push_back(node->childs[0]);
                gatherStack.push_back(node->childs[1]);
            } else if (btBroadphaseProxy* proxy = static_cast<btDbvtProxy*>(node->data);
                       (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0) {
                // Appends only: both callers clear their list beforehand.
                out.push_back(proxy);
            }
        }
    }
}

// Replaces `out` with the colliders touching the ball, one entry each, and returns their number.
// The box gather is coarse; the exact or Bullet test that follows decides.
int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t mask) {
    Impl& w = *impl_;
    w.SyncForQuery();
    out.clear();
    // A zero or negative radius is raised to the smallest size, so it still tests a tiny ball.
    const btScalar r = std::max(radius, kMinSize);
    const btVector3 c = ToBt(center);
    // The ball is described as a point with a margin of r, so the gap measured below is between
    // surfaces.
    RoundedShape ball;
    ball.a = c;
    ball.margin = r;
    auto& found = w.overlapFound;
    found.clear();
    auto keep = [&](const btCollisionObject* object, int index) {
        ColliderState* s = Resolve(EntryOf(object), index);
        if (s && ((mask >> static_cast<unsigned>(s->layer)) & 1u)) found.push_back({s->id, s});
    };
    auto touches = [&](const btCollisionShape* shape, const btTransform& place) {
        RoundedShape other;
        btScalar gap;
        btVector3 p, q;
        // A gap of exactly zero counts as touching.
        return ReadRounded(shape, place, other) && SurfaceGap(ball, other, gap, p, q) && gap <= 0;
    };

    w.overlapProxies.clear();
    const btVector3 extent(r, r, r);
    w.GatherInBox(c - extent, c + extent, mask, w.overlapProxies);

    // Meshes, and anything else without an exact test, go through Bullet's own contact test.
    std::unique_ptr<btSphereShape> sphere;
    // Declared after the sphere it points to, so it is destroyed first.
    std::unique_ptr<btCollisionObject> probe;
    struct Callback final : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        std::vector<std::pair<const btCollisionObject*, int>> hits;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            // Bullet can report points that are close but still apart; only real contact counts.
            if (cp.getDistance() > 0) return 0;
            // The probe may come back on either side, so the other object and its own index are
            // picked together.
            const bool probeFirst = w0->getCollisionObject() == probe;
            hits.emplace_back(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(), probeFirst ? i1 : i0);
            return 0;
        }
    };

    for (btBroadphaseProxy* proxy : w.overlapProxies) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& place = object->getWorldTransform();
        if (shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) continue;
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            const int count = compound->getNumChildShapes();
            bool exact = true;
            for (int i = 0; i < count && exact; ++i) exact = IsPrimitive(compound->getChildShape(i));
            if (exact) {
                for (int i = 0; i < count; ++i)
                    if (touches(compound->getChildShape(i), place * compound->getChildTransform(i))) keep(object, i);
                continue;
            }
        } else if (IsPrimitive(shape)) {
            if (touches(shape, place)) keep(object, -1);
            continue;
        }
        // Built on first need and reused for every later object, so scenes of primitives never pay
        // for it.
        if (!probe) {
            sphere = std::make_unique<btSphereShape>(r);
            probe = std::make_unique<btCollisionObject>();
            probe->setCollisionShape(sphere.get());
            probe->setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
        }
        Callback cb;
        cb.probe = probe.get();
        w.world.contactPairTest(probe.get(), const_cast<btCollisionObject*>(object), cb);
        for (const auto& [o, index] : cb.hits) keep(o, index);
    }
    // Registration order, so the same scene always answers in the same order.
    // Sorted by the ids kept alongside: comparing through the states would reach into each one.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // One collider can be found several times, for instance by several contact points on a mesh.
    // Sorting by id has put the equal pairs side by side, as unique needs.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const auto& [id, s] : found) out.push_back(s->collider);
    return static_cast<int>(out.size());
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t mask) {
    Impl& w = *impl_;
    const float len = glm::length(direction);
    // Written as negations so that NaN is refused too. On every false return `hit` is left
    // untouched.
    if (!(len > 1e-8f) || !(maxDistance > 0)) return false;
    w.SyncForQuery();
    const Vec3 dir = direction / len;
    // Far enough for any level; an infinite ray would lose all precision in Bullet.
    const float dist = std::min(maxDistance, 1e5f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);

    RayCallback cb;
    cb.mask = mask;
    RayWalk walk(from, to, cb);
    w.broadphase.rayTest(from, to, walk);
    if (!cb.best) return false;
    // The fraction is of the capped ray: with dist = 50 and a fraction of 0.2 the hit lies 10
    // away.
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = origin + dir * hit.distance;
    // Normalizing a zero vector would give NaN, so a hit without a normal reports zero.
    hit.normal = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : Vec3(0);
    hit.collider = cb.best->collider;
    return true;
}

// Syncs and gathers once, so that many rays from one origin can share the list. FanRaycast does
// neither, and reads the stored proxies directly, so begin a new fan after colliders have changed.
void PhysicsWorld::BeginRayFan(const Vec3& origin, float maxDistance, uint32_t mask) {
    Impl& w = *impl_;
    RayFan& f = w.fan;
    f.origin = origin;
    f.maxDistance = maxDistance;
    f.mask = mask;
    // Cleared before the early return, so a fan without reach doesn't keep the previous one's
    // candidates.
    f.candidates.clear();
    if (!(maxDistance > 0)) return;
    w.SyncForQuery();
    // Every ray of the fan stays inside this box, so nothing outside it can be met.
    const float dist = std::min(maxDistance, 1e5f);
    w.GatherInBox(ToBt(origin - Vec3(dist)), ToBt(origin + Vec3(dist)), mask, f.candidates);
}

bool PhysicsWorld::FanRaycast(const Vec3& direction, RaycastHit& hit) {
    Impl& w = *impl_;
    RayFan& f = w.fan;
    const float len = glm::length(direction);
    if (!(len > 1e-8f) || !(f.maxDistance > 0)) return false;
    const Vec3 dir = direction / len;
    // The same cap as in BeginRayFan, which keeps the ray inside the gathered box.
    const float dist = std::min(f.maxDistance, 1e5f);
    const btVector3 from = ToBt(f.origin), to = ToBt(f.origin + dir * dist);

    // The broadphase's own ray walk: the same box test on the same leaves, then the exact test.
    btVector3 rayDir = (to - from);
    rayDir.normalize();
    btVector3 inv;
    inv[0] = rayDir[0] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[0];
    inv[1] = rayDir[1] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[1];
    inv[2] = rayDir[2] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[2];
    // The signs tell btRayAabb2 which bound of each axis the ray meets first.
    const unsigned int signs[3] = {inv[0] < 0.0, inv[1] < 0.0, inv[2] < 0.0};
    const btScalar lambdaMax = rayDir.dot(to - from);
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);

    RayCallback cb;
    // Groups were already filtered while gathering; the callback still needs the mask to check
    // each hit collider's layer.
    cb.mask = f.mask;
    for (btBroadphaseProxy* proxy : f.candidates) {
        if (cb.m_closestHitFraction == btScalar(0.f)) break;
        // The box held in the tree leaf, the one the broadphase's own walk would test.
        const btDbvtVolume& v = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
        btVector3 bounds[2] = {v.Mins(), v.Maxs()};
        btScalar tmin = 1.f;
        if (!btRayAabb2(from, inv, signs, bounds, tmin, 0, lambdaMax)) continue;
        RayObject(fromT, toT, static_cast<const btCollisionObject*>(proxy->m_clientObject), cb);
    }
    if (!cb.best) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = f.origin + dir * hit.distance;
    hit.normal = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : Vec3(0);
    hit.collider = cb.best->collider;
    return true;
}

// Compares the candidates with `state` and overwrites it in the same pass, so the next call
// compares with this one. An empty `state` never matches. The fan's origin, distance and mask
// aren't among the words, so a match speaks for the candidates alone.
bool PhysicsWorld::RayFanMatches(std::vector<uint32_t>& state) const {
    const RayFan& f = impl_->fan;
    size_t at = 0;
    bool same = true;
    auto put = [&](uint32_t word) {
        if (at < state.size()) {
            // The comparison sticks at false after the first difference, but the writing goes on
            // so that `state` ends up complete.
            same = same && state[at] == word;
            state[at] = word;
        } else {
            same = false;
            state.push_back(word);
        }
        ++at;
    };
    auto putPtr = [&](const void* p) {
        const auto bits = reinterpret_cast<uintptr_t>(p);
        put(static_cast<uint32_t>(bits));
        // Widened to 64 bits first, because shifting a 32-bit value by 32 is undefined.
        put(static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32));
    };
    auto putFloat = [&](btScalar v) {
        uint32_t bits;
        const float x = static_cast<float>(v);
        // Compares bit patterns, not values: 0 and -0 differ, while an identical NaN matches.
        std::memcpy(&bits, &x, sizeof bits);
        put(bits);
    };
    put(static_cast<uint32_t>(f.candidates.size()));
    for (const btBroadphaseProxy* proxy : f.candidates) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        putPtr(proxy);
        putPtr(object);
        putPtr(object->getCollisionShape());
        putPtr(EntryOf(object));
        put(static_cast<uint32_t>(proxy->m_collisionFilterGroup));
        const btDbvtVolume& v = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
        for (int i = 0; i < 3; ++i) {
            putFloat(v.Mins()[i]);
            putFloat(v.Maxs()[i]);
        }
        const btTransform& t = object->getWorldTransform();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) putFloat(t.getBasis()[r][c]);
        for (int i = 0; i < 3; ++i) putFloat(t.getOrigin()[i]);
    }
    // Each candidate adds 27 words after the leading count: 8 for pointers, 1 group, 6 bounds, 9
    // rotation, 3 origin. Going from two candidates to one shrinks `state` from 55 words to 28,
    // and leftover words also mean no match.
    same = same && at == state.size();
    state.resize(at);
    return same;
}

}  // namespace engine
