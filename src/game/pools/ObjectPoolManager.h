#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/pools/ObjectPool.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

/// Finds pools by name for the whole process; the pools survive scene loads, their objects do not.
class ObjectPoolManager {
public:
    /// The process's manager, kept in the engine context (made on first use, emptied by its reset).
    static ObjectPoolManager& instance();
    /// Use instance(); public so the context can make and reset it.
    ObjectPoolManager() = default;

    std::map<std::string, std::unique_ptr<ObjectPool>> namePoolDict;
    /// The scene object "ObjcetPoolManager" under which each pool has its own object.
    engine::Ref<engine::Transform> rootPoolTrans;

    /// The pool of that name, created when new; none when the name belongs to a pool of another class.
    template <typename T>
    T* CreateObjectPool(const std::string& poolName) {
        auto it = namePoolDict.find(poolName);
        if (it != namePoolDict.end()) return dynamic_cast<T*>(it->second.get());
        auto pool = std::make_unique<T>();
        T* result = pool.get();
        result->Init(poolName, CreatePoolObject(poolName));
        namePoolDict.emplace(poolName, std::move(pool));
        return result;
    }

    ObjectPool* FindPool(const std::string& poolName) const;
    /// An object from the named pool; none when there is no such pool.
    engine::SceneObject* GetGameObject(const std::string& poolName, engine::Vec3 position, engine::Vec3 rotate,
                                       float lifetTime);
    void RemoveGameObject(const std::string& poolName, engine::SceneObject* go);
    /// Forgets every pool and destroys the root object.
    void Destroy();

private:
    engine::Transform* Root();
    engine::Transform* CreatePoolObject(const std::string& poolName);
};

}  // namespace game
