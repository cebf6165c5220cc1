#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Mesh;
class SceneObject;
}  // namespace engine

namespace game {

/// A debug outline: a circle of `Radius` around its object, 0.1 above it, with a spoke from the centre
/// to the first point. Drawn only while the run has debug drawing on.
class ShowArea final : public engine::Component {
    ENGINE_COMPONENT(ShowArea, engine::Component)
public:
    int VertexCount = 50;
    float Radius = 1;
    engine::Color color{1, 0, 0, 1};

    void OnAfterFrame() override;
    void OnDisable() override;

    /// The outline's points in world space: the centre, then VertexCount + 1 points round the circle.
    static void OutlinePoints(const engine::Vec3& centre, float radius, int vertexCount, std::vector<engine::Vec3>& out);
    /// The outline object while it is shown.
    engine::SceneObject* outline() const { return outline_.Get(); }

private:
    void Build();
    engine::Ref<engine::SceneObject> outline_;
    std::shared_ptr<engine::Mesh> mesh_;
    std::vector<engine::Vec3> points_;
};

}  // namespace game
