#pragma once
// Exact distance tests between the primitive shapes, for the questions that need only "do they touch":
// trigger contacts and sphere overlaps. Bullet answers them with its general convex solver (and, once
// the shapes overlap, a penetration search), which costs far more than the geometry does.
// Only the physics module's .cpp files include it (it brings Bullet).
#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace engine {
namespace physics_detail {

/// A sphere, capsule or box as Bullet sees it: a core (point, segment or box) grown by a margin.
struct RoundedShape {
    enum Kind { Point, Segment, Box } kind = Point;
    btTransform place = btTransform::getIdentity();
    btVector3 a{0, 0, 0}, b{0, 0, 0};  ///< point, or segment ends, in world space
    btVector3 half{0, 0, 0};           ///< core box half extents, in the box's own space
    btScalar margin = 0;
};

inline bool ReadRounded(const btCollisionShape* shape, const btTransform& place, RoundedShape& out) {
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out.kind = RoundedShape::Point;
            out.a = place.getOrigin();
            out.margin = static_cast<const btSphereShape*>(shape)->getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            btVector3 axis(0, 0, 0);
            axis[c->getUpAxis()] = c->getHalfHeight();
            out.kind = RoundedShape::Segment;
            out.a = place * -axis;
            out.b = place * axis;
            out.margin = c->getRadius();
            return true;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            out.kind = RoundedShape::Box;
            out.place = place;
            out.half = box->getHalfExtentsWithoutMargin();
            out.margin = box->getMargin();
            return true;
        }
        default: return false;
    }
}

/// The point of the box [-h, h] nearest to p.
inline btVector3 NearestOnBox(const btVector3& p, const btVector3& h) {
    return btVector3(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
}

inline btVector3 NearestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    if (len2 <= 0) return a;
    return a + ab * btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1));
}

/// Nearest points of two segments (pa on the first, pb on the second).
inline void NearestOfSegments(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2,
                              btVector3& pa, btVector3& pb) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) {
    } else if (a <= SIMD_EPSILON) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    pa = p1 + d1 * s;
    pb = p2 + d2 * t;
}

/// Nearest points of a segment (in the box's space) and the box [-h, h]. The distance along the segment
/// is convex, so a golden-section search finds its least value.
inline void NearestOfSegmentAndBox(const btVector3& a, const btVector3& b, const btVector3& h, btVector3& onSegment,
                                   btVector3& onBox) {
    const btVector3 d = b - a;
    auto dist2 = [&](btScalar t) {
        const btVector3 p = a + d * t;
        return (p - NearestOnBox(p, h)).length2();
    };
    const btScalar g = btScalar(0.6180339887);
    btScalar lo = 0, hi = 1;
    btScalar x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    btScalar f1 = dist2(x1), f2 = dist2(x2);
    for (int i = 0; i < 40 && hi - lo > btScalar(1e-6); ++i) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = dist2(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = dist2(x2);
        }
    }
    btScalar t = (lo + hi) * btScalar(0.5);
    // The ends are candidates too: the search only narrows inside them.
    btScalar best = dist2(t);
    for (const btScalar end : {btScalar(0), btScalar(1)})
        if (const btScalar v = dist2(end); v < best) {
            best = v;
            t = end;
        }
    onSegment = a + d * t;
    onBox = NearestOnBox(onSegment, h);
}

/// Whether the segment from a to b meets the box [-h, h] (slabs, clipped to the segment).
inline bool SegmentMeetsBox(const btVector3& a, const btVector3& b, const btVector3& h) {
    const btVector3 d = b - a;
    btScalar enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (btFabs(a[i]) > h[i]) return false;
            continue;
        }
        btScalar t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

/// Touching or not for a capsule and a box, when the answer is plain: the core segment misses even
/// the box grown by both margins (apart), or runs through the core box (touching). Unknown near the
/// rounded edges, where only the distance tells.
enum class Verdict { Apart, Touching, Unknown };
inline Verdict SegmentBoxVerdict(const RoundedShape& segment, const RoundedShape& box) {
    const btVector3 a = box.place.invXform(segment.a), b = box.place.invXform(segment.b);
    const btScalar reach = segment.margin + box.margin;
    if (!SegmentMeetsBox(a, b, box.half + btVector3(reach, reach, reach))) return Verdict::Apart;
    return SegmentMeetsBox(a, b, box.half) ? Verdict::Touching : Verdict::Unknown;
}

/// Distance between the two shapes' surfaces (below zero when they overlap), with a nearest point on
/// each core; false for a pair it has no test for (two boxes).
inline bool SurfaceGap(const RoundedShape& x, const RoundedShape& y, btScalar& gap, btVector3& onX, btVector3& onY) {
    if (x.kind == RoundedShape::Box && y.kind == RoundedShape::Box) return false;
    if (y.kind == RoundedShape::Box || (y.kind == RoundedShape::Segment && x.kind == RoundedShape::Point)) {
        if (!SurfaceGap(y, x, gap, onY, onX)) return false;
        return true;
    }
    // Now x is the box or the segment, or both are points.
    if (x.kind == RoundedShape::Box) {
        const btTransform& t = x.place;
        if (y.kind == RoundedShape::Point) {
            const btVector3 p = t.invXform(y.a);
            onX = t * NearestOnBox(p, x.half);
            onY = y.a;
        } else {
            btVector3 s, q;
            NearestOfSegmentAndBox(t.invXform(y.a), t.invXform(y.b), x.half, s, q);
            onX = t * q;
            onY = t * s;
        }
    } else if (x.kind == RoundedShape::Segment) {
        if (y.kind == RoundedShape::Point) {
            onX = NearestOnSegment(y.a, x.a, x.b);
            onY = y.a;
        } else {
            NearestOfSegments(x.a, x.b, y.a, y.b, onX, onY);
        }
    } else {
        onX = x.a;
        onY = y.a;
    }
    gap = (onX - onY).length() - (x.margin + y.margin);
    return true;
}

/// How deep two boxes (half extents `ha`, `hb`, placed at `ta`, `tb`) overlap along the axis where they
/// overlap least, by separating axes; below zero when some axis separates them.
inline btScalar BoxOverlap(const btTransform& ta, const btVector3& ha, const btTransform& tb, const btVector3& hb) {
    btVector3 axA[3], axB[3];
    for (int i = 0; i < 3; ++i) {
        axA[i] = ta.getBasis().getColumn(i);
        axB[i] = tb.getBasis().getColumn(i);
    }
    // B's axes and the way between the centres, in A's frame.
    btScalar r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = axA[i].dot(axB[j]);
            absR[i][j] = btFabs(r[i][j]) + btScalar(1e-6);
        }
    const btVector3 between = tb.getOrigin() - ta.getOrigin();
    const btScalar t[3] = {axA[0].dot(between), axA[1].dot(between), axA[2].dot(between)};
    btScalar least = BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) {
        const btScalar reach = ha[i] + hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        least = std::min(least, reach - btFabs(t[i]));
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar reach = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j] + hb[j];
        least = std::min(least, reach - btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]));
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const btScalar len = btSqrt(std::max(btScalar(0), 1 - r[i][j] * r[i][j]));
            if (len < btScalar(1e-5)) continue;  // edges in parallel: the face axes decide
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar reach = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j] + hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            least = std::min(least, (reach - btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j])) / len);
        }
    }
    return least;
}

}  // namespace physics_detail
}  // namespace engine
