#pragma once
// The physics world's inside, shared by its parts: shape building, body sync and write-back, trigger
// pairs and queries. Only the physics module's .cpp files include it (it brings Bullet).
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {
namespace physics_detail {

struct BodyState;

/// What every Bullet object we create points at through its user pointer.
struct Entry {
    enum class Kind : uint8_t { Collider, Body };
    Kind kind = Kind::Collider;
    bool trigger = false;
    /// Never moved by contacts (static or kinematic).
    bool fixed = true;
    /// The body this object moves with (the body itself for a body), none for static colliders.
    BodyState* body = nullptr;
    const PhysicsWorld::Impl* owner = nullptr;
};

/// The collider fields that decide its Bullet shape, as last built.
struct RawShape {
    Vec3 size{0, 0, 0};
    float radius = 0;
    float height = 0;
    int direction = 1;
    uint32_t meshRevision = 0;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    Vec3 center{0, 0, 0};
    bool trigger = false;

    bool SameDimensions(const RawShape& o) const {
        return size == o.size && radius == o.radius && height == o.height && direction == o.direction &&
               meshRevision == o.meshRevision && vertexCount == o.vertexCount && indexCount == o.indexCount;
    }
};

struct ColliderState : Entry {
    ENGINE_POOLED_ALLOCATION
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    uint32_t id = 0;
    size_t index = 0;
    ColliderShape shapeKind = ColliderShape::Box;
    RawShape raw;
    Vec3 scale{1, 1, 1};
    int layer = 0;
    uint64_t stamp = 0;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    /// Own Bullet object: static colliders, triggers and meshes. Null while part of a body's shape.
    std::unique_ptr<btCollisionObject> object;
    bool part = false;
    btTransform local = btTransform::getIdentity();
    /// SceneObject::structureChanges() and the world's body registrations when FindBody last agreed
    /// with `body`: while both stand, it would again.
    uint64_t bodyFoundAt = ~0ull;
    uint64_t bodyFoundRegistrations = ~0ull;
    /// The components that hear triggers on the object this collider's events go to.
    struct Receivers {
        Ref<SceneObject> of;
        uint64_t structure = ~0ull;  ///< SceneObject::structureChanges() when listed
        uint32_t hooks = 0;          ///< the trigger hooks any of them has
        /// Each with its type's hooks.
        std::vector<std::pair<Ref<Component>, uint32_t>, PoolAllocator<std::pair<Ref<Component>, uint32_t>>> list;
    };
    /// Its own object's, and its body owner's.
    Receivers heard[2];
};

struct BodyState : Entry {
    ENGINE_POOLED_ALLOCATION
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    /// Non-trigger colliders forming the shape, in compound child order.
    std::vector<ColliderState*, PoolAllocator<ColliderState*>> parts;
    /// Every collider that moves with this body (parts and own objects).
    std::vector<ColliderState*, PoolAllocator<ColliderState*>> attached;
    /// One solid collider, used as the body's shape itself: Bullet holds the body where the collider
    /// is (`offset` from the body's transform) instead of a compound of one child.
    bool direct = false;
    bool offset = false;
    bool dying = false;
    bool partsMoved = false;
    bool kinematic = false;
    float mass = 1;
    bool useGravity = true;
    float drag = 0;
    float angularDrag = 0;
    bool freezeRotation = false;
    bool freezePositionY = false;
    bool continuous = false;
    float friction = 0.5f;
    float dampingStep = 0;
    int layer = 0;
    uint64_t stamp = 0;
};

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

inline constexpr float kMinSize = 1e-4f;

inline int GroupBit(int layer) { return static_cast<int>(1u << static_cast<unsigned>(layer & 31)); }
inline int MaskOf(int layer) { return static_cast<int>(Physics::CollisionMask(layer)); }
inline bool LayersCollide(int a, int b) { return (Physics::CollisionMask(a) >> static_cast<unsigned>(b & 31)) & 1u; }

inline const Entry* EntryOf(const btCollisionObject* o) { return o ? static_cast<const Entry*>(o->getUserPointer()) : nullptr; }

/// The collider behind a contact or hit: `index` is the compound child for multi-collider bodies.
inline ColliderState* Resolve(const Entry* e, int index) {
    if (!e) return nullptr;
    if (e->kind == Entry::Kind::Collider) return static_cast<ColliderState*>(const_cast<Entry*>(e));
    auto* b = static_cast<BodyState*>(const_cast<Entry*>(e));
    if (b->parts.empty()) return nullptr;
    if (b->direct || b->parts.size() == 1) return b->parts[0];
    if (index >= 0 && static_cast<size_t>(index) < b->parts.size()) return b->parts[static_cast<size_t>(index)];
    return nullptr;
}

inline RawShape ReadRaw(const Collider& c, ColliderShape kind) {
    RawShape r;
    switch (kind) {
        case ColliderShape::Box: r.size = static_cast<const BoxCollider&>(c).size; break;
        case ColliderShape::Sphere: r.radius = static_cast<const SphereCollider&>(c).radius; break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            r.radius = cap.radius;
            r.height = cap.height;
            r.direction = cap.direction;
            break;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            r.meshRevision = m.meshRevision();
            r.vertexCount = m.vertices.size();
            r.indexCount = m.triangles.size();
            break;
        }
    }
    r.center = c.center;
    r.trigger = c.isTrigger;
    return r;
}

/// Whether the collider's fields still read as `r` (ReadRaw without building one).
inline bool SameRaw(const Collider& c, ColliderShape kind, const RawShape& r) {
    if (c.isTrigger != r.trigger || c.center != r.center) return false;
    switch (kind) {
        case ColliderShape::Box: return static_cast<const BoxCollider&>(c).size == r.size;
        case ColliderShape::Sphere: return static_cast<const SphereCollider&>(c).radius == r.radius;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            return cap.radius == r.radius && cap.height == r.height && cap.direction == r.direction;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            return m.meshRevision() == r.meshRevision && m.vertices.size() == r.vertexCount &&
                   m.triangles.size() == r.indexCount;
        }
    }
    return false;
}

