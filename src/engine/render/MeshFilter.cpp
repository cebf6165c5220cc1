/*
 * Gives the component its mesh on creation: a mesh set beforehand wins, then inline vertices, then
 * a shape name shared through Primitives.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MeshFilter) {
    b.Field("mesh", &MeshFilter::shape);
    b.Field("vertices", &MeshFilter::vertices);
    b.Field("triangles", &MeshFilter::triangles);
}

void MeshFilter::OnCreate() {
    if (mesh_) return;
    if (!vertices.empty()) {
        auto m = std::make_shared<Mesh>();
        m->name = gameObject().name();
        m->SetVertices(vertices);
        m->SetTriangles(triangles);
        if (!m->IsValid()) {
            Log::Warning("MeshFilter on \"{}\": triangles must be index triples into the {} vertices",
                         gameObject().name(), vertices.size());
            // Leaves mesh_ null. A shape name given alongside bad vertices is not tried as a
            // fallback.
            return;
        }
        // Comes after the index check, because each normal is gathered through the triangle
        // indices.
        m->RecalculateNormals();
        mesh_ = std::move(m);
    } else if (!shape.empty()) {
        mesh_ = Primitives::Shared(shape);
        if (!mesh_) Log::Warning("MeshFilter on \"{}\": unknown mesh shape \"{}\"", gameObject().name(), shape);
    }
}

}  // namespace engine
