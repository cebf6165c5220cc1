/*
 * Draws a debug circle as a mesh of flat strips while engine-wide debug drawing is on. Each
 * frame's late hook either hides the outline object or calls Build, which creates that object on
 * first use and then refills its one mesh. OutlinePoints supplies the path in world space, and
 * Build turns each pair of neighbouring points into a quad in the outline's own space.
 */
#include "game/hud/ShowArea.h"

#include <cmath>

#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/DebugDrawing.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ShowArea) {
    b.Field("VertexCount", &ShowArea::VertexCount);
    b.Field("Radius", &ShowArea::Radius);
    b.Field("color", &ShowArea::color);
}

void ShowArea::OutlinePoints(const engine::Vec3& centre, float radius, int vertexCount, std::vector<engine::Vec3>& out) {
    out.clear();
    out.push_back(centre);
    if (vertexCount < 1) return;
    const float step = 2.0f * 3.14159265f / static_cast<float>(vertexCount);
    // The inclusive bound repeats the first angle at the end, which closes the circle. With
    // vertexCount 4 the step is a quarter turn, i runs 0 to 4, and out holds 6 points with the
    // centre.
    for (int i = 0; i <= vertexCount; ++i) {
        const float a = step * static_cast<float>(i);
        out.push_back(centre + engine::Vec3(radius * std::cos(a), 0.1f, radius * std::sin(a)));
    }
}

void ShowArea::OnAfterFrame() {
    if (!engine::DebugDrawing::enabled) {
        if (engine::SceneObject* o = outline_.Get()) o->SetActive(false);
        return;
    }
    Build();
}

void ShowArea::OnDisable() {
    if (engine::SceneObject* o = outline_.Get()) o->SetActive(false);
}

void ShowArea::Build() {
    engine::SceneObject* o = outline_.Get();
    if (!o) {
        o = engine::MainLoop::Current().CreateObject(gameObject().name() + " outline", &transform());
        auto* filter = o->AddComponent<engine::MeshFilter>();
        mesh_ = std::make_shared<engine::Mesh>();
        mesh_->name = "ShowArea outline";
        filter->SetMesh(mesh_);
        auto material = std::make_shared<engine::Material>("ShowArea");
        material->unlit = true;
        material->doubleSided = true;
        // The colour is read only when the outline object is created, whereas Radius and
        // VertexCount are read on each rebuild.
        material->SetColor("_Color", color);
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        outline_ = o;
    }
    o->SetActive(true);
    OutlinePoints(transform().position(), Radius, VertexCount, points_);
    // Each line becomes a thin flat strip, since the renderer draws triangles only.
    const float half = 0.03f;
    std::vector<engine::Vec3> vertices;
    std::vector<uint32_t> triangles;
    engine::Transform& space = o->transform();
    // Writing i + 1 < size keeps the unsigned arithmetic from wrapping when there are no points.
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const engine::Vec3 a = points_[i], b = points_[i + 1];
        engine::Vec3 along(b.x - a.x, 0, b.z - a.z);
        const float len = glm::length(along);
        // Skips points that coincide on the ground plane, as with Radius 0, since the next line
        // divides by len.
        if (len < 1e-6f) continue;
        const engine::Vec3 side = engine::Vec3(-along.z, 0, along.x) / len * half;
        const auto base = static_cast<uint32_t>(vertices.size());
        for (const engine::Vec3& p : {a - side, a + side, b + side, b - side}) vertices.push_back(space.InverseTransformPoint(p));
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) triangles.push_back(base + k);
    }
    mesh_->Clear();
    mesh_->SetVertices(std::move(vertices));
    mesh_->SetTriangles(std::move(triangles));
    mesh_->RecalculateNormals();
}

}  // namespace game