inline Vec3 AbsScale(const Transform& t) { return glm::abs(t.lossyScale()); }

// Bullet's default pair filter knows nothing of bodies: colliders of one body must never pair with each
// other, and two objects that cannot move under contacts need no pair unless one is a trigger.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const Entry* e0 = EntryOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Entry* e1 = EntryOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!e0 || !e1) return true;
        if (e0->body == e1->body) return false;  // same body, or both static
        if (e0->fixed && e1->fixed && !e0->trigger && !e1->trigger) return false;
        return true;
    }
};

/// The one way into the physics fields of colliders and bodies; they keep them private from game code.
struct Access {
    static ColliderState* State(const Collider& c) { return c.state_; }
    static BodyState* State(const Rigidbody& rb) { return rb.state_; }
    static void Bind(Collider& c, PhysicsWorld* world, ColliderState* state) {
        c.world_ = world;
        c.state_ = state;
    }
    static void Bind(Rigidbody& rb, PhysicsWorld* world, BodyState* state) {
        rb.world_ = world;
        rb.state_ = state;
    }
    /// Hands the accumulated force to the simulation and clears it.
    static Vec3 TakePendingForce(Rigidbody& rb) {
        const Vec3 f = rb.pendingForce_;
        rb.pendingForce_ = Vec3(0);
        return f;
    }
    /// Velocity kept while the body is outside the simulation (inactive object).
    static void StoreVelocity(Rigidbody& rb, const Vec3& v, const Vec3& w) {
        rb.storedVelocity_ = v;
        rb.storedAngularVelocity_ = w;
    }
    static Vec3 StoredVelocity(const Rigidbody& rb) { return rb.storedVelocity_; }
    static Vec3 StoredAngularVelocity(const Rigidbody& rb) { return rb.storedAngularVelocity_; }
};

/// A contact test of our own that keeps its manifold the way Bullet's own algorithms do: the one the
/// pair brings, or one made at the first test and given back with the pair, so the other contacts are
/// listed, and solved, in the very same order.
class OwnContactAlgorithm : public btCollisionAlgorithm {
public:
    explicit OwnContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci)
        : btCollisionAlgorithm(ci), manifold_(ci.m_manifold) {}
    ~OwnContactAlgorithm() override {
        if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && own_) manifolds.push_back(manifold_);
    }

protected:
    /// Points `out` at this pair's manifold, made on the first test.
    void UseManifold(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btManifoldResult* out) {
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
            own_ = true;
        }
        out->setPersistentManifold(manifold_);
    }

    btPersistentManifold* manifold_ = nullptr;
    bool own_ = false;
};

/// The solid contact test of a capsule and a box (CapsuleBoxContact.cpp).
std::unique_ptr<btCollisionAlgorithmCreateFunc> NewCapsuleBoxContacts();

enum class TriggerEvent : uint8_t { Enter, Stay, Exit };

inline uint64_t PairKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

}  // namespace physics_detail

// The parts speak of these without the namespace, as the world's own vocabulary.
using namespace physics_detail;

/// Bullet's world, without the one pass of its step that only bodies with a motion threshold for
/// continuous collision need: ours set none (continuous bodies are swept by the sync instead), so it
/// would predict every body's motion once more only to compare it with a threshold of zero.
struct StepWorld final : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
};

