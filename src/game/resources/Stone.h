#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Renderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

/// A rock shown as a series of stages; every hit moves it one stage on and throws stones away from the
/// hitter, and the hit on the last stage breaks it for good.
class Stone final : public engine::Component {
    ENGINE_COMPONENT(Stone, engine::Component)
public:
    /// Whole first.
    std::vector<engine::Ref<engine::SceneObject>> modelList;
    engine::Ref<engine::SceneObject> smokeFx;
    engine::Ref<engine::SceneObject> brokenFx;
    /// Renderer i belongs to stage i.
    std::vector<engine::Ref<engine::Renderer>> mrds;
    /// Hits taken so far, the index of the newest stage shown.
    int currentMini = 0;
    bool isBroken = false;
    /// Direction of the last hit, from the rock toward the hitter, degrees from +x toward +z.
    float currentAngle = 0;
    int dropStoneCount = 0;

    void OnStart() override;

    /// One hit whatever `harm`; `miner` is the hitter or none (a shell).
    void ReduceHardness(float harm, engine::Transform* miner);
    engine::Vec3 GetPosition() const;

    /// Stones of one drop for a roll in [0, 100): one below 10, else two.
    static int DropCountFor(float roll);

    /// The delayed step of a hit that wore the rock down: stage `stage` is the one that hit replaced.
    void Mining(int stage);
    void Broken();
    void ShowFractureSmoke();
    void HideFractureSmoke();

private:
    void FractureSmoke();
    void CreateStone();
    void SetStageShown(int stage, bool shown);
    engine::Routine FlashStone(engine::Ref<engine::Renderer> renderer);
    engine::Routine StoneAnimation(engine::Ref<engine::SceneObject> stone);
};

}  // namespace game
