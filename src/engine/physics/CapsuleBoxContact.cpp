// Solid contacts of a capsule and a box: enemies against walls, the ground and the character's box.
// Their distance is a question of a segment and a box, which Bullet's general convex solver answers
// with many rounds of support points and, once they overlap, a penetration search.
#include "engine/physics/PhysicsInternals.h"

#include <new>

#include "engine/physics/ShapeTests.h"

namespace engine {
namespace physics_detail {

namespace {

/// Where the capsule (core segment a-b in the box's space) must leave a core box it has run into:
/// out through the face that needs the least push. `normal` points out of the box, `push` is how far.
void LeastPushOut(const btVector3& a, const btVector3& b, const btVector3& h, btVector3& normal, btScalar& push,
                  btVector3& deepest) {
    push = BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) {
        for (const btScalar side : {btScalar(1), btScalar(-1)}) {
            // The end lying deepest on this side must come out to the face.
            const btScalar ea = a[i] * side, eb = b[i] * side;
            const btScalar need = h[i] - std::min(ea, eb);
            if (need < push) {
                push = need;
                normal.setZero();
                normal[i] = side;
                deepest = ea <= eb ? a : b;
            }
        }
    }
}

class CapsuleBoxContact final : public OwnContactAlgorithm {
public:
    using OwnContactAlgorithm::OwnContactAlgorithm;

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        UseManifold(a, b, out);
        const bool boxFirst = a->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* boxSide = boxFirst ? a : b;
        const btCollisionObjectWrapper* capsuleSide = boxFirst ? b : a;
        RoundedShape box, capsule;
        ReadRounded(boxSide->getCollisionShape(), boxSide->getWorldTransform(), box);
        ReadRounded(capsuleSide->getCollisionShape(), capsuleSide->getWorldTransform(), capsule);
        const btTransform& place = box.place;
        const btVector3 p = place.invXform(capsule.a), q = place.invXform(capsule.b);

        // Nearest points of the segment and the core box in the box's space, and the way out of the box.
        btVector3 onSegment, onBox, way;
        btScalar gap;
        if (!SegmentMeetsBox(p, q, box.half)) {
            NearestOfSegmentAndBox(p, q, box.half, onSegment, onBox);
            const btVector3 apart = onSegment - onBox;
            const btScalar d = apart.length();
            way = d > SIMD_EPSILON ? apart / d : btVector3(0, 1, 0);
            gap = d - capsule.margin - box.margin;
        } else {
            // The core segment runs into the box: it leaves through the nearest face.
            btScalar push;
            LeastPushOut(p, q, box.half, way, push, onSegment);
            onBox = onSegment;
            for (int i = 0; i < 3; ++i)
                if (way[i] != 0) onBox[i] = way[i] * box.half[i];
            gap = -push - capsule.margin - box.margin;
        }
        const btScalar threshold = manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
        if (gap < threshold) {
            const btVector3 normal = place.getBasis() * way;  // out of the box, toward the capsule
            if (boxFirst) {
                // B is the capsule: its normal points at the box, from the capsule's surface.
                out->addContactPoint(-normal, place * onSegment - normal * capsule.margin, gap);
            } else {
                out->addContactPoint(normal, place * onBox + normal * box.margin, gap);
            }
        }
        if (own_) out->refreshContactPoints();
    }
};

struct CapsuleBoxCreate final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override {
        return new (ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxContact))) CapsuleBoxContact(ci);
    }
};

}  // namespace

std::unique_ptr<btCollisionAlgorithmCreateFunc> NewCapsuleBoxContacts() { return std::make_unique<CapsuleBoxCreate>(); }

}  // namespace physics_detail
}  // namespace engine
