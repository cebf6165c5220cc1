#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Bullet allocates a broadphase proxy each time an object enters the world and a pair cache for every
// new contact between compound bodies; pooled items come and go all level, so its blocks are recycled.
// Installed before main, ahead of any Bullet allocation; the sanitizers keep Bullet on the plain heap.
#if !defined(__SANITIZE_ADDRESS__)
void* BulletAllocate(size_t size) { return BlockPool::AllocateSized(size); }
void BulletRelease(void* block) { BlockPool::ReleaseSized(block); }
const bool kBulletPooled = (btAlignedAllocSetCustom(&BulletAllocate, &BulletRelease), true);
#endif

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
    bool direct = false;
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

}  // namespace physics_detail

using physics_detail::BodyState;
using physics_detail::ColliderState;
using physics_detail::Entry;
using physics_detail::RawShape;

namespace {

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

constexpr float kMinSize = 1e-4f;

int GroupBit(int layer) { return static_cast<int>(1u << static_cast<unsigned>(layer & 31)); }
int MaskOf(int layer) { return static_cast<int>(Physics::CollisionMask(layer)); }
bool LayersCollide(int a, int b) { return (Physics::CollisionMask(a) >> static_cast<unsigned>(b & 31)) & 1u; }

const Entry* EntryOf(const btCollisionObject* o) { return o ? static_cast<const Entry*>(o->getUserPointer()) : nullptr; }

/// The collider behind a contact or hit: `index` is the compound child for multi-collider bodies.
ColliderState* Resolve(const Entry* e, int index) {
    if (!e) return nullptr;
    if (e->kind == Entry::Kind::Collider) return static_cast<ColliderState*>(const_cast<Entry*>(e));
    auto* b = static_cast<BodyState*>(const_cast<Entry*>(e));
    if (b->parts.empty()) return nullptr;
    if (b->direct || b->parts.size() == 1) return b->parts[0];
    if (index >= 0 && static_cast<size_t>(index) < b->parts.size()) return b->parts[static_cast<size_t>(index)];
    return nullptr;
}

RawShape ReadRaw(const Collider& c, ColliderShape kind) {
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

Vec3 AbsScale(const Transform& t) { return glm::abs(t.lossyScale()); }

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

enum class TriggerEvent : uint8_t { Enter, Stay, Exit };

uint64_t PairKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

}  // namespace

/// Rays from one origin on one mask: the broadphase leaves they may cross, gathered once.
struct RayFan {
    Vec3 origin{0, 0, 0};
    float maxDistance = 0;
    uint32_t mask = 0;
    std::vector<btBroadphaseProxy*> candidates;
};

struct PhysicsWorld::Impl {
    Impl() {
        world.setGravity(ToBt(gravity));
        // We refresh the bounds of static objects ourselves when they move.
        world.setForceUpdateAllAabbs(false);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        tableVersion = Physics::collisionTableVersion();
    }
    ~Impl() {
        for (auto& b : bodies) {
            if (b->body->isInWorld()) world.removeRigidBody(b->body.get());
            b->rb->BindPhysics(nullptr, nullptr);
        }
        for (auto& c : colliders) {
            if (c->object) world.removeCollisionObject(c->object.get());
            c->collider->BindPhysics(nullptr, nullptr);
        }
        bodies.clear();
        colliders.clear();
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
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
    std::vector<Pair> current;
    std::vector<Event> events;
    std::vector<Ref<Component>> receivers;
    // Kept between calls so queries and body changes of pooled objects do not allocate.
    std::vector<ColliderState*> overlapFound;
    RayFan fan;
    std::vector<Collider*> collidersBelow;

    // ---------------------------------------------------------------------------------------------
    // Attachment

    BodyState* FindBody(const Collider& c) const {
        const Rigidbody* rb = c.GetComponentInParent<Rigidbody>();
        BodyState* b = rb ? rb->physicsState() : nullptr;
        return b && b->owner == this && !b->dying ? b : nullptr;
    }

    btTransform ColliderWorld(const ColliderState& s) const {
        return ToBt(s.transform->TransformPoint(s.raw.center), s.transform->rotation());
    }

    std::unique_ptr<btCollisionShape> MakeShape(ColliderState& s) {
        const Vec3 sc = s.scale;
        switch (s.shapeKind) {
            case ColliderShape::Box: {
                const Vec3 h = glm::max(glm::abs(s.raw.size) * sc * 0.5f, Vec3(kMinSize));
                return std::make_unique<btBoxShape>(ToBt(h));
            }
            case ColliderShape::Sphere: {
                const float r = std::max(std::abs(s.raw.radius) * std::max({sc.x, sc.y, sc.z}), kMinSize);
                return std::make_unique<btSphereShape>(r);
            }
            case ColliderShape::Capsule: {
                const int axis = std::clamp(s.raw.direction, 0, 2);
                const float along = sc[axis];
                const float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
                const float r = std::max(std::abs(s.raw.radius) * across, kMinSize);
                const float cylinder = std::max(std::abs(s.raw.height) * along - 2 * r, 0.0f);
                if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
                if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
                return std::make_unique<btCapsuleShape>(r, cylinder);
            }
            case ColliderShape::Mesh: {
                const auto& m = static_cast<const MeshCollider&>(*s.collider);
                auto mesh = std::make_unique<btTriangleMesh>();
                const int n = static_cast<int>(m.vertices.size());
                bool bad = false;
                for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
                    const int a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
                    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
                        bad = true;
                        continue;
                    }
                    mesh->addTriangle(ToBt(m.vertices[static_cast<size_t>(a)] * sc),
                                      ToBt(m.vertices[static_cast<size_t>(b)] * sc),
                                      ToBt(m.vertices[static_cast<size_t>(c)] * sc));
                }
                if (bad) Log::Warning("MeshCollider on {}: triangle indices out of range were skipped", m.name());
                if (mesh->getNumTriangles() == 0) {
                    s.mesh.reset();
                    return std::make_unique<btEmptyShape>();
                }
                auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
                s.mesh = std::move(mesh);
                return shape;
            }
        }
        return std::make_unique<btEmptyShape>();
    }

