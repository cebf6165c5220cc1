/*
 * Holds vertex, normal and index arrays with an id and a version, and builds the basic shapes.
 * Every change to the arrays goes through Touch, which raises the version and marks the bounds for
 * recomputing on the next request. Shapes are made of flat facets: Lathe, or a shape's own loop,
 * passes corners to FacetBuilder, which fixes the winding and hands the arrays to a new mesh.
 * Primitives::Shared adds a cache by name on top, so its callers get the same mesh object and an
 * edit by one reaches them all.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {

namespace {
// Atomic, so meshes made on different threads still get different ids. Counting starts at 1.
std::atomic<uint64_t> g_nextMeshId{1};
constexpr float kPi = 3.14159265358979f;
}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}

void Mesh::Touch() {
    ++version_;
    boundsDirty_ = true;
}

// Normals and triangles stay as they were, so after a change in vertex count they must be set
// again before IsValid can be relied on.
void Mesh::SetVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    Touch();
}

void Mesh::SetNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    Touch();
}

void Mesh::SetTriangles(std::vector<uint32_t> t) {
    triangles_ = std::move(t);
    Touch();
}

void Mesh::SetTriangles(const std::vector<int>& t) {
    triangles_.resize(t.size());
    // A negative index becomes the largest value rather than being dropped, which keeps the
    // triples aligned. IsValid then rejects the mesh and RecalculateNormals skips that triangle.
    for (size_t i = 0; i < t.size(); ++i) triangles_[i] = t[i] < 0 ? UINT32_MAX : static_cast<uint32_t>(t[i]);
    Touch();
}

// The caller gets the previous array back and can refill it, which saves an allocation when a mesh
// changes often. The normals are not touched.
void Mesh::SwapVertices(std::vector<Vec3>& v) {
    vertices_.swap(v);
    Touch();
}

void Mesh::SwapTriangles(std::vector<uint32_t>& t) {
    triangles_.swap(t);
    Touch();
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    triangles_.clear();
    Touch();
}

// Sums the face normals at each vertex and normalizes, so triangles that share a vertex are shaded
// smoothly across it. Facets with their own vertices stay flat.
void Mesh::RecalculateNormals() {
    normals_.assign(vertices_.size(), Vec3(0));
    const size_t n = vertices_.size();
    // An incomplete triple at the end is ignored: with 7 indices only the first 6 are used.
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        if (a >= n || b >= n || c >= n) continue;
        // The cross product's length is twice the area, which weights big faces more.
        Vec3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += face;
        normals_[b] += face;
        normals_[c] += face;
    }
    for (Vec3& v : normals_) {
        float len = glm::length(v);
        // A vertex with no usable face, or whose faces cancel out, points up instead of dividing
        // by zero.
        v = len > 1e-12f ? v / len : Vec3(0, 1, 0);
    }
    Touch();
}

const Bounds& Mesh::bounds() const {
    // Computed on demand, so several edits in a row cost one pass. The first call after an edit
    // writes the stored bounds although the method is const.
    if (boundsDirty_) {
        boundsDirty_ = false;
        if (vertices_.empty()) {
            bounds_ = Bounds{};
        } else {
            bounds_.min = bounds_.max = vertices_[0];
            for (const Vec3& v : vertices_) {
                bounds_.min = glm::min(bounds_.min, v);
                bounds_.max = glm::max(bounds_.max, v);
            }
        }
    }
    return bounds_;
}

// Normals may be missing altogether, but if present there must be one per vertex. An empty mesh is
// valid.
bool Mesh::IsValid() const {
    if (triangles_.size() % 3 != 0) return false;
    if (!normals_.empty() && normals_.size() != vertices_.size()) return false;
    for (uint32_t i : triangles_)
        if (i >= vertices_.size()) return false;
    return true;
}

// ---- primitives ------------------------------------------------------------------------------

namespace {

/// Collects faceted triangles, ordering each one so that it faces `outward`.
struct FacetBuilder {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<uint32_t> triangles;

    // Each triangle gets three vertices of its own, which gives hard edges. The corners are
    // ordered so that the cross product of the edges points outward, the same rule
    // RecalculateNormals uses.
    void Triangle(Vec3 a, Vec3 b, Vec3 c, const Vec3& outward) {
        Vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        if (len < 1e-9f) return;  // degenerate (a pole)
        // Swapping two corners reverses the winding, so the normal must be negated with it.
        // Callers can thus pass corners in either direction.
        if (glm::dot(n, outward) < 0) {
            std::swap(b, c);
            n = -n;
        }
        n /= len;
        uint32_t base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c});
        normals.insert(normals.end(), {n, n, n});
        triangles.insert(triangles.end(), {base, base + 1, base + 2});
    }
    /// A planar quad a-b-c-d (in order around its edge) as two triangles with one normal.
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward) {
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        // The arrays are moved out, so a builder serves for one mesh.
        m->SetVertices(std::move(vertices));
        m->SetNormals(std::move(normals));
        m->SetTriangles(std::move(triangles));
        return m;
    }
};

/// Revolves a profile of (radius, height) points, bottom to top, about the y axis. The shapes are convex
/// and centred on the origin, so each facet faces away from the origin.
std::shared_ptr<Mesh> Lathe(const std::vector<Vec2>& profile, int segments, const char* name) {
    // Fewer than three segments would enclose no volume.
    segments = std::max(3, segments);
    FacetBuilder f;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vec2 p0 = profile[i], p1 = profile[i + 1];
        for (int s = 0; s < segments; ++s) {
            float a0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float a1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
            // The first digit picks the profile point, the second the angle: v01 is the lower
            // point at the far side of the segment.
            Vec3 v00(p0.x * std::sin(a0), p0.y, p0.x * std::cos(a0));
            Vec3 v01(p0.x * std::sin(a1), p0.y, p0.x * std::cos(a1));
            Vec3 v11(p1.x * std::sin(a1), p1.y, p1.x * std::cos(a1));
            Vec3 v10(p1.x * std::sin(a0), p1.y, p1.x * std::cos(a0));
            // The middle of the facet, seen from the origin, serves as the outward direction. A
            // profile that is not convex around the origin could get facets turned inward.
            Vec3 outward = (v00 + v01 + v11 + v10) * 0.25f;
            if (p0.x == p1.x && p0.y == p1.y) continue;
            // Both points on the axis span no surface. The tolerance is needed because the cosine
            // of a rounded pi/2 is not exactly zero at the ends of an arc.
            if (p0.x < 1e-6f && p1.x < 1e-6f) continue;
            if (p0.x < 1e-6f) {
                // At a pole two of the four corners coincide, so one triangle is enough.
                f.Triangle(v00, v11, v10, outward);
            } else if (p1.x < 1e-6f) {
                f.Triangle(v00, v01, v10, outward);
            } else {
                f.Quad(v00, v01, v11, v10, outward);
            }
        }
    }
    return f.Finish(name);
}

// Gives steps + 1 points with both ends included; steps must be at least 1. Sphere with 2 rings
// gets (0, -0.5), (0.5, 0) and (0, 0.5), up to rounding.
std::vector<Vec2> Arc(float centerY, float radius, float fromAngle, float toAngle, int steps) {
    std::vector<Vec2> out;
    for (int i = 0; i <= steps; ++i) {
        float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(steps);
        out.emplace_back(radius * std::cos(a), centerY + radius * std::sin(a));
    }
    return out;
}

}  // namespace

std::shared_ptr<Mesh> Primitives::Box() {
    FacetBuilder f;
    const float h = 0.5f;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n = axes[axis] * sign;
            // The other two axes span the face. Its winding need not be worked out per sign, since
            // the builder orders it by n.
            Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            Vec3 c = n * h;
            f.Quad(c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
        }
    }
    return f.Finish("box");
}

std::shared_ptr<Mesh> Primitives::Sphere(int segments, int rings) {
    rings = std::max(2, rings);
    return Lathe(Arc(0, 0.5f, -kPi / 2, kPi / 2, rings), segments, "sphere");
}

std::shared_ptr<Mesh> Primitives::Cylinder(int segments) {
    // Radius 0.5 and height 2. The points on the axis close the two ends with flat caps.
    return Lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, segments, "cylinder");
}

std::shared_ptr<Mesh> Primitives::Cone(int segments) {
    return Lathe({{0, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}}, segments, "cone");
}

std::shared_ptr<Mesh> Primitives::Capsule(int segments, int capRings) {
    capRings = std::max(1, capRings);
    // Two quarter arcs around y = -0.5 and y = 0.5. Joining them leaves a step from (0.5, -0.5) to
    // (0.5, 0.5), which Lathe turns into the straight wall; the total height is 2.
    std::vector<Vec2> profile = Arc(-0.5f, 0.5f, -kPi / 2, 0, capRings);
    std::vector<Vec2> top = Arc(0.5f, 0.5f, 0, kPi / 2, capRings);
    profile.insert(profile.end(), top.begin(), top.end());
    return Lathe(profile, segments, "capsule");
}

std::shared_ptr<Mesh> Primitives::Plane(int cells) {
    cells = std::max(1, cells);
    FacetBuilder f;
    // The plane stays 10 by 10 whatever the cell count: 2 cells give steps of 5 and 8 triangles.
    const float size = 10.0f, step = size / static_cast<float>(cells);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            float x0 = -size / 2 + step * static_cast<float>(i), z0 = -size / 2 + step * static_cast<float>(j);
            f.Quad({x0, 0, z0}, {x0 + step, 0, z0}, {x0 + step, 0, z0 + step}, {x0, 0, z0 + step}, {0, 1, 0});
        }
    }
    return f.Finish("plane");
}

std::shared_ptr<Mesh> Primitives::Quad() {
    FacetBuilder f;
    // Faces -z, toward a camera that looks along +z.
    f.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return f.Finish("quad");
}

// Takes a shape name with an optional detail count, such as "sphere:12". Unknown names and bad
// counts return null and are not cached.
std::shared_ptr<Mesh> Primitives::Shared(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    // Held while the mesh is built too, so two threads asking for the same name cannot build it
    // twice.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;

    std::string shape = name;
    int count = 0;
    size_t colon = name.find(':');
    if (colon != std::string::npos) {
        shape = name.substr(0, colon);
        const std::string digits = name.substr(colon + 1);
        // At most three digits, which also keeps stoi within range.
        if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return nullptr;
        count = std::stoi(digits);
        if (count < 3) return nullptr;
    }
    std::shared_ptr<Mesh> mesh;
    if (shape == "box" || shape == "cube") {
        // Box and quad have no detail level, so "box:4" gives null.
        if (colon == std::string::npos) mesh = Box();
    } else if (shape == "sphere") {
        // Rings follow the segments at two thirds: "sphere:12" gets 8 rings, "sphere:3" gets 2. A
        // count of 0 means no suffix was given.
        mesh = count ? Sphere(count, std::max(2, count * 2 / 3)) : Sphere();
    } else if (shape == "cylinder") {
        mesh = count ? Cylinder(count) : Cylinder();
    } else if (shape == "cone") {
        mesh = count ? Cone(count) : Cone();
    } else if (shape == "capsule") {
        mesh = count ? Capsule(count) : Capsule();
    } else if (shape == "plane") {
        mesh = Plane(count ? count : 1);
    } else if (shape == "quad") {
        if (colon == std::string::npos) mesh = Quad();
    }
    if (mesh) {
        // The mesh takes the full requested name, so "cube" and "box" are separate entries with
        // equal geometry.
        mesh->name = name;
        cache.emplace(name, mesh);
    }
    return mesh;
}

}  // namespace engine
