/*
 * Finds the mesh to draw and its box in the world, with worldBounds building on drawnMesh so that
 * both follow the same choice of mesh.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MeshRenderer) { b.Field("mesh", &MeshRenderer::mesh); }

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
    if (const MeshFilter* f = GetComponent<MeshFilter>())
        if (f->mesh()) return f->mesh();
    if (mesh.empty()) return nullptr;
    // The name is remembered even when the lookup fails, so an unknown shape is warned about once
    // and not on each draw.
    if (resolvedName_ != mesh) {
        resolvedName_ = mesh;
        resolved_ = Primitives::Shared(mesh);
        if (!resolved_) Log::Warning("MeshRenderer on \"{}\": unknown mesh shape \"{}\"", gameObject().name(), mesh);
    }
    return resolved_;
}

Bounds MeshRenderer::worldBounds() const {
    std::shared_ptr<Mesh> m = drawnMesh();
    const Mat4& world = transform().localToWorldMatrix();
    if (!m) {
        Vec3 p(world[3]);
        return Bounds{p, p};
    }
    const Bounds& local = m->bounds();
    Bounds out;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick max or min on x, y and z: i = 5 gives max.x, min.y, max.z.
        Vec3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                    (i & 4) ? local.max.z : local.min.z);
        Vec3 w = Vec3(world * Vec4(corner, 1.0f));
        if (first) {
            out.min = out.max = w;
            first = false;
        } else {
            out.min = glm::min(out.min, w);
            out.max = glm::max(out.max, w);
        }
    }
    return out;
}

}  // namespace engine
