/*
 * Routes requests for pooled objects to the pool of the given name. Pools are made by
 * CreateObjectPool, which gives each new one a scene object under a shared root as its parent.
 * GetGameObject and RemoveGameObject then look the name up and leave the work to the pool, so a
 * pool has to be created before its name is used.
 */
#include "game/pools/ObjectPoolManager.h"

#include "engine/core/Context.h"
#include "engine/core/MainLoop.h"

namespace game {

ObjectPoolManager& ObjectPoolManager::instance() { return engine::Context::Get().Part<ObjectPoolManager>(); }

engine::Transform* ObjectPoolManager::Root() {
    // The root belongs to the scene; a reload destroys it and the next new pool makes another.
    if (!rootPoolTrans) rootPoolTrans = &engine::CreateObject("ObjcetPoolManager")->transform();
    return rootPoolTrans.Get();
}

engine::Transform* ObjectPoolManager::CreatePoolObject(const std::string& poolName) {
    return &engine::CreateObject(poolName, Root())->transform();
}

ObjectPool* ObjectPoolManager::FindPool(const std::string& poolName) const {
    auto it = namePoolDict.find(poolName);
    return it == namePoolDict.end() ? nullptr : it->second.get();
}

// Null can mean an unknown name, a negative lifetime or a failed copy; callers have to check the
// result.
engine::SceneObject* ObjectPoolManager::GetGameObject(const std::string& poolName, engine::Vec3 position,
                                                      engine::Vec3 rotate, float lifetTime) {
    ObjectPool* pool = FindPool(poolName);
    return pool ? pool->Get(position, rotate, lifetTime) : nullptr;
}

void ObjectPoolManager::RemoveGameObject(const std::string& poolName, engine::SceneObject* go) {
    // With an unknown name nothing happens: the object stays active where it is.
    if (ObjectPool* pool = FindPool(poolName)) pool->Remove(go);
}

void ObjectPoolManager::Destroy() {
    namePoolDict.clear();
    if (engine::Transform* root = rootPoolTrans.Get()) engine::Destroy(&root->gameObject());
    // With the reference cleared, the next pool created makes a new root instead of using the one
    // being destroyed.
    rootPoolTrans.Reset();
}

}  // namespace game
