/*
 * Animates an image's fill as a coroutine, one step per frame, and finishes on the exact target.
 * It holds a Ref to the image and ends quietly if the image disappears.
 */
#include "game/hud/FillAnimation.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"

namespace game {
namespace {
const char* TypeName(engine::ImageType t) {
    switch (t) {
        case engine::ImageType::Simple: return "Simple";
        case engine::ImageType::Sliced: return "Sliced";
        case engine::ImageType::Filled: return "Filled";
    }
    return "";
}
}  // namespace

engine::Routine ShowProgress(engine::Ref<engine::Image> img, float target, bool logStart) {
    constexpr float kDuration = 0.3f;
    if (!img) co_return;
    if (logStart) engine::Log::Debug("{}img.fillAmount {}", TypeName(img->type), img->fillAmount);
    const float start = img->fillAmount;
    float timer = 0;
    while (timer < kDuration) {
        timer += engine::Time::unscaledDeltaTime;
        // The image may have been destroyed while the routine waited for the end of the frame.
        if (!img) co_return;
        // Going from 1 to 0.4, the fill at 0.15 s is 1 + 0.5 * -0.6 = 0.7.
        if (timer > 0) img->fillAmount = start + (timer / kDuration) * (target - start);
        co_await engine::WaitEndOfFrame();
    }
    if (img) img->fillAmount = target;
}

}  // namespace game
