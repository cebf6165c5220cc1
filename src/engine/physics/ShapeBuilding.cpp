// Shape building: a collider's Bullet shape from its fields and scale, and where it goes (its own
// object, or a part of its body's shape).
#include "engine/physics/PhysicsInternals.h"

namespace engine {

// The parent search stops at the first Rigidbody it finds. If that one has no state, belongs to
// another world or is dying, the result is null and no body further up is tried; the collider then
// stands alone.
BodyState* PhysicsWorld::Impl::FindBody(const Collider& c) const {
    const Rigidbody* rb = c.GetComponentInParent<Rigidbody>();
    BodyState* b = rb ? Access::State(*rb) : nullptr;
    return b && b->owner == this && !b->dying ? b : nullptr;
}

// Only a "no change" answer is remembered. A changed body keeps returning true until Reattach has
// updated `s.body`, and the next call then stores the stamps.
bool PhysicsWorld::Impl::BodyChanged(ColliderState& s) const {
    // The answer rests on the parents, their components and which bodies are registered.
    const uint64_t structure = SceneObject::structureChanges();
    if (s.bodyFoundAt == structure && s.bodyFoundRegistrations == bodyRegistrations) return false;
    if (FindBody(*s.collider) != s.body) return true;
    s.bodyFoundAt = structure;
    s.bodyFoundRegistrations = bodyRegistrations;
    return false;
}

// Carries position and rotation only; the scale is already baked into the shape by MakeShape.
btTransform PhysicsWorld::Impl::ColliderWorld(const ColliderState& s) const {
    return ToBt(s.transform->TransformPoint(s.raw.center), s.transform->rotation());
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(ColliderState& s) {
    const Vec3 sc = s.scale;
    switch (s.shapeKind) {
        case ColliderShape::Box: {
            // Bullet takes half extents: size 2 at scale 3 gives 3.
            const Vec3 h = glm::max(glm::abs(s.raw.size) * sc * 0.5f, Vec3(kMinSize));
            return std::make_unique<btBoxShape>(ToBt(h));
        }
        case ColliderShape::Sphere: {
            // A sphere cannot stretch, so radius 0.5 under scale (1, 2, 3) becomes 1.5.
            const float r = std::max(std::abs(s.raw.radius) * std::max({sc.x, sc.y, sc.z}), kMinSize);
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Capsule: {
            const int axis = std::clamp(s.raw.direction, 0, 2);
            const float along = sc[axis];
            // The two axes other than the capsule's own; for axis 1 these are 2 and 0.
            const float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
            const float r = std::max(std::abs(s.raw.radius) * across, kMinSize);
            // Bullet's capsule height leaves out the caps, while `height` includes them. Height 2
            // with radius 0.5 leaves a cylinder of 1; height 0.8 would leave -0.2, so it becomes 0
            // and the capsule is a ball.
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
            // An incomplete triangle at the end is dropped: 7 indices give two triangles.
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
            // The Bullet shape keeps a bare pointer to the triangle data, so the collider's state
            // must own it for as long as the shape lives.
            s.mesh = std::move(mesh);
            return shape;
        }
    }
    return std::make_unique<btEmptyShape>();
}

void PhysicsWorld::Impl::AddStandalone(ColliderState& s) {
    world.addCollisionObject(s.object.get(), GroupBit(s.layer), MaskOf(s.layer));
}

void PhysicsWorld::Impl::BuildStandalone(ColliderState& s) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s.shape.get());
    // Convert to Entry* before it becomes void*, so that reading it back as an Entry gives the
    // right address.
    obj->setUserPointer(static_cast<Entry*>(&s));
    int flags = s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    // A static object sleeps so two of them are never tested against each other; one that moves with
    // a body stays awake, or Bullet would skip its pairs with static objects.
    obj->forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Must come before AddStandalone: Bullet computes the broadphase bounds from the transform
    // when the object is added.
    obj->setWorldTransform(ColliderWorld(s));
    s.object = std::move(obj);
    AddStandalone(s);
}

// Expects a detached collider. Solid primitives become parts of the body's shape. Triggers and
// meshes keep their own object even under a body, since the no-response flag applies to a whole
// object and Bullet's triangle mesh shape is not meant for dynamic bodies.
void PhysicsWorld::Impl::Attach(ColliderState& s, BodyState* body) {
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

// Undoes Attach and does nothing harmful when there is no object or body. The world and the body
// must let go of the shape before it is freed.
void PhysicsWorld::Impl::Detach(ColliderState& s) {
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

// `force` is for changes that leave the body the same, such as the trigger flag, which Attach
// reads anew.
void PhysicsWorld::Impl::Reattach(ColliderState& s, bool force) {
    BodyState* b = FindBody(*s.collider);
    if (!force && b == s.body) return;
    Detach(s);
    Attach(s, b);
}

/// Rebuilds one collider's shape in place after its size or scale changed.
void PhysicsWorld::Impl::RebuildShape(ColliderState& s) {
    // The old shape and its triangles stay alive until the function returns, because the body or
    // object still points at them while the new shape is made.
    std::unique_ptr<btCollisionShape> old = std::move(s.shape);
    std::unique_ptr<btTriangleMesh> oldMesh = std::move(s.mesh);
    s.shape = MakeShape(s);
    if (s.part) {
        RebuildBody(*s.body);
    } else if (s.object) {
        // Taking the object out and adding it again drops the pairs cached for the old shape and
        // computes new bounds.
        world.removeCollisionObject(s.object.get());
        s.object->setCollisionShape(s.shape.get());
        s.object->setWorldTransform(ColliderWorld(s));
        AddStandalone(s);
    }
}

// Bullet stores group and mask when an object is added, so a new layer needs a fresh add. A part
// has no object of its own, so its whole body is rebuilt.
void PhysicsWorld::Impl::Refilter(ColliderState& s) {
    if (s.part) {
        RebuildBody(*s.body);
    } else if (s.object) {
        world.removeCollisionObject(s.object.get());
        AddStandalone(s);
    }
}

}  // namespace engine
