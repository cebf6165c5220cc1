#pragma once
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

namespace engine {

/// Draws a mesh with a material: the MeshFilter's mesh on the same object if there is one, else the
/// shape named by `mesh`. In data: {"type": "MeshRenderer", "mesh": "box", "material": "Materials/Grass"}.
class MeshRenderer final : public Renderer {
    ENGINE_COMPONENT(MeshRenderer, Renderer)
public:
    /// Shape name (see Primitives::Shared); ignored while a MeshFilter supplies a mesh.
    std::string mesh;

    std::shared_ptr<Mesh> drawnMesh() const override;
    Bounds worldBounds() const override;

private:
    mutable std::string resolvedName_;
    mutable std::shared_ptr<Mesh> resolved_;
};

}  // namespace engine
