// The wasm build's headless runs are under node, which has no GL: such a run plays and samples the
// game's state, and a picture asked of it fails with a reason instead.
#include "engine/platform/headless/HeadlessPlatform.h"

namespace engine {

struct HeadlessPlatform::Egl {};

HeadlessPlatform::HeadlessPlatform(int width, int height) : width_(width), height_(height) {}

HeadlessPlatform::~HeadlessPlatform() = default;

bool HeadlessPlatform::AcquireGraphics() {
    if (!failed_) {
        failed_ = true;
        error_ = "no GL context under node: pictures come from the desktop build or the browser";
    }
    return false;
}

}  // namespace engine
