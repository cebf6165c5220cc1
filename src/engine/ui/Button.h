#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

/// Clicked when a pointer goes down and up again on it (or on graphics below it). The handler is bound
/// by name in the layout: onClick "GameManager.TowerBtnChoose" calls that registered method on the
/// first active GameManager of the scene, with `arg` when the method takes an int or a float.
class Button final : public Component {
    ENGINE_COMPONENT(Button, Component)
public:
    std::string onClick;
    int arg = 0;
    bool interactable = true;

    /// Extra handlers set from code, called after the bound one.
    void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }

    /// Runs the handlers as a click would (interactable or not).
    void Click();
    /// Interactable here and in every canvas group above.
    bool IsInteractable() const;
    /// A pointer is holding it down.
    bool pressed() const { return pressCount_ > 0; }

    // Used by the UI system's pointer handling.
    void AddPress(int delta) { pressCount_ += delta; }

private:
    std::vector<std::function<void()>> listeners_;
    int pressCount_ = 0;
};

}  // namespace engine
