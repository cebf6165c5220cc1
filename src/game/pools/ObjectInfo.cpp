#include "game/pools/ObjectInfo.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ObjectInfo) {
    b.Field("lifetime", &ObjectInfo::lifetime);
    b.Field("poolName", &ObjectInfo::poolName);
}

void ObjectInfo::OnEnable() {
    // The routine belongs to this object, so an object returned early (deactivated) is not returned again.
    if (lifetime > 0) StartRoutine(ReturnAfter(lifetime), "ReturnToPool");
}

engine::Routine ObjectInfo::ReturnAfter(float seconds) {
    co_await engine::WaitSeconds(seconds);
    ObjectPoolManager::instance().RemoveGameObject(poolName, &gameObject());
}

}  // namespace game
