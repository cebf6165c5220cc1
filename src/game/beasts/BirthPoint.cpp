/*
 * Builds the route once at creation, its own transform first and then its children, so children
 * added later are not in pathList.
 */
#include "game/beasts/BirthPoint.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BirthPoint) {}

void BirthPoint::OnCreate() {
    pathList.clear();
    pathList.emplace_back(&transform());
    for (engine::Transform* c : transform().children()) pathList.emplace_back(c);
    startPos = transform().position();
}

}  // namespace game