    void AddStandalone(ColliderState& s) {
        world.addCollisionObject(s.object.get(), GroupBit(s.layer), MaskOf(s.layer));
    }

    void BuildStandalone(ColliderState& s) {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(s.shape.get());
        obj->setUserPointer(static_cast<Entry*>(&s));
        int flags = s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->setCollisionFlags(flags);
        // A static object sleeps so two of them are never tested against each other; one that moves with
        // a body stays awake, or Bullet would skip its pairs with static objects.
        obj->forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        obj->setWorldTransform(ColliderWorld(s));
        s.object = std::move(obj);
        AddStandalone(s);
    }

    void Attach(ColliderState& s, BodyState* body) {
        s.body = body;
        s.trigger = s.raw.trigger;
        s.fixed = true;
        s.shape = MakeShape(s);
        if (body) body->attached.push_back(&s);
        if (body && !s.trigger && s.shapeKind != ColliderShape::Mesh) {
            s.part = true;
            body->parts.push_back(&s);
            RebuildBody(*body);
        } else {
            BuildStandalone(s);
        }
    }

    void Detach(ColliderState& s) {
        if (s.object) {
            world.removeCollisionObject(s.object.get());
            s.object.reset();
        }
        if (BodyState* b = s.body) {
            b->attached.erase(std::remove(b->attached.begin(), b->attached.end(), &s), b->attached.end());
            if (s.part) {
                b->parts.erase(std::remove(b->parts.begin(), b->parts.end(), &s), b->parts.end());
                s.part = false;
                RebuildBody(*b);
            }
        }
        // Only now: the body above no longer refers to the shape.
        s.shape.reset();
        s.mesh.reset();
        s.body = nullptr;
    }

    void Reattach(ColliderState& s, bool force) {
        BodyState* b = FindBody(*s.collider);
        if (!force && b == s.body) return;
        Detach(s);
        Attach(s, b);
    }

