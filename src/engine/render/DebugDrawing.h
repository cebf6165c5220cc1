#pragma once

namespace engine {

/// Whether the run draws its debug aids (outlines, areas). Off in play; the host switches it on.
struct DebugDrawing {
    static inline bool enabled = false;
};

}  // namespace engine
