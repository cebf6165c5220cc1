/*
 * Reduces colliders to world-space solids and tests them against axis-aligned boxes. FromCollider
 * bakes the object's matrix into the shape, so Bounds and Overlaps need no transform afterwards.
 * Bounds serves as the cheap rejection, and Overlaps picks the exact test by kind: separating axes
 * for solids and mesh triangles, distance to the core segment for spheres and capsules. Shapes
 * that merely touch the box count as overlapping.
 */
#include "engine/nav/ObstacleShape.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

const Vec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

float MaxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

float PointBoxDistanceSq(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    float d = 0;
    for (int i = 0; i < 3; ++i) {
        // The gap along one axis, zero between the faces. For the box 0..1 and the point (2, 0.5,
        // -1) the gaps are 1, 0 and 1, so the squared distance is 2.
        const float e = std::max({lo[i] - p[i], 0.0f, p[i] - hi[i]});
        d += e * e;
    }
    return d;
}

// Projection of the box [lo, hi] on `axis` as centre and radius.
void ProjectBox(const Vec3& lo, const Vec3& hi, const Vec3& axis, float& centre, float& radius) {
    const Vec3 c = (lo + hi) * 0.5f;
    const Vec3 e = (hi - lo) * 0.5f;
    centre = glm::dot(c, axis);
    // Absolute values pick the corner farthest along the axis. The axis need not be unit length:
    // everything compared on it is stretched by the same factor.
    radius = e.x * std::abs(axis.x) + e.y * std::abs(axis.y) + e.z * std::abs(axis.z);
}

// The solid's shadow on the axis reaches as far as its three half-edges add up to. Shadows are
// apart when their centres are farther apart than both radii together: centres 3 apart with radii
// 1.5 and 1 are separated, at 2.5 they touch and are not.
bool SolidSeparatedOn(const ObstacleShape& s, const Vec3& lo, const Vec3& hi, const Vec3& axis) {
    if (glm::dot(axis, axis) < 1e-12f) return false;  // degenerate axis separates nothing
    float bc, br;
    ProjectBox(lo, hi, axis, bc, br);
    const float sr = std::abs(glm::dot(s.halfEdges[0], axis)) + std::abs(glm::dot(s.halfEdges[1], axis)) +
                     std::abs(glm::dot(s.halfEdges[2], axis));
    return std::abs(glm::dot(s.centre, axis) - bc) > sr + br;
}

bool SolidOverlapsBox(const ObstacleShape& s, const Vec3& lo, const Vec3& hi) {
    // Separating axes of two parallelepipeds: the face normals of each and the cross products of edges.
    for (const Vec3& axis : kAxes)
        if (SolidSeparatedOn(s, lo, hi, axis)) return false;
    for (int i = 0; i < 3; ++i) {
        // Non-uniform scale under a rotated parent can shear the solid, so its edges need not be
        // perpendicular to its faces; the normals come from cross products instead.
        const Vec3 n = glm::cross(s.halfEdges[(i + 1) % 3], s.halfEdges[(i + 2) % 3]);
        if (SolidSeparatedOn(s, lo, hi, n)) return false;
    }
    for (const Vec3& e : s.halfEdges)
        for (const Vec3& axis : kAxes)
            if (SolidSeparatedOn(s, lo, hi, glm::cross(e, axis))) return false;
    return true;
}

// A triangle has no centre of symmetry, so its shadow is the span of its three projected corners
// rather than a centre and radius. Near-zero axes, such as the cross product of parallel edges,
// are skipped because they would prove nothing.
bool TriangleSeparatedOn(const Vec3* t, const Vec3& lo, const Vec3& hi, const Vec3& axis) {
    if (glm::dot(axis, axis) < 1e-12f) return false;
    float bc, br;
    ProjectBox(lo, hi, axis, bc, br);
    const float p0 = glm::dot(t[0], axis), p1 = glm::dot(t[1], axis), p2 = glm::dot(t[2], axis);
    return std::min({p0, p1, p2}) > bc + br || std::max({p0, p1, p2}) < bc - br;
}

bool TriangleOverlapsBox(const Vec3* t, const Vec3& lo, const Vec3& hi) {
    for (const Vec3& axis : kAxes)
        if (TriangleSeparatedOn(t, lo, hi, axis)) return false;
    const Vec3 edges[3] = {t[1] - t[0], t[2] - t[1], t[0] - t[2]};
    // The triangle's plane, from two of its edges; with the three box axes and nine edge pairs
    // this makes 13 axes in all.
    if (TriangleSeparatedOn(t, lo, hi, glm::cross(edges[0], edges[1]))) return false;
    for (const Vec3& e : edges)
        for (const Vec3& axis : kAxes)
            if (TriangleSeparatedOn(t, lo, hi, glm::cross(e, axis))) return false;
    return true;
}

bool SegmentWithinOfBox(const Vec3& a, const Vec3& b, float r, const Vec3& lo, const Vec3& hi) {
    const float r2 = r * r;
    const Vec3 d = b - a;
    // A sphere, whose ends coincide, is settled here without the search.
    if (glm::dot(d, d) < 1e-12f) return PointBoxDistanceSq(a, lo, hi) <= r2;
    // The distance to a convex set is convex along a line: narrow down its minimum.
    float t0 = 0, t1 = 1;
    // Each round keeps two thirds of the interval, so 40 rounds shrink it to about 1e-7 of the
    // segment. If both probes are equal, convexity puts a minimum between them, so either outer
    // third may go.
    for (int i = 0; i < 40; ++i) {
        const float m0 = t0 + (t1 - t0) / 3.0f;
        const float m1 = t1 - (t1 - t0) / 3.0f;
        if (PointBoxDistanceSq(a + d * m0, lo, hi) <= PointBoxDistanceSq(a + d * m1, lo, hi))
            t1 = m1;
        else
            t0 = m0;
    }
    return PointBoxDistanceSq(a + d * ((t0 + t1) * 0.5f), lo, hi) <= r2;
}

}  // namespace

