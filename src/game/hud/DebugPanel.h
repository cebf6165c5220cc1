#pragma once
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

/// Opens and closes the panel of test controls from the settings panel.
class DebugPanel : public engine::Component {
    ENGINE_COMPONENT(DebugPanel, engine::Component)
public:
    /// The panel hands out money: it opens only in a run started with --debug.
    static inline bool allowed = false;
    engine::Ref<engine::SceneObject> panel;

    void Open();
    void Close();
};

}  // namespace game
