#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// Axis-aligned box.
struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

/// Triangle geometry. Front faces are clockwise as seen from outside. Every change bumps version(), so
/// the renderer uploads a mesh again only after it changed.
class Mesh {
public:
    Mesh();
    std::string name;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    /// Three indices per triangle.
    const std::vector<uint32_t>& triangles() const { return triangles_; }

    void SetVertices(std::vector<Vec3> v);
    void SetNormals(std::vector<Vec3> n);
    void SetTriangles(std::vector<uint32_t> t);
    void SetTriangles(const std::vector<int>& t);
    /// Like SetVertices / SetTriangles, but hand back the mesh's old storage, so a mesh rebuilt every
    /// frame reuses its buffers instead of allocating new ones.
    void SwapVertices(std::vector<Vec3>& v);
    void SwapTriangles(std::vector<uint32_t>& t);
    /// Empties the mesh (vertices, normals, triangles).
    void Clear();
    /// Each vertex gets the area-weighted average of the normals of the triangles that use it.
    void RecalculateNormals();
    const Bounds& bounds() const;

    /// Triangles whose indices are all inside the vertex list (a torn mesh never reaches GL).
    bool IsValid() const;
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

private:
    void Touch();
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<uint32_t> triangles_;
    uint64_t id_;
    uint64_t version_ = 1;
    mutable Bounds bounds_;
    mutable bool boundsDirty_ = true;
};

/// The procedural shapes, low-poly and faceted (each face has its own vertices and normal).
/// Sizes: box 1 x 1 x 1, sphere diameter 1, cylinder and capsule diameter 1 and height 2, cone base
/// diameter 1 and height 1, plane 10 x 10 facing up, quad 1 x 1 facing -z; all centred on the origin.
class Primitives {
public:
    static std::shared_ptr<Mesh> Box();
    static std::shared_ptr<Mesh> Sphere(int segments = 12, int rings = 8);
    static std::shared_ptr<Mesh> Cylinder(int segments = 12);
    static std::shared_ptr<Mesh> Cone(int segments = 12);
    static std::shared_ptr<Mesh> Capsule(int segments = 12, int capRings = 3);
    static std::shared_ptr<Mesh> Plane(int cells = 1);
    static std::shared_ptr<Mesh> Quad();
    /// A shape by name, shared between all users: "box", "sphere", "cylinder", "cone", "capsule",
    /// "plane", "quad", with an optional segment count ("cylinder:6", "sphere:8"). Null for unknown names.
    static std::shared_ptr<Mesh> Shared(const std::string& name);
};

}  // namespace engine
