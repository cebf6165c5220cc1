/*
 * Plays one message as a routine: set the text, fade the canvas group in, wait for the duration,
 * fade out and deactivate the object. The two fades are nested routines awaited in turn, so the
 * hold starts only after the fade-in has ended.
 */
#include "game/hud/Toast.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Toast) {
    b.Field("fadeDuration", &Toast::fadeDuration);
    b.Field("cg", &Toast::cg);
    b.Field("toastText", &Toast::toastText);
}

void Toast::ShowToast(const std::string& text, float duration) {
    gameObject().SetActive(true);
    StartRoutine(ShowToastRoutine(text, duration), "ShowToast");
}

// The text is taken by value because the routine lives on across frames, after the caller's string
// may be gone.
engine::Routine Toast::ShowToastRoutine(std::string text, float duration) {
    const engine::Color colour = toastText ? toastText->color : engine::Color::White();
    if (toastText) toastText->text = text;

    engine::Routine fadeIn = fadeInAndOut(true, fadeDuration);
    co_await fadeIn;

    float counter = 0;
    while (counter < duration) {
        counter += engine::Time::deltaTime;
        co_await engine::WaitNextFrame();
    }

    engine::Routine fadeOut = fadeInAndOut(false, fadeDuration);
    co_await fadeOut;

    if (toastText) toastText->color = colour;
    gameObject().SetActive(false);
}

engine::Routine Toast::fadeInAndOut(bool fadeIn, float duration) {
    const float a = fadeIn ? 0.0f : 1.0f;
    const float b = fadeIn ? 1.0f : 0.0f;
    float counter = 0;
    // A duration of 0 skips the loop, so nothing is divided by zero and alpha stays as it was.
    while (counter < duration) {
        counter += engine::Time::deltaTime;
        if (cg) cg->alpha = a + (b - a) * std::min(counter / duration, 1.0f);
        co_await engine::WaitNextFrame();
    }
}

}  // namespace game
