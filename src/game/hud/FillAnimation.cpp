#include "game/hud/FillAnimation.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"

namespace game {

engine::Routine ShowProgress(engine::Ref<engine::Image> img, float target, bool logStart) {
    constexpr float kDuration = 0.3f;
    if (!img) co_return;
    if (logStart) engine::Log::Debug("{}img.fillAmount {}", static_cast<int>(img->type), img->fillAmount);
    const float start = img->fillAmount;
    float timer = 0;
    while (timer < kDuration) {
        timer += engine::Time::unscaledDeltaTime;
        if (!img) co_return;
        if (timer > 0) img->fillAmount = start + (timer / kDuration) * (target - start);
        co_await engine::WaitEndOfFrame();
    }
    if (img) img->fillAmount = target;
}

}  // namespace game
