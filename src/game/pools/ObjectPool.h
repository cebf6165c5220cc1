#pragma once
#include <deque>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

/// Idle instances of one template, reused oldest first.
class ObjectPool {
public:
    static constexpr int defaultMaxCount = 10;

    std::deque<engine::Ref<engine::SceneObject>> objQueue;
    /// Resource path of the template the pool instantiates.
    std::string prefab;
    /// A returned object is destroyed instead of queued when more than this many are idle.
    int maxCount = defaultMaxCount;
    std::string poolName;
    engine::Ref<engine::Transform> parent;

    virtual ~ObjectPool() = default;

    virtual void Init(const std::string& name, engine::Transform* parentTransform);
    /// An active object at `pos` with Euler angles `rotate`; returns itself to the pool after `lifeTime`
    /// seconds when that is above 0. None for a negative lifetime.
    virtual engine::SceneObject* Get(engine::Vec3 pos, engine::Vec3 rotate, float lifeTime);
    virtual void Remove(engine::SceneObject* obj);
    /// Forgets the idle objects (they are not destroyed).
    virtual void Destory();

    void ResetMaxCount(int count) { maxCount = count; }
    const std::string& Prefab() const { return prefab; }
    /// Also reads the template and what its copies use now, at set-up, so its first copy in the middle
    /// of play costs no file read.
    void SetPrefab(const std::string& path);

private:
    engine::SceneObject* CreateInstance();
};

class TreePool : public ObjectPool {
public:
    void Init(const std::string& name, engine::Transform* parentTransform) override;
    engine::SceneObject* Get(engine::Vec3 pos, engine::Vec3 rotate, float lifeTime) override;
};
class WoodPool : public ObjectPool {};
class CoinPool : public ObjectPool {};
class HeathPool : public ObjectPool {};
class NumberPool : public ObjectPool {};
class StonePool : public ObjectPool {};
class PickWoodPool : public ObjectPool {};

}  // namespace game
