// Body sync: bringing fields and moved transforms into the simulation before a step, and writing the
// dynamic bodies' places back after it.
#include "engine/physics/PhysicsInternals.h"

namespace engine {

// Gives the collider's pose in the body's frame, as a compound child needs it: unrotated, with the
// body at x = 5 and the collider at x = 7, the offset is 2. Both poses come from the transforms,
// not from the Bullet body.
btTransform PhysicsWorld::Impl::PartLocal(const BodyState& b, const ColliderState& p) const {
    const btTransform bodyWorld = ToBt(b.transform->position(), b.transform->rotation());
    return bodyWorld.inverse() * ColliderWorld(p);
}

// A Bullet body carries one group and one mask, so the parts' layers are merged: with parts on two
// layers it meets whatever either layer meets. The body's own layer counts only when it has no
// parts.
void PhysicsWorld::Impl::BodyFilter(const BodyState& b, int& group, int& mask) const {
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

float PhysicsWorld::Impl::DampingFor(float drag, float step) {
    // Bullet scales velocity by (1 - d)^step; drag means dividing by (1 + drag * step) each step.
    if (drag <= 0 || step <= 0) return 0;
    // For drag 1 and step 0.02 the wanted factor per step is 1 / 1.02. This gives d = 1 -
    // 1.02^-50, about 0.63, and (1 - d)^0.02 is 1 / 1.02 again.
    return std::clamp(1.0f - std::pow(1.0f + drag * step, -1.0f / step), 0.0f, 1.0f);
}

void PhysicsWorld::Impl::ApplyDynamics(BodyState& b) {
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
    // A body that cannot turn has no gyroscopic term worth solving each step.
    const int gyro = b.freezeRotation || b.kinematic ? 0 : BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    body.setFlags((body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) | gyro | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    b.dampingStep = step;
    body.setDamping(DampingFor(b.drag, step), DampingFor(b.angularDrag, step));
    body.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    body.setLinearFactor(btVector3(1, b.freezePositionY ? 0.0f : 1.0f, 1));
    body.setFriction(b.friction);
    body.updateInertiaTensor();
}

void PhysicsWorld::Impl::RebuildBody(BodyState& b) {
    if (b.dying) return;
    btRigidBody& body = *b.body;
    if (body.isInWorld()) world.removeRigidBody(&body);
    const bool single = b.parts.size() == 1;
    const bool aligned = single && b.parts[0]->transform == b.transform && b.parts[0]->raw.center == Vec3(0);
    // A collider off the body's origin can be the shape itself as long as the body cannot turn under
    // contacts: it would turn about the collider's centre instead of the body's origin.
    b.offset = single && !aligned && (b.kinematic || b.freezeRotation);
    b.direct = aligned || b.offset;
    std::unique_ptr<btCompoundShape> compound;
    if (b.direct) {
        ColliderState& p = *b.parts[0];
        p.local = b.offset ? PartLocal(b, p) : btTransform::getIdentity();
        body.setCollisionShape(p.shape.get());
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
    const btTransform t = BodyPlace(b);
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    b.stamp = b.transform->changeStamp();
    // A kinematic body without a solid collider can neither touch nor move anything (its triggers are
    // objects of their own), so it stays out of the broadphase: pooled items carried around by the
    // dozen would otherwise be re-boxed at every query.
    if (b.kinematic && b.parts.empty()) return;
    int group, mask;
    BodyFilter(b, group, mask);
    world.addRigidBody(&body, group, mask);
    // Bodies never sleep: a sleeping body ignores forces, and a sleeping body inside a static trigger
    // gets no contact points, so its stay would turn into a false exit.
    body.forceActivationState(DISABLE_DEACTIVATION);
}

btTransform PhysicsWorld::Impl::BodyPlace(const BodyState& b) const {
    const btTransform t = ToBt(b.transform->position(), b.transform->rotation());
    return b.offset ? t * b.parts[0]->local : t;
}

void PhysicsWorld::Impl::ReadBodySettings(BodyState& b) {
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
void PhysicsWorld::Impl::SyncBodySettings(BodyState& b) {
    const Rigidbody& rb = *b.rb;
    // Both decide whether a collider off the origin can be the body's shape.
    if (rb.isKinematic != b.kinematic || (b.parts.size() == 1 && rb.freezeRotation != b.freezeRotation)) {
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

void PhysicsWorld::Impl::SyncBodyPlacement(BodyState& b) {
    btRigidBody& body = *b.body;
    // Only a kinematic body without solid colliders stays out of the world, and it is placed afresh
    // when it comes back in: carried pickups need no placing while they are carried.
    if (!body.isInWorld()) {
        Access::TakePendingForce(*b.rb);
        return;
    }
    const uint64_t stamp = b.transform->changeStamp();
    if (stamp != b.stamp) {
        // Moved by game code: the body goes there at once (a teleport, velocity kept).
        b.stamp = stamp;
        const btTransform t = BodyPlace(b);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        if (body.isInWorld()) world.updateSingleAabb(&body);
    }
    if (b.partsMoved) {
        b.partsMoved = false;
        if (b.offset) {
            ColliderState& p = *b.parts[0];
            const btTransform local = PartLocal(b, p);
            if ((local.getOrigin() - p.local.getOrigin()).length2() > 1e-10f ||
                std::abs(std::abs(local.getRotation().dot(p.local.getRotation())) - 1.0f) > 1e-6f) {
                p.local = local;
                const btTransform t = BodyPlace(b);
                body.setWorldTransform(t);
                body.setInterpolationWorldTransform(t);
                world.updateSingleAabb(&body);
            }
        } else if (!b.direct && b.compound) {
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
        const Vec3 f = Access::TakePendingForce(*b.rb);
        if (f != Vec3(0)) body.applyCentralForce(ToBt(f));
    } else {
        Access::TakePendingForce(*b.rb);
    }
}

void PhysicsWorld::Impl::SyncCollider(ColliderState& s) {
    const Collider& c = *s.collider;
    const int layer = c.gameObject().layer();
    const uint64_t stamp = s.transform->changeStamp();
    const bool moved = stamp != s.stamp;
    // What nearly every collider is at nearly every step.
    if (!moved && layer == s.layer && SameRaw(c, s.shapeKind, s.raw)) return;
    const RawShape raw = ReadRaw(c, s.shapeKind);
    // A collider on its body's own object belongs to that body for as long as both are registered.
    const bool onBody = s.body && s.body->transform == s.transform;
    if (raw.trigger != s.raw.trigger || (moved && !onBody && BodyChanged(s))) {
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
        } else if (s.part && !onBody) {
            // A part on the body's own object keeps its place in the body when the body moves.
            s.body->partsMoved = true;
        }
    }
}

void PhysicsWorld::Impl::Sync(bool movedOnly) {
    const uint32_t version = Physics::collisionTableVersion();
    if (version != tableVersion) {
        tableVersion = version;
        for (auto& c : colliders)
            if (c->object) Refilter(*c);
        for (auto& b : bodies) RebuildBody(*b);
    }
    // A query meets shapes where they are, whatever the bodies' settings: those wait for the step.
    if (!movedOnly)
        for (size_t i = 0; i < bodies.size(); ++i) SyncBodySettings(*bodies[i]);
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderState& c = *colliders[i];
        if (!movedOnly || c.transform->changeStamp() != c.stamp) SyncCollider(c);
    }
    for (size_t i = 0; i < bodies.size(); ++i) SyncBodyPlacement(*bodies[i]);
    MarkSynced();
}

/// Bullet sweeps only convex bodies and ours are mostly compounds (a collider off the body's origin),
/// so continuous bodies are swept here: a sphere as thick as the body's thinnest side goes from its
/// centre along this step's motion, and a body that would pass something solid is slowed to stop
/// at it. The velocity is the game's to set again; each step is swept afresh.
void PhysicsWorld::Impl::SweepContinuousBodies(float stepTime) {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.continuous || b.kinematic || !b.body->isInWorld() || !b.body->getCollisionShape()) continue;
        btRigidBody& body = *b.body;
        const btVector3 v = body.getLinearVelocity();
        const btVector3 motion = v * stepTime;
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        // A box of 1 x 2 x 0.4 gives radius 0.2. At speed 5 and step 0.02 the motion is 0.1 and
        // needs no sweep; at speed 50 it is 1 and gets one.
        const float radius = std::min(half.x(), std::min(half.y(), half.z()));
        if (radius <= 0 || motion.length() <= radius) continue;
        struct Sweep final : btCollisionWorld::ClosestConvexResultCallback {
            Sweep(const btVector3& from, const btVector3& to, const btCollisionObject* self)
                : ClosestConvexResultCallback(from, to), me(self) {}
            const btCollisionObject* me;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // The sweep starts inside the body itself, which must not count as a hit, and
                // objects without contact response are passed through.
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
        // The sweep takes over the body's own filter so that it respects the same layers. The
        // handle exists because bodies outside the world were skipped above.
        sweep.m_collisionFilterGroup = body.getBroadphaseHandle()->m_collisionFilterGroup;
        sweep.m_collisionFilterMask = body.getBroadphaseHandle()->m_collisionFilterMask;
        btSphereShape sphere(radius);
        btTransform a, z;
        a.setIdentity();
        z.setIdentity();
        a.setOrigin(from);
        z.setOrigin(to);
        world.convexSweepTest(&sphere, a, z, sweep);
        // A hit at 0.3 of the motion scales the velocity by 0.3, so this step ends about where the
        // sphere touched.
        if (sweep.hasHit() && sweep.m_closestHitFraction < 1) body.setLinearVelocity(v * sweep.m_closestHitFraction);
    }
}

void PhysicsWorld::Impl::MarkSynced() {
    syncedStamp = Transform::latestChangeStamp();
    syncedEdits = Collider::shapeEdits();
    structureChanged = false;
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (b.kinematic) continue;
        // An offset body is never turned by the simulation, so only its place comes back.
        const btTransform& t = b.body->getWorldTransform();
        if (b.offset) {
            b.transform->SetPosition(ToVec((t * b.parts[0]->local.inverse()).getOrigin()));
        } else {
            b.transform->SetPosition(ToVec(t.getOrigin()));
            if (!b.freezeRotation) b.transform->SetRotation(ToQuat(t.getRotation()));
        }
        b.stamp = b.transform->changeStamp();
        if (b.direct && b.parts[0]->transform == b.transform) b.parts[0]->stamp = b.stamp;
    }
}

}  // namespace engine
