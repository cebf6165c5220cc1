// An animator controller file.
#include "FuzzCommon.h"
#include "engine/anim/AnimatorController.h"

// Runs parsed JSON through the controller parser and builds the result's message, success or
// failure; unparsable text ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Json doc;
    if (!fuzz::Parse(data, size, doc)) return 0;
    (void)engine::AnimatorController::Parse(doc, "fuzz.json").Message();
    return 0;
}