    /// Rebuilds one collider's shape in place after its size or scale changed.
    void RebuildShape(ColliderState& s) {
        std::unique_ptr<btCollisionShape> old = std::move(s.shape);
        std::unique_ptr<btTriangleMesh> oldMesh = std::move(s.mesh);
        s.shape = MakeShape(s);
        if (s.part) {
            RebuildBody(*s.body);
        } else if (s.object) {
            world.removeCollisionObject(s.object.get());
            s.object->setCollisionShape(s.shape.get());
            s.object->setWorldTransform(ColliderWorld(s));
            AddStandalone(s);
        }
    }

    void Refilter(ColliderState& s) {
        if (s.part) {
            RebuildBody(*s.body);
        } else if (s.object) {
            world.removeCollisionObject(s.object.get());
            AddStandalone(s);
        }
    }

    // ---------------------------------------------------------------------------------------------
    // Bodies

    btTransform PartLocal(const BodyState& b, const ColliderState& p) const {
        const btTransform bodyWorld = ToBt(b.transform->position(), b.transform->rotation());
        return bodyWorld.inverse() * ColliderWorld(p);
    }

    void BodyFilter(const BodyState& b, int& group, int& mask) const {
        group = 0;
        mask = 0;
        for (const ColliderState* p : b.parts) {
            group |= GroupBit(p->layer);
            mask |= MaskOf(p->layer);
        }
        if (b.parts.empty()) {
            group = GroupBit(b.layer);
            mask = MaskOf(b.layer);
        }
    }

    static float DampingFor(float drag, float step) {
        // Bullet scales velocity by (1 - d)^step; drag means dividing by (1 + drag * step) each step.
        if (drag <= 0 || step <= 0) return 0;
        return std::clamp(1.0f - std::pow(1.0f + drag * step, -1.0f / step), 0.0f, 1.0f);
    }

