/*
 * Keeps a component in RenderSystem's list between OnEnable and OnDisable, and tracks whether its
 * material is shared or a private copy.
 */
#include "engine/render/Renderer.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Renderer) { b.Field("material", &Renderer::material_); }

Material& Renderer::material() {
    // The flag limits copying to the first call; SetSharedMaterial clears it, so the next call
    // copies the new material. With no material set, a fresh one is made.
    if (!ownsInstance_) {
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>("instance");
        ownsInstance_ = true;
    }
    return *material_;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownsInstance_ = false;
}

void Renderer::SubmitUi(const UiDrawList& list) {
    if (MainLoop::HasCurrent()) MainLoop::Current().GetSystem<RenderSystem>().SubmitUi(list);
}

void Renderer::OnEnable() { MainLoop::Current().GetSystem<RenderSystem>().Add(this); }

void Renderer::OnDisable() {
    if (RenderSystem* r = MainLoop::Current().FindSystem<RenderSystem>()) r->Remove(this);
}

}  // namespace engine
