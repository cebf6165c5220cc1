/*
 * Bounces an object on the spot along a parabola above its starting position. OnStart records that
 * position and computes the curve, which OnFrame follows until the hop's time is up.
 */
#include "game/resources/ItemDrop.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ItemDrop) {
    b.Field("jumpDuration", &ItemDrop::jumpDuration);
    b.Field("height", &ItemDrop::height);
    b.Field("count", &ItemDrop::count);
}

void ItemDrop::ComputeCurve() {
    // b t + a t^2 is 0 at 0 and at jumpDuration and peaks at `height` halfway.
    _a = -4.0f * height / (jumpDuration * jumpDuration);
    // Duration 1 and height 2 give a = -8 and b = 8; halfway that is 4 - 2 = 2.
    _b = -_a * jumpDuration;
}

void ItemDrop::OnStart() {
    go = &gameObject();
    _homePos = transform().position();
    ComputeCurve();
}

void ItemDrop::OnFrame() {
    if (_curTime < jumpDuration) {
        _curTime += engine::Time::deltaTime;
        _tempPos = _homePos + engine::kUp * (_b * _curTime + _a * _curTime * _curTime);
        transform().SetPosition(_tempPos);
    } else if (count > 0) {
        _curTime = 0;
        // A count of 2 makes three hops in all, each half as long and high as the one before.
        --count;
        jumpDuration *= 0.5f;
        height *= 0.5f;
        ComputeCurve();
    }
}

}  // namespace game