    void ApplyDynamics(BodyState& b) {
        btRigidBody& body = *b.body;
        b.fixed = b.kinematic;
        if (b.kinematic) {
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            const float mass = std::max(b.mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            if (body.getCollisionShape()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
        }
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
        b.dampingStep = step;
        body.setDamping(DampingFor(b.drag, step), DampingFor(b.angularDrag, step));
        body.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
        body.setLinearFactor(btVector3(1, b.freezePositionY ? 0.0f : 1.0f, 1));
        body.setFriction(b.friction);
        body.updateInertiaTensor();
    }

    void RebuildBody(BodyState& b) {
        if (b.dying) return;
        btRigidBody& body = *b.body;
        if (body.isInWorld()) world.removeRigidBody(&body);
        b.direct = b.parts.size() == 1 && b.parts[0]->transform == b.transform && b.parts[0]->raw.center == Vec3(0);
        std::unique_ptr<btCompoundShape> compound;
        if (b.direct) {
            body.setCollisionShape(b.parts[0]->shape.get());
        } else {
            compound = std::make_unique<btCompoundShape>(b.parts.size() > 8);
            for (ColliderState* p : b.parts) {
                p->local = PartLocal(b, *p);
                compound->addChildShape(p->local, p->shape.get());
            }
            body.setCollisionShape(compound.get());
        }
        b.compound = std::move(compound);
        ApplyDynamics(b);
        const btTransform t = ToBt(b.transform->position(), b.transform->rotation());
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        b.stamp = b.transform->changeStamp();
        int group, mask;
        BodyFilter(b, group, mask);
        world.addRigidBody(&body, group, mask);
        // Bodies never sleep: a sleeping body ignores forces, and a sleeping body inside a static trigger
        // gets no contact points, so its stay would turn into a false exit.
        body.forceActivationState(DISABLE_DEACTIVATION);
    }

    void ReadBodySettings(BodyState& b) {
        const Rigidbody& rb = *b.rb;
        b.kinematic = rb.isKinematic;
        b.mass = rb.mass;
        b.useGravity = rb.useGravity;
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.freezeRotation = rb.freezeRotation;
        b.freezePositionY = rb.freezePositionY;
        b.continuous = rb.continuous;
        b.friction = rb.friction;
    }

    /// Picks up field changes of a body; returns whether anything was applied.
    void SyncBodySettings(BodyState& b) {
        const Rigidbody& rb = *b.rb;
        if (rb.isKinematic != b.kinematic) {
            ReadBodySettings(b);
            RebuildBody(b);  // a flag change needs fresh pairs
            return;
        }
        if (rb.mass != b.mass || rb.useGravity != b.useGravity || rb.drag != b.drag ||
            rb.angularDrag != b.angularDrag || rb.freezeRotation != b.freezeRotation || rb.freezePositionY != b.freezePositionY ||
            rb.continuous != b.continuous || rb.friction != b.friction || b.dampingStep != step) {
            ReadBodySettings(b);
            ApplyDynamics(b);
        }
        if (b.parts.empty() && b.rb->gameObject().layer() != b.layer) {
            b.layer = b.rb->gameObject().layer();
            RebuildBody(b);
        }
    }

    void SyncBodyPlacement(BodyState& b) {
        btRigidBody& body = *b.body;
        const uint64_t stamp = b.transform->changeStamp();
        if (stamp != b.stamp) {
            // Moved by game code: the body goes there at once (a teleport, velocity kept).
            b.stamp = stamp;
            const btTransform t = ToBt(b.transform->position(), b.transform->rotation());
            body.setWorldTransform(t);
            body.setInterpolationWorldTransform(t);
            world.updateSingleAabb(&body);
        }
        if (b.partsMoved) {
            b.partsMoved = false;
            if (!b.direct && b.compound) {
                bool changed = false;
                for (size_t i = 0; i < b.parts.size(); ++i) {
                    ColliderState& p = *b.parts[i];
                    const btTransform local = PartLocal(b, p);
                    if ((local.getOrigin() - p.local.getOrigin()).length2() > 1e-10f ||
                        std::abs(std::abs(local.getRotation().dot(p.local.getRotation())) - 1.0f) > 1e-6f) {
                        p.local = local;
                        b.compound->updateChildTransform(static_cast<int>(i), local, false);
                        changed = true;
                    }
                }
                if (changed) {
                    b.compound->recalculateLocalAabb();
                    world.updateSingleAabb(&body);
                }
            }
        }
        if (!b.kinematic) {
            const Vec3 f = b.rb->TakePendingForce();
            if (f != Vec3(0)) body.applyCentralForce(ToBt(f));
        } else {
            b.rb->TakePendingForce();
        }
    }

    // ---------------------------------------------------------------------------------------------
    // Sync

    void SyncCollider(ColliderState& s) {
        const Collider& c = *s.collider;
        const RawShape raw = ReadRaw(c, s.shapeKind);
        const int layer = c.gameObject().layer();
        const uint64_t stamp = s.transform->changeStamp();
        const bool moved = stamp != s.stamp;
        if (raw.trigger != s.raw.trigger || (moved && FindBody(c) != s.body)) {
            s.raw = raw;
            s.layer = layer;
            s.stamp = stamp;
            s.scale = AbsScale(*s.transform);
            Reattach(s, true);
            return;
        }
        bool rebuild = !raw.SameDimensions(s.raw);
        const bool centerChanged = raw.center != s.raw.center;
        if (moved || rebuild) {
            const Vec3 scale = AbsScale(*s.transform);
            if (scale != s.scale) {
                s.scale = scale;
                rebuild = true;
            }
        }
        s.stamp = stamp;
        if (rebuild || (s.part && centerChanged)) {
            s.raw = raw;
            s.layer = layer;
            if (rebuild) {
                RebuildShape(s);
            } else {
                RebuildBody(*s.body);
            }
            return;
        }
        if (layer != s.layer) {
            s.layer = layer;
            Refilter(s);
        }
        if (moved || centerChanged) {
            s.raw.center = raw.center;
            if (s.object) {
                s.object->setWorldTransform(ColliderWorld(s));
                world.updateSingleAabb(s.object.get());
            } else if (s.part) {
                s.body->partsMoved = true;
            }
        }
    }

    void Sync() {
        const uint32_t version = Physics::collisionTableVersion();
        if (version != tableVersion) {
            tableVersion = version;
            for (auto& c : colliders)
                if (c->object) Refilter(*c);
            for (auto& b : bodies) RebuildBody(*b);
        }
        for (size_t i = 0; i < bodies.size(); ++i) SyncBodySettings(*bodies[i]);
        for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
        for (size_t i = 0; i < bodies.size(); ++i) SyncBodyPlacement(*bodies[i]);
        MarkSynced();
    }

    /// Bullet sweeps only convex bodies and ours are mostly compounds (a collider off the body's origin),
    /// so continuous bodies are swept here: a sphere as thick as the body's thinnest side goes from its
    /// centre along this step's motion, and a body that would pass something solid is slowed to stop
    /// at it. The velocity is the game's to set again; each step is swept afresh.
    void SweepContinuousBodies(float stepTime) {
        for (auto& bp : bodies) {
            BodyState& b = *bp;
            if (!b.continuous || b.kinematic || !b.body->isInWorld() || !b.body->getCollisionShape()) continue;
            btRigidBody& body = *b.body;
            const btVector3 v = body.getLinearVelocity();
            const btVector3 motion = v * stepTime;
            btVector3 lo, hi;
            body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
            const btVector3 half = (hi - lo) * 0.5f;
            const float radius = std::min(half.x(), std::min(half.y(), half.z()));
            if (radius <= 0 || motion.length() <= radius) continue;
            struct Sweep final : btCollisionWorld::ClosestConvexResultCallback {
                Sweep(const btVector3& from, const btVector3& to, const btCollisionObject* self)
                    : ClosestConvexResultCallback(from, to), me(self) {}
                const btCollisionObject* me;
                bool needsCollision(btBroadphaseProxy* proxy) const override {
                    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                    return other != me && other->hasContactResponse() &&
                           ClosestConvexResultCallback::needsCollision(proxy);
                }
                btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
                    const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                            r.m_hitNormalLocal;
                    // Touching what it moves along or away from (the ground under it) does not stop it.
                    if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return 1;
                    return ClosestConvexResultCallback::addSingleResult(r, true);
                }
            };
            const btVector3 from = (lo + hi) * 0.5f;
            const btVector3 to = from + motion;
            Sweep sweep(from, to, &body);
            sweep.m_collisionFilterGroup = body.getBroadphaseHandle()->m_collisionFilterGroup;
            sweep.m_collisionFilterMask = body.getBroadphaseHandle()->m_collisionFilterMask;
            btSphereShape sphere(radius);
            btTransform a, z;
            a.setIdentity();
            z.setIdentity();
            a.setOrigin(from);
            z.setOrigin(to);
            world.convexSweepTest(&sphere, a, z, sweep);
            if (sweep.hasHit() && sweep.m_closestHitFraction < 1) body.setLinearVelocity(v * sweep.m_closestHitFraction);
        }
    }

    void MarkSynced() {
        syncedStamp = Transform::latestChangeStamp();
        syncedEdits = Collider::shapeEdits();
        structureChanged = false;
    }

    /// Before a query: a full sync only when some transform, shape or registration changed since the last.
    void SyncForQuery() {
        if (!structureChanged && syncedStamp == Transform::latestChangeStamp() && syncedEdits == Collider::shapeEdits())
            return;
        Sync();
    }

    void WriteBack() {
        for (auto& bp : bodies) {
            BodyState& b = *bp;
            if (b.kinematic) continue;
            const btTransform& t = b.body->getWorldTransform();
            b.transform->SetPosition(ToVec(t.getOrigin()));
            if (!b.freezeRotation) b.transform->SetRotation(ToQuat(t.getRotation()));
            b.stamp = b.transform->changeStamp();
            if (b.direct) b.parts[0]->stamp = b.stamp;
        }
    }

    // ---------------------------------------------------------------------------------------------
    // Triggers

    void CollectPairs() {
        current.clear();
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
                ColliderState* a = Resolve(e0, p.m_index0);
                ColliderState* b = Resolve(e1, p.m_index1);
                if (!a || !b || a == b || (!a->trigger && !b->trigger)) continue;
                if (!LayersCollide(a->layer, b->layer)) continue;
                // The trigger goes first; between two triggers the older one.
                if (!a->trigger || (b->trigger && b->id < a->id)) std::swap(a, b);
                current.push_back({PairKey(a->id, b->id), a, b});
            }
            // Bullet keeps a point as long as it does not separate along its own normal, so a shape that
            // passed through a trigger would still be "inside" at the far side. Trigger pairs start
            // every step with a clean slate instead.
            m->clearManifold();
        }
        std::sort(current.begin(), current.end());
        current.erase(std::unique(current.begin(), current.end(),
                                  [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                      current.end());
    }

    void DiffPairs() {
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

    bool StillValid(const Event& e) const {
        const Collider* a = e.a.Get();
        const Collider* b = e.b.Get();
        return a && b && a->physicsState() && b->physicsState() && a->physicsState()->id == e.idA &&
               b->physicsState()->id == e.idB;
    }

    /// Calls the hook on every component of `target`; stops as soon as a callback broke the pair.
    bool Deliver(const Event& e, SceneObject* target, bool otherIsB) {
        if (!target || !StillValid(e)) return false;
        receivers.clear();
        for (const auto& c : target->components())
            if (!c->runtime().destroyed && c.get() != &target->transform()) receivers.emplace_back(c.get());
        for (size_t k = 0; k < receivers.size(); ++k) {
            if (!StillValid(e)) return false;
            Component* c = receivers[k].Get();
            if (!c) continue;
            Collider& other = otherIsB ? *e.b.Get() : *e.a.Get();
            switch (e.type) {
                case TriggerEvent::Enter: c->OnTriggerEnter(other); break;
                case TriggerEvent::Stay: c->OnTriggerStay(other); break;
                case TriggerEvent::Exit: c->OnTriggerExit(other); break;
            }
        }
        return true;
    }

    static SceneObject* BodyOwner(const Collider& c) {
        const ColliderState* s = c.physicsState();
        if (!s || !s->body) return nullptr;
        SceneObject* o = &s->body->rb->gameObject();
        return o == &c.gameObject() ? nullptr : o;
    }

    void Dispatch() {
        for (size_t i = 0; i < events.size(); ++i) {
            const Event& e = events[i];
            if (!StillValid(e)) continue;
            // Receivers are fixed when the event starts; each call re-checks that the pair still stands.
            Ref<SceneObject> targets[4] = {&e.a->gameObject(), BodyOwner(*e.a), &e.b->gameObject(), BodyOwner(*e.b)};
            for (int t = 0; t < 4; ++t) {
                if (!targets[t]) continue;
                if (!Deliver(e, targets[t].Get(), t < 2)) break;
            }
        }
        events.clear();
    }
};

// -------------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(MainLoop&) : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SimulatePhysics(float step) {
    Impl& w = *impl_;
    if (step <= 0) return;
    w.step = step;
    w.Sync();
    w.SweepContinuousBodies(step);
    // No sub-stepping: the loop already runs fixed steps.
    w.world.stepSimulation(step, 0);
    w.WriteBack();
    w.MarkSynced();
    w.CollectPairs();
    w.DiffPairs();
    w.Dispatch();
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(ToBt(g));
    for (auto& b : impl_->bodies) impl_->ApplyDynamics(*b);
}

size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::triggerPairCount() const { return impl_->previous.size(); }

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.physicsState()) return;
    Impl& w = *impl_;
    auto s = std::make_unique<ColliderState>();
    s->kind = Entry::Kind::Collider;
    s->owner = &w;
    s->collider = &c;
    s->transform = &c.transform();
    s->id = ++w.nextId;
    s->shapeKind = c.shape();
    s->raw = ReadRaw(c, s->shapeKind);
    s->scale = AbsScale(*s->transform);
    s->layer = c.gameObject().layer();
    s->stamp = s->transform->changeStamp();
    s->index = w.colliders.size();
    ColliderState& ref = *s;
    w.structureChanged = true;
    w.byId[s->id] = s.get();
    c.BindPhysics(this, s.get());
    w.colliders.push_back(std::move(s));
    w.Attach(ref, w.FindBody(c));
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderState* s = c.physicsState();
    if (!s || s->owner != impl_.get()) return;
    Impl& w = *impl_;
    w.Detach(*s);
    w.byId.erase(s->id);
    c.BindPhysics(nullptr, nullptr);
    const size_t idx = s->index;
    if (idx + 1 != w.colliders.size()) {
        std::swap(w.colliders[idx], w.colliders.back());
        w.colliders[idx]->index = idx;
    }
    w.colliders.pop_back();
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.physicsState()) return;
    Impl& w = *impl_;
    auto b = std::make_unique<BodyState>();
    b->kind = Entry::Kind::Body;
    b->owner = &w;
    b->body = nullptr;
    b->rb = &rb;
    b->transform = &rb.transform();
    b->layer = rb.gameObject().layer();
    b->index = w.bodies.size();
    w.ReadBodySettings(*b);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(static_cast<Entry*>(b.get()));
    BodyState& ref = *b;
    ref.Entry::body = &ref;
    w.structureChanged = true;
    rb.BindPhysics(this, b.get());
    w.bodies.push_back(std::move(b));
    w.RebuildBody(ref);
    if (!ref.kinematic) {
        ref.body->setLinearVelocity(ToBt(rb.storedVelocity()));
        ref.body->setAngularVelocity(ToBt(rb.storedAngularVelocity()));
    }
    // Colliders below that were static (or belonged to a body further up) now move with this one.
    std::vector<Collider*> below;
    below.swap(w.collidersBelow);
    below.clear();
    rb.gameObject().GetComponentsInChildren<Collider>(below, false);
    for (Collider* c : below)
        if (ColliderState* s = c->physicsState(); s && s->owner == &w) w.Reattach(*s, false);
    below.swap(w.collidersBelow);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyState* b = rb.physicsState();
    if (!b || b->owner != impl_.get()) return;
    Impl& w = *impl_;
    rb.StoreVelocity(ToVec(b->body->getLinearVelocity()), ToVec(b->body->getAngularVelocity()));
    // Out of Bullet first: the colliders below take their shapes with them.
    if (b->body->isInWorld()) w.world.removeRigidBody(b->body.get());
    b->dying = true;
    // Each reattachment takes its collider off this dying body's list, so walk the list's front.
    while (!b->attached.empty()) {
        const size_t left = b->attached.size();
        w.Reattach(*b->attached.front(), true);
        if (b->attached.size() >= left) break;
    }
    rb.BindPhysics(nullptr, nullptr);
    const size_t idx = b->index;
    if (idx + 1 != w.bodies.size()) {
        std::swap(w.bodies[idx], w.bodies.back());
        w.bodies[idx]->index = idx;
    }
    w.bodies.pop_back();
}

