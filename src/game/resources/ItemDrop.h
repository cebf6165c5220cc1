#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace game {

/// A bouncing drop: hops up and down, each hop half as long and half as high as the one before.
class ItemDrop final : public engine::Component {
    ENGINE_COMPONENT(ItemDrop, engine::Component)
public:
    engine::Ref<engine::SceneObject> go;
    float _a = 0;
    float _b = 0;
    float jumpDuration = 1;
    float height = 2;
    float _curTime = 0;
    /// Hops still to come after the current one.
    int count = 2;
    engine::Vec3 _homePos{0, 0, 0};
    engine::Vec3 _tempPos{0, 0, 0};

    void OnStart() override;
    void OnFrame() override;

private:
    void ComputeCurve();
};

}  // namespace game
