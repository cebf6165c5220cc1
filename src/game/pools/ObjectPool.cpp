/*
 * Recycles copies of one template, so repeated spawning can reuse an idle object instead of
 * instantiating another. Get takes the oldest idle object or makes one, stamps it with the pool's
 * name and a lifetime, and activates it; ObjectInfo uses those two values to send it back through
 * the manager. Remove queues it again or destroys it. SetPrefab has to run before a Get that finds
 * the queue empty.
 */
#include "game/pools/ObjectPool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "game/pools/ObjectInfo.h"

namespace game {

void ObjectPool::Init(const std::string& name, engine::Transform* parentTransform) {
    poolName = name;
    parent = parentTransform;
}

void ObjectPool::SetPrefab(const std::string& path) {
    prefab = path;
    // A missing template is reported at the first copy, not here: some pools serve kinds a level may
    // never use.
    engine::SceneLoader::Preload(prefab);
}

engine::SceneObject* ObjectPool::CreateInstance() {
    // A parent gone with its scene leaves the instance at the top level.
    engine::SceneObject* obj = engine::Instantiate(prefab, parent.Get());
    if (!obj) {
        engine::Log::Error("pool \"{}\" could not create an object from \"{}\"", poolName, prefab);
        return nullptr;
    }
    obj->SetActive(false);
    return obj;
}

engine::SceneObject* ObjectPool::Get(engine::Vec3 pos, engine::Vec3 rotate, float lifeTime) {
    if (lifeTime < 0) {
        engine::Log::Debug("-------Error : lifeTime-------");
        return nullptr;
    }
    engine::SceneObject* obj = nullptr;
    if (!objQueue.empty()) {
        // The reference is empty if the object was destroyed while idle; the entry is dropped and
        // a new copy made instead.
        obj = objQueue.front().Get();
        objQueue.pop_front();
    }
    if (!obj) obj = CreateInstance();
    if (!obj) return nullptr;

    ObjectInfo* info = obj->GetComponent<ObjectInfo>();
    if (!info) info = obj->AddComponent<ObjectInfo>();
    // Both fields are set before activation because OnEnable reads lifetime to start the return
    // timer; a reused object would otherwise run on its previous lifetime.
    info->poolName = poolName;
    info->lifetime = lifeTime;

    obj->transform().SetPosition(pos);
    obj->transform().SetEulerAngles(rotate);
    obj->SetActive(true);
    return obj;
}

void ObjectPool::Remove(engine::SceneObject* obj) {
    if (!obj || !obj->IsAlive()) return;
    // Queuing an object twice would let two later Get calls hand the same object to two users.
    const bool queued = std::any_of(objQueue.begin(), objQueue.end(),
                                    [obj](const engine::Ref<engine::SceneObject>& r) { return r.Get() == obj; });
    if (queued) {
        engine::Log::Debug("----对象已在池中不能销毁-----");
        return;
    }
    // With the default limit of 10, a return that finds 10 idle is still queued; one that finds 11
    // destroys the object.
    if (static_cast<int>(objQueue.size()) > maxCount) {
        engine::Destroy(obj);
        return;
    }
    objQueue.emplace_back(obj);
    obj->SetActive(false);
}

void ObjectPool::Destory() { objQueue.clear(); }

void TreePool::Init(const std::string& name, engine::Transform* parentTransform) {
    ObjectPool::Init(name, parentTransform);
}

engine::SceneObject* TreePool::Get(engine::Vec3 pos, engine::Vec3 rotate, float lifeTime) {
    return ObjectPool::Get(pos, rotate, lifeTime);
}

}  // namespace game