void PhysicsWorld::RefreshBody(Rigidbody& rb) {
    if (BodyState* b = rb.physicsState(); b && b->owner == impl_.get()) impl_->SyncBodySettings(*b);
}

Vec3 PhysicsWorld::BodyVelocity(const Rigidbody& rb) const {
    const BodyState* b = rb.physicsState();
    return b ? ToVec(b->body->getLinearVelocity()) : rb.storedVelocity();
}

Vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& rb) const {
    const BodyState* b = rb.physicsState();
    return b ? ToVec(b->body->getAngularVelocity()) : rb.storedAngularVelocity();
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, const Vec3& v) {
    BodyState* b = rb.physicsState();
    if (b && !b->kinematic) b->body->setLinearVelocity(ToBt(v) * b->body->getLinearFactor());
}

void PhysicsWorld::SetBodyAngularVelocity(Rigidbody& rb, const Vec3& v) {
    BodyState* b = rb.physicsState();
    if (b && !b->kinematic && !b->freezeRotation) b->body->setAngularVelocity(ToBt(v));
}

void PhysicsWorld::ApplyImpulse(Rigidbody& rb, const Vec3& impulse) {
    BodyState* b = rb.physicsState();
    if (b && !b->kinematic) b->body->applyCentralImpulse(ToBt(impulse));
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
    const ColliderState* s = c.physicsState();
    return s && s->body ? s->body->rb : nullptr;
}

// ---- queries ------------------------------------------------------------------------------------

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
