#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/LayerMask.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

/// The first thing a ray met. The pointers are valid until something is destroyed: read them at once.
struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

/// Queries and settings of the running loop's physics world. Queries see triggers too, and see every
/// collider where its transform is now (moved transforms are brought into the simulation first). A
/// plain field write on a collider that was already in the simulation reaches queries with the next
/// transform change or physics step; SetRadius and SyncTransforms reach them at once.
class Physics {
public:
    /// Fills `out` with every enabled collider on the mask's layers whose shape overlaps the sphere
    /// (a touching bounding box is not enough). Each collider appears once. Returns the count.
    static int OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                             uint32_t mask = LayerMask::kAll);
    /// The nearest collider on the mask's layers along the ray within maxDistance.
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                        uint32_t mask = LayerMask::kAll);
    static bool Raycast(const Vec3& origin, const Vec3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        uint32_t mask = LayerMask::kAll);
    /// Many rays from one origin, none longer than maxDistance, on one mask (a sight cone): what they
    /// can meet is gathered once. FanRaycast then answers exactly as Raycast would with the same
    /// origin, distance and mask, as long as nothing moves or changes in between.
    static void BeginRayFan(const Vec3& origin, float maxDistance, uint32_t mask = LayerMask::kAll);
    static bool FanRaycast(const Vec3& direction, RaycastHit& hit);
    /// Whether what the last BeginRayFan gathered (which colliders, their shapes and places) is exactly
    /// what `state` recorded; `state` then records it. Equal fans from one origin give equal answers.
    static bool RayFanMatches(std::vector<uint32_t>& state);
    /// Brings the simulation up to date exactly as a query here would, without querying: for code that
    /// skips a query but must leave the simulation as it would have been.
    static void SyncAsQuery();

    /// Whether objects of the two layers pass through each other (all pairs collide by default).
    /// Queries ignore this table; they use their own mask.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    /// The layers that objects of `layer` collide with.
    static uint32_t CollisionMask(int layer);
    /// Bumped by every change of the table, so worlds know to re-filter their objects.
    static uint32_t collisionTableVersion();

    static Vec3 gravity();
    static void SetGravity(const Vec3& g);
    /// Brings moved transforms and changed collider settings into the simulation now.
    static void SyncTransforms();
};

}  // namespace engine
