/*
 * Forwards queries, gravity and transform syncs to the PhysicsWorld of the current main loop,
 * looked up anew on each call. The layer collision table is separate: one static shared by every
 * loop, so ignored pairs outlast a world. Ray fans keep state in the world, so BeginRayFan must
 * come before FanRaycast and RayFanMatches.
 */
#include "engine/physics/Physics.h"

#include <array>

#include "engine/core/MainLoop.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
struct CollisionTable {
    // Bit b of masks[a] is set while layers a and b collide; IgnoreLayerCollision keeps both
    // directions equal.
    std::array<uint32_t, 32> masks;
    // Starts above the 0 of a new world's tableVersion, so the two differ at first.
    uint32_t version = 1;
    CollisionTable() { masks.fill(0xFFFFFFFFu); }
};
CollisionTable& Table() {
    static CollisionTable t;
    return t;
}
PhysicsWorld& World() { return MainLoop::Current().GetSystem<PhysicsWorld>(); }
bool ValidLayer(int l) { return l >= 0 && l < 32; }
}  // namespace

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

int Physics::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t mask) {
    return World().OverlapSphere(center, radius, out, mask);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, uint32_t mask) {
    return World().Raycast(origin, direction, maxDistance, hit, mask);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t mask) {
    RaycastHit hit;
    return World().Raycast(origin, direction, maxDistance, hit, mask);
}

void Physics::BeginRayFan(const Vec3& origin, float maxDistance, uint32_t mask) {
    World().BeginRayFan(origin, maxDistance, mask);
}

bool Physics::FanRaycast(const Vec3& direction, RaycastHit& hit) { return World().FanRaycast(direction, hit); }

bool Physics::RayFanMatches(std::vector<uint32_t>& state) { return World().RayFanMatches(state); }

void Physics::SyncAsQuery() { World().SyncAsQuery(); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    auto& t = Table();
    const uint32_t bitA = 1u << static_cast<unsigned>(a), bitB = 1u << static_cast<unsigned>(b);
    auto& ma = t.masks[static_cast<size_t>(a)];
    auto& mb = t.masks[static_cast<size_t>(b)];
    // Ignoring 8 and 9 clears bit 9 (0x200) in masks[8] and bit 8 (0x100) in masks[9]. When a
    // equals b, both references name one mask and the second write changes nothing.
    if (ignore) {
        ma &= ~bitB;
        mb &= ~bitA;
    } else {
        ma |= bitB;
        mb |= bitA;
    }
    // Counts calls with valid layers, even those that leave the masks as they were.
    ++t.version;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return !((Table().masks[static_cast<size_t>(a)] >> static_cast<unsigned>(b)) & 1u);
}

uint32_t Physics::CollisionMask(int layer) {
    // An out-of-range layer collides with everything, matching the false from
    // GetIgnoreLayerCollision.
    return ValidLayer(layer) ? Table().masks[static_cast<size_t>(layer)] : 0xFFFFFFFFu;
}

uint32_t Physics::collisionTableVersion() { return Table().version; }

Vec3 Physics::gravity() { return World().gravity(); }
void Physics::SetGravity(const Vec3& g) { World().SetGravity(g); }
void Physics::SyncTransforms() { World().SyncTransforms(); }

}  // namespace engine
