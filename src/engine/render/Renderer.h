#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

struct UiDrawList;

/// Base of the components that draw something with a material. Switch one off with SetEnabled(false).
class Renderer : public Component {
    ENGINE_COMPONENT(Renderer, Component)
public:
    /// This renderer's own material instance: the shared material is copied on first use, so changes
    /// made here touch no other renderer.
    Material& material();
    /// Uses `m` from now on (shared until material() is asked for).
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    /// The material drawn with: the instance if there is one, else the shared one (may be null).
    const Material* drawMaterial() const { return material_.get(); }

    /// The mesh drawn this frame, or null.
    virtual std::shared_ptr<Mesh> drawnMesh() const = 0;
    /// World-space bounds of what is drawn (transparent sorting).
    virtual Bounds worldBounds() const = 0;

    /// For the UI system: hands one canvas's draw list to this frame's drawing (see RenderSystem).
    static void SubmitUi(const UiDrawList& list);

    void OnEnable() override;
    void OnDisable() override;

protected:
    std::shared_ptr<Material> material_;
    bool ownsInstance_ = false;
};

}  // namespace engine