/// Rays from one origin on one mask: the broadphase leaves they may cross, gathered once.
struct RayFan {
    Vec3 origin{0, 0, 0};
    float maxDistance = 0;
    uint32_t mask = 0;
    std::vector<btBroadphaseProxy*> candidates;
};

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> triggerCreate;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> capsuleBoxCreate = NewCapsuleBoxContacts();
    Vec3 gravity{0, -9.81f, 0};
    float step = Time::fixedDeltaTime;
    uint32_t tableVersion = 0;
    // What the last sync saw, so a query can skip polling every collider when nothing moved.
    uint64_t syncedStamp = ~0ull;
    uint64_t syncedEdits = ~0ull;
    bool structureChanged = true;

    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::unordered_map<uint32_t, ColliderState*, std::hash<uint32_t>, std::equal_to<uint32_t>,
                       PoolAllocator<std::pair<const uint32_t, ColliderState*>>>
        byId;
    uint32_t nextId = 0;
    /// Bodies added to or removed from this world so far.
    uint64_t bodyRegistrations = 0;

    struct Pair {
        uint64_t key;
        ColliderState* a;
        ColliderState* b;
        bool operator<(const Pair& o) const { return key < o.key; }
    };
    struct Event {
        TriggerEvent type;
        uint32_t idA, idB;
        Ref<Collider> a, b;
    };
    std::vector<uint64_t> previous;  // keys of the pairs in contact after the last step, sorted
    std::vector<Pair> current;       // this step's pairs, sorted, each once
    std::vector<Pair> collected;     // this step's pairs in the order they were found
    std::vector<uint64_t> collectedKeys;  // the keys of the last sorted `collected`, in that order
    std::vector<Event> events;
    // Kept between calls so queries and body changes of pooled objects do not allocate.
    std::vector<std::pair<uint32_t, ColliderState*>> overlapFound;  // id and state
    std::vector<btBroadphaseProxy*> overlapProxies;
    std::vector<const btDbvtNode*> gatherStack;
    RayFan fan;
    std::vector<Collider*> collidersBelow;

    // ---- shape building (ShapeBuilding.cpp) ----
    BodyState* FindBody(const Collider& c) const;
    /// Whether FindBody would now name another body than the one `s` belongs to.
    bool BodyChanged(ColliderState& s) const;
    btTransform ColliderWorld(const ColliderState& s) const;
    std::unique_ptr<btCollisionShape> MakeShape(ColliderState& s);
    void AddStandalone(ColliderState& s);
    void BuildStandalone(ColliderState& s);
    void Attach(ColliderState& s, BodyState* body);
    void Detach(ColliderState& s);
    void Reattach(ColliderState& s, bool force);
    /// Rebuilds one collider's shape in place after its size or scale changed.
    void RebuildShape(ColliderState& s);
    void Refilter(ColliderState& s);

    // ---- body sync and write-back (BodySync.cpp) ----
    btTransform PartLocal(const BodyState& b, const ColliderState& p) const;
    void BodyFilter(const BodyState& b, int& group, int& mask) const;
    static float DampingFor(float drag, float step);
    void ApplyDynamics(BodyState& b);
    void RebuildBody(BodyState& b);
    /// Where Bullet holds the body: its transform, or its one collider's place for a direct body.
    btTransform BodyPlace(const BodyState& b) const;
    void ReadBodySettings(BodyState& b);
    /// Picks up field changes of a body.
    void SyncBodySettings(BodyState& b);
    void SyncBodyPlacement(BodyState& b);
    void SyncCollider(ColliderState& s);
    /// Brings changes into the simulation; `movedOnly` looks only at colliders whose transforms moved
    /// (their fields are the next step's to pick up).
    void Sync(bool movedOnly = false);
    /// Slows continuous bodies that would pass something solid in this step.
    void SweepContinuousBodies(float stepTime);
    void MarkSynced();
    void WriteBack();

    // ---- trigger pairs (TriggerPairs.cpp) ----
    /// Trigger contacts of spheres, capsules and boxes go through an exact touch test, and solid
    /// contacts of a capsule and a box through their own.
    void InstallTriggerContacts();
    /// Inside Bullet's step, where trigger touches are noted as they are found.
    bool stepping = false;
    /// Lists a trigger contact of two Bullet objects (`index`: the compound child, -1 for none).
    void NoteTouch(const Entry* e0, int index0, const Entry* e1, int index1);
    void CollectPairs();
    void DiffPairs();
    bool StillValid(const Event& e) const;
    /// StillValid, asked again only when a callback ran since it last held.
    bool Valid(const Event& e);
    uint64_t hookCalls = 0;
    uint64_t validAt = 0;
    /// Calls the hook on every component of `target`, which is `side` of the event (a's object, a's
    /// body owner, b's object, b's body owner); stops as soon as a callback broke the pair.
    bool Deliver(const Event& e, SceneObject* target, int side);
    static SceneObject* BodyOwner(const Collider& c);
    void Dispatch();

    // ---- queries (Queries.cpp) ----
    /// Before a query: a sync only when some transform, shape or registration changed since the last.
    void SyncForQuery();
    void GatherInBox(const btVector3& lo, const btVector3& hi, uint32_t mask, std::vector<btBroadphaseProxy*>& out);
};

}  // namespace engine
