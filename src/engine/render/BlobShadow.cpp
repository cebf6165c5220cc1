/*
 * Registers the shadow's settings as named fields and keeps the component listed with the render
 * system while it is enabled. Disabling only looks the system up, so it does nothing when none is
 * found.
 */
#include "engine/render/BlobShadow.h"

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(BlobShadow) {
    b.Field("radius", &BlobShadow::radius);
    b.Field("opacity", &BlobShadow::opacity);
    b.Field("groundHeight", &BlobShadow::groundHeight);
    b.Field("fadeHeight", &BlobShadow::fadeHeight);
    b.Field("offset", &BlobShadow::offset);
}

void BlobShadow::OnEnable() { MainLoop::Current().GetSystem<RenderSystem>().Add(this); }

void BlobShadow::OnDisable() {
    if (RenderSystem* r = MainLoop::Current().FindSystem<RenderSystem>()) r->Remove(this);
}

}  // namespace engine
