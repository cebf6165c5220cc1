// An animator controller file.
#include "FuzzCommon.h"
#include "engine/anim/AnimatorController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Json doc;
    if (!fuzz::Parse(data, size, doc)) return 0;
    std::string error;
    engine::AnimatorController::Parse(doc, "fuzz.json", error);
    return 0;
}
