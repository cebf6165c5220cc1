/*
 * Registers the coin's two data fields by name, without behaviour.
 */
#include "game/resources/FlyCoin.h"

#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FlyCoin) {
    b.Field("startPos", &FlyCoin::startPos);
    b.Field("range", &FlyCoin::range);
}

}  // namespace game
