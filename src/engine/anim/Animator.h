#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class AnimatorController;
class AnimationClip;
class StateBehaviour;

/// Plays an animator controller (assets/resources/<controller>.json, see AnimatorController.h) on its
/// object: parameters drive transitions between states, each state plays a clip whose curves move named
/// descendants and whose events call methods by name on every component of this object.
class Animator : public Component {
    ENGINE_COMPONENT(Animator, Component)
public:
    Animator();
    ~Animator() override;

    /// Resource path of the controller.
    std::string controller;
    /// Multiplies the speed of every state.
    float speed = 1.0f;
    /// Runs on unscaled time (ignores Time::timeScale).
    bool unscaledTime = false;

    // ---- parameters (unknown names are logged and ignored) ----
    /// A trigger stays set until a transition that tests it is taken, or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // ---- states ----
    /// Enters a state without a transition, at a normalized time of its clip, at the animator's next
    /// update (IsInState reports it from now on).
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    bool IsInState(std::string_view stateName) const;
    /// Empty when no controller is loaded.
    const std::string& currentStateName() const;
    /// Clip time of the current state divided by its duration; counts up through the loops.
    float normalizedTime() const;
    bool IsInTransition() const;

    /// Uses an already loaded controller instead of the `controller` path (tests, tools).
    void SetController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* controllerAsset() const { return controller_.get(); }
    /// Loads `controller` if that has not happened yet; false (logged) when it fails.
    bool EnsureLoaded();
    /// Loads the controller named by `controller` into the shared cache (objects made inactive would
    /// otherwise read it from disk the first time they appear).
    void Preload();

    /// Advances by this many seconds (of the animator's own time base); the animator system calls it.
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<const AnimatorController> controller_;
};

}  // namespace engine
