/*
 * Registers the light's settings as named fields and lists the component with the render system
 * from enable to disable. Removal is skipped if that system is not found.
 */
#include "engine/render/Light.h"

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Light) {
    b.Field("color", &Light::color);
    b.Field("intensity", &Light::intensity);
    b.Field("ambient", &Light::ambient);
}

void Light::OnEnable() { MainLoop::Current().GetSystem<RenderSystem>().Add(this); }

void Light::OnDisable() {
    if (RenderSystem* r = MainLoop::Current().FindSystem<RenderSystem>()) r->Remove(this);
}

}  // namespace engine
