// The world's step and what colliders and bodies ask of it; the parts it runs are declared in
// PhysicsInternals.h.
#include "engine/physics/PhysicsInternals.h"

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

}  // namespace physics_detail

PhysicsWorld::Impl::Impl() {
    world.setGravity(ToBt(gravity));
    // We refresh the bounds of static objects ourselves when they move.
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    InstallTriggerContacts();
    tableVersion = Physics::collisionTableVersion();
}

PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        if (b->body->isInWorld()) world.removeRigidBody(b->body.get());
        Access::Bind(*b->rb, nullptr, nullptr);
    }
    for (auto& c : colliders) {
        if (c->object) world.removeCollisionObject(c->object.get());
        Access::Bind(*c->collider, nullptr, nullptr);
    }
    bodies.clear();
    colliders.clear();
}

PhysicsWorld::PhysicsWorld(MainLoop&) : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SimulatePhysics(float step) {
    Impl& w = *impl_;
    if (step <= 0) return;
    w.step = step;
    w.Sync();
    w.SweepContinuousBodies(step);
    w.collected.clear();
    // No sub-stepping: the loop already runs fixed steps.
    w.stepping = true;
    w.world.stepSimulation(step, 0);
    w.stepping = false;
    w.WriteBack();
    w.MarkSynced();
    w.CollectPairs();
    w.DiffPairs();
    w.Dispatch();
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

void PhysicsWorld::SyncAsQuery() { impl_->SyncForQuery(); }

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
    if (Access::State(c)) return;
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
    Access::Bind(c, this, s.get());
    w.colliders.push_back(std::move(s));
    w.Attach(ref, w.FindBody(c));
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderState* s = Access::State(c);
    if (!s || s->owner != impl_.get()) return;
    Impl& w = *impl_;
    w.Detach(*s);
    w.byId.erase(s->id);
    Access::Bind(c, nullptr, nullptr);
    const size_t idx = s->index;
    if (idx + 1 != w.colliders.size()) {
        std::swap(w.colliders[idx], w.colliders.back());
        w.colliders[idx]->index = idx;
    }
    w.colliders.pop_back();
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (Access::State(rb)) return;
    Impl& w = *impl_;
    ++w.bodyRegistrations;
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
    Access::Bind(rb, this, b.get());
    w.bodies.push_back(std::move(b));
    w.RebuildBody(ref);
    if (!ref.kinematic) {
        ref.body->setLinearVelocity(ToBt(Access::StoredVelocity(rb)));
        ref.body->setAngularVelocity(ToBt(Access::StoredAngularVelocity(rb)));
    }
    // Colliders below that were static (or belonged to a body further up) now move with this one.
    std::vector<Collider*> below;
    below.swap(w.collidersBelow);
    below.clear();
    rb.gameObject().GetComponentsInChildren<Collider>(below, false);
    for (Collider* c : below)
        if (ColliderState* s = Access::State(*c); s && s->owner == &w) w.Reattach(*s, false);
    below.swap(w.collidersBelow);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyState* b = Access::State(rb);
    if (!b || b->owner != impl_.get()) return;
    Impl& w = *impl_;
    ++w.bodyRegistrations;
    Access::StoreVelocity(rb, ToVec(b->body->getLinearVelocity()), ToVec(b->body->getAngularVelocity()));
    // Out of Bullet first: the colliders below take their shapes with them.
    if (b->body->isInWorld()) w.world.removeRigidBody(b->body.get());
    b->dying = true;
    // Each reattachment takes its collider off this dying body's list, so walk the list's front.
    while (!b->attached.empty()) {
        const size_t left = b->attached.size();
        w.Reattach(*b->attached.front(), true);
        if (b->attached.size() >= left) break;
    }
    Access::Bind(rb, nullptr, nullptr);
    const size_t idx = b->index;
    if (idx + 1 != w.bodies.size()) {
        std::swap(w.bodies[idx], w.bodies.back());
        w.bodies[idx]->index = idx;
    }
    w.bodies.pop_back();
}

void PhysicsWorld::RefreshBody(Rigidbody& rb) {
    if (BodyState* b = Access::State(rb); b && b->owner == impl_.get()) impl_->SyncBodySettings(*b);
}

Vec3 PhysicsWorld::BodyVelocity(const Rigidbody& rb) const {
    const BodyState* b = Access::State(rb);
    return b ? ToVec(b->body->getLinearVelocity()) : Access::StoredVelocity(rb);
}

Vec3 PhysicsWorld::BodyAngularVelocity(const Rigidbody& rb) const {
    const BodyState* b = Access::State(rb);
    return b ? ToVec(b->body->getAngularVelocity()) : Access::StoredAngularVelocity(rb);
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, const Vec3& v) {
    BodyState* b = Access::State(rb);
    if (b && !b->kinematic) b->body->setLinearVelocity(ToBt(v) * b->body->getLinearFactor());
}

void PhysicsWorld::SetBodyAngularVelocity(Rigidbody& rb, const Vec3& v) {
    BodyState* b = Access::State(rb);
    if (b && !b->kinematic && !b->freezeRotation) b->body->setAngularVelocity(ToBt(v));
}

void PhysicsWorld::ApplyImpulse(Rigidbody& rb, const Vec3& impulse) {
    BodyState* b = Access::State(rb);
    if (b && !b->kinematic) b->body->applyCentralImpulse(ToBt(impulse));
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) const {
    const ColliderState* s = Access::State(c);
    return s && s->body ? s->body->rb : nullptr;
}

}  // namespace engine