ObstacleShape ObstacleShape::Box(const Vec3& centre, const Vec3& halfX, const Vec3& halfY, const Vec3& halfZ) {
    ObstacleShape s;
    s.kind = Kind::Solid;
    s.centre = centre;
    s.halfEdges[0] = halfX;
    s.halfEdges[1] = halfY;
    s.halfEdges[2] = halfZ;
    return s;
}

ObstacleShape ObstacleShape::Sphere(const Vec3& centre, float radius) {
    ObstacleShape s;
    s.kind = Kind::Sphere;
    // Both ends sit at the centre, which lets Bounds and Overlaps treat the sphere as a capsule of
    // zero length.
    s.a = s.b = s.centre = centre;
    s.radius = radius;
    return s;
}

ObstacleShape ObstacleShape::Capsule(const Vec3& a, const Vec3& b, float radius) {
    ObstacleShape s;
    s.kind = Kind::Capsule;
    s.a = a;
    s.b = b;
    s.centre = (a + b) * 0.5f;
    s.radius = radius;
    return s;
}

ObstacleShape ObstacleShape::FromCollider(const Collider& collider) {
    const Transform& t = collider.transform();
    const Mat4& m = t.localToWorldMatrix();
    const Vec3 centre = Vec3(m * Vec4(collider.center, 1.0f));
    // The matrix columns are the local axes in world space, scale included, so their lengths give
    // the scale without its sign.
    const Vec3 columns[3] = {Vec3(m[0]), Vec3(m[1]), Vec3(m[2])};
    const Vec3 scale{glm::length(columns[0]), glm::length(columns[1]), glm::length(columns[2])};
    switch (collider.shape()) {
        case ColliderShape::Box: {
            const auto& box = static_cast<const BoxCollider&>(collider);
            return Box(centre, columns[0] * (box.size.x * 0.5f), columns[1] * (box.size.y * 0.5f),
                       columns[2] * (box.size.z * 0.5f));
        }
        case ColliderShape::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(collider);
            // The shape stays a sphere under uneven scale by taking the largest: radius 0.5 at
            // scale (1, 3, 2) becomes 1.5.
            return Sphere(centre, sphere.radius * MaxAbs(scale));
        }
        case ColliderShape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            const int axis = std::clamp(capsule.direction, 0, 2);
            const float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            const float r = capsule.radius * radial;
            // The height includes both caps, so the core is what remains: height 2, radius 0.5 and
            // unit scale give half = 0.5. A capsule shorter than its caps shrinks to a sphere.
            const float half = std::max(0.0f, capsule.height * scale[axis] * 0.5f - r);
            // An axis scaled to nothing cannot be normalised, so the plain local axis stands in
            // for it.
            const Vec3 dir = scale[axis] > 1e-9f ? columns[axis] / scale[axis] : kAxes[axis];
            return Capsule(centre - dir * half, centre + dir * half, r);
        }
        case ColliderShape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(collider);
            ObstacleShape s;
            s.kind = Kind::Mesh;
            const int n = static_cast<int>(mesh.vertices.size());
            for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
                const int i0 = mesh.triangles[i], i1 = mesh.triangles[i + 1], i2 = mesh.triangles[i + 2];
                // A triangle with an index outside the vertex list is left out; the rest of the
                // mesh still counts.
                if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
                for (int k : {i0, i1, i2}) s.triangles.push_back(Vec3(m * Vec4(mesh.vertices[k], 1.0f)));
            }
            // Bounds reads the first triangle corner, so a mesh without triangles must not keep
            // the Mesh kind.
            if (s.triangles.empty()) s.kind = Kind::None;
            return s;
        }
    }
    return {};
}

bool ObstacleShape::Bounds(Vec3& lo, Vec3& hi) const {
    switch (kind) {
        case Kind::None: return false;
        case Kind::Solid: {
            // Summing absolute components gives the farthest reach on each axis: half-edges (1, 0,
            // 1), (0, 1, 0) and (-1, 0, 1) reach (2, 1, 2).
            const Vec3 e = glm::abs(halfEdges[0]) + glm::abs(halfEdges[1]) + glm::abs(halfEdges[2]);
            lo = centre - e;
            hi = centre + e;
            return true;
        }
        case Kind::Sphere:
        case Kind::Capsule:
            lo = glm::min(a, b) - Vec3(radius);
            hi = glm::max(a, b) + Vec3(radius);
            return true;
        case Kind::Mesh:
            lo = hi = triangles.front();
            for (const Vec3& v : triangles) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            return true;
    }
    return false;
}

bool ObstacleShape::Overlaps(const Vec3& lo, const Vec3& hi) const {
    switch (kind) {
        case Kind::None: return false;
        case Kind::Solid: return SolidOverlapsBox(*this, lo, hi);
        case Kind::Sphere:
        case Kind::Capsule: return SegmentWithinOfBox(a, b, radius, lo, hi);
        case Kind::Mesh:
            // Corners are stored in threes, so each step passes a pointer to one whole triangle;
            // the first hit ends the loop.
            for (size_t i = 0; i + 2 < triangles.size(); i += 3)
                if (TriangleOverlapsBox(&triangles[i], lo, hi)) return true;
            return false;
    }
    return false;
}

}  // namespace engine
