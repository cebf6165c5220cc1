// Queries: overlap and ray tests against the simulation, synced first only when something changed.
#include "engine/physics/PhysicsInternals.h"

#include <cstring>

namespace engine {

/// Before a query: a full sync only when some transform, shape or registration changed since the last.
void PhysicsWorld::Impl::SyncForQuery() {
    if (!structureChanged && syncedStamp == Transform::latestChangeStamp() && syncedEdits == Collider::shapeEdits())
        return;
    Sync();
}

namespace {
struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    ColliderState* best = nullptr;
    btVector3 normal{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* s = Resolve(EntryOf(r.m_collisionObject), index);
        if (!s || !((mask >> static_cast<unsigned>(s->layer)) & 1u)) return m_closestHitFraction;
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
}  // namespace

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t mask) {
    Impl& w = *impl_;
    w.SyncForQuery();
    out.clear();
    btSphereShape sphere(std::max(radius, kMinSize));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback final : btCollisionWorld::ContactResultCallback {
        uint32_t mask = 0;
        const btCollisionObject* probe = nullptr;
        std::vector<ColliderState*>* found = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > 0) return 0;
            const bool probeFirst = w0->getCollisionObject() == probe;
            ColliderState* s = Resolve(EntryOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject()),
                                       probeFirst ? i1 : i0);
            if (s && ((mask >> static_cast<unsigned>(s->layer)) & 1u)) found->push_back(s);
            return 0;
        }
    } cb;
    std::vector<ColliderState*>& found = w.overlapFound;
    found.clear();
    cb.mask = mask;
    cb.probe = &probe;
    cb.found = &found;
    w.world.contactTest(&probe, cb);
    // Registration order, so the same scene always answers in the same order.
    std::sort(found.begin(), found.end(), [](const ColliderState* a, const ColliderState* b) { return a->id < b->id; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (ColliderState* s : found) out.push_back(s->collider);
    return static_cast<int>(out.size());
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t mask) {
    Impl& w = *impl_;
    const float len = glm::length(direction);
    if (!(len > 1e-8f) || !(maxDistance > 0)) return false;
    w.SyncForQuery();
    const Vec3 dir = direction / len;
    // Far enough for any level; an infinite ray would lose all precision in Bullet.
    const float dist = std::min(maxDistance, 1e5f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);

    RayCallback cb;
    cb.mask = mask;
    w.world.rayTest(from, to, cb);
    if (!cb.best) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : Vec3(0);
    hit.collider = cb.best->collider;
    return true;
}

void PhysicsWorld::BeginRayFan(const Vec3& origin, float maxDistance, uint32_t mask) {
    Impl& w = *impl_;
    RayFan& f = w.fan;
    f.origin = origin;
    f.maxDistance = maxDistance;
    f.mask = mask;
    f.candidates.clear();
    if (!(maxDistance > 0)) return;
    w.SyncForQuery();
    // Every ray of the fan stays inside this box, so nothing outside it can be met.
    const float dist = std::min(maxDistance, 1e5f);
    struct Gather final : btBroadphaseAabbCallback {
        uint32_t mask = 0;
        std::vector<btBroadphaseProxy*>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0)
                out->push_back(const_cast<btBroadphaseProxy*>(proxy));
            return true;
        }
    } gather;
    gather.mask = mask;
    gather.out = &f.candidates;
    w.broadphase.aabbTest(ToBt(origin - Vec3(dist)), ToBt(origin + Vec3(dist)), gather);
}

bool PhysicsWorld::FanRaycast(const Vec3& direction, RaycastHit& hit) {
    Impl& w = *impl_;
    RayFan& f = w.fan;
    const float len = glm::length(direction);
    if (!(len > 1e-8f) || !(f.maxDistance > 0)) return false;
    const Vec3 dir = direction / len;
    const float dist = std::min(f.maxDistance, 1e5f);
    const btVector3 from = ToBt(f.origin), to = ToBt(f.origin + dir * dist);

    // The broadphase's own ray walk: the same box test on the same leaves, then the exact test.
    btVector3 rayDir = (to - from);
    rayDir.normalize();
    btVector3 inv;
    inv[0] = rayDir[0] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[0];
    inv[1] = rayDir[1] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[1];
    inv[2] = rayDir[2] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[2];
    const unsigned int signs[3] = {inv[0] < 0.0, inv[1] < 0.0, inv[2] < 0.0};
    const btScalar lambdaMax = rayDir.dot(to - from);
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);

    RayCallback cb;
    cb.mask = f.mask;
    for (btBroadphaseProxy* proxy : f.candidates) {
        if (cb.m_closestHitFraction == btScalar(0.f)) break;
        const btDbvtVolume& v = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
        btVector3 bounds[2] = {v.Mins(), v.Maxs()};
        btScalar tmin = 1.f;
        if (!btRayAabb2(from, inv, signs, bounds, tmin, 0, lambdaMax)) continue;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        btCollisionWorld::rayTestSingle(fromT, toT, object, object->getCollisionShape(), object->getWorldTransform(),
                                        cb);
    }
    if (!cb.best) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = f.origin + dir * hit.distance;
    hit.normal = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : Vec3(0);
    hit.collider = cb.best->collider;
    return true;
}

bool PhysicsWorld::RayFanMatches(std::vector<uint32_t>& state) const {
    const RayFan& f = impl_->fan;
    size_t at = 0;
    bool same = true;
    auto put = [&](uint32_t word) {
        if (at < state.size()) {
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
        put(static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32));
    };
    auto putFloat = [&](btScalar v) {
        uint32_t bits;
        const float x = static_cast<float>(v);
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
    same = same && at == state.size();
    state.resize(at);
    return same;
}

}  // namespace engine
