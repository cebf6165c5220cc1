// A template (an object document), instantiated into a loop and run for a frame.
#include "FuzzCommon.h"
#include "engine/core/MainLoop.h"
#include "engine/io/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Json doc;
    if (!fuzz::Parse(data, size, doc)) return 0;
    engine::MainLoop loop;
    // The messages are built too: they quote pieces of the input.
    (void)engine::SceneLoader::InstantiateJson(doc, "fuzz.json", nullptr).Message();
    loop.Frame(1.0f / 60.0f);
    return 0;
}
