#pragma once

namespace engine {

/// Size in pixels of what the game is drawn into: the window's drawable area, or the headless frame
/// (750 x 1334 unless the host is told otherwise). Cameras and canvases read it.
struct Screen {
    static inline int width = 750;
    static inline int height = 1334;
};

}  // namespace engine
