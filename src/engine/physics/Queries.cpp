// Queries: overlap and ray tests against the simulation, synced first only when something changed.
#include "engine/physics/PhysicsInternals.h"

namespace engine {

/// Before a query: a full sync only when some transform, shape or registration changed since the last.
void PhysicsWorld::Impl::SyncForQuery() {
    if (!structureChanged && syncedStamp == Transform::latestChangeStamp() && syncedEdits == Collider::shapeEdits())
        return;
    Sync();
}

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

    struct Callback final : btCollisionWorld::RayResultCallback {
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
    } cb;
    cb.mask = mask;
    w.world.rayTest(from, to, cb);
    if (!cb.best) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::length(ToVec(cb.normal)) > 0 ? glm::normalize(ToVec(cb.normal)) : Vec3(0);
    hit.collider = cb.best->collider;
    return true;
}

}  // namespace engine
