#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Collider;
class Renderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

class TreeSpawner;

/// A stack of trunk segments under a crown. Every cut takes the top segment and throws wood away from
/// the cutter; the last one fells the tree, which shrinks away and goes back to its pool.
class Tree final : public engine::Component {
    ENGINE_COMPONENT(Tree, engine::Component)
public:
    TreeType type = TreeType::TreeHeight;
    engine::Ref<engine::SceneObject> leaf;
    /// One child effect per trunk segment; child i plays when segment i is cut.
    engine::Ref<engine::SceneObject> leafFx;
    /// Crown material while the character's attack area overlaps the tree.
    std::shared_ptr<engine::Material> translucent;
    /// Cut from the end; they are also the tree's first children, in this order.
    std::vector<engine::Ref<engine::SceneObject>> trunkList;
    int trunkCount = 0;
    float woodRadius = 1;
    int partWoods = 0;
    std::string poolName;
    std::string woodPoolName;
    bool isDestory = false;
    bool isTimer = false;
    bool isCanCuted = false;
    engine::Ref<TreeSpawner> treeSpawner;
    /// Local positions of the children at first start.
    std::vector<engine::Vec3> recordMessege;
    engine::Ref<engine::Renderer> leafMR;
    std::shared_ptr<engine::Material> leafstart;
    /// Direction of the last cut, from the tree toward the cutter, degrees from +x toward +z.
    float currentAngle = 0;

    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    /// One cut whatever `atk`; `lumber` is the cutter or none (a shell).
    void BeCut(int atk, engine::Transform* lumber);
    engine::Vec3 GetPosition() const;

    /// Wood pieces of one drop for a roll in [0, 100): 5 % one, 35 % two, 50 % three, 10 % four.
    static int PartWoodsFor(float roll);

    void RenewMessege();

private:
    void HideLeafFx();
    void RecordMessege();
    void GrowAniamtion();
    void RigibodyActive(bool kinematic);
    void PutBack(engine::SceneObject* part, const engine::Vec3& localPosition, const engine::Quat& localRotation);
    void ReduceTrunk();
    void ShowCurrentLeafFx(int index);
    void CreateWood();
    void Shake();
    void DestroyTree();
    void SetColliderEnabled(bool enabled);
    void SetLeafMaterial(const std::shared_ptr<engine::Material>& m);
    engine::Routine HideCurrentLeafFx(engine::Ref<engine::SceneObject> fx);
    engine::Routine WoodAnimation(engine::Ref<engine::SceneObject> piece);

    bool isFelling_ = false;
    bool warnedNoWoodPool_ = false;
    /// How the segments and the crown stood when the tree first grew: the renewal stands them so again.
    std::vector<engine::Quat> segmentRotations_;
    engine::Vec3 leafPosition_{0, 0, 0};
    engine::Quat leafRotation_{1, 0, 0, 0};
};

}  // namespace game
