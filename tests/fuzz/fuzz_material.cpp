// A material file.
#include "FuzzCommon.h"
#include "engine/render/Material.h"

// Builds a material from parsed JSON, then its message, whatever the result; unparsable input
// returns early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Json doc;
    if (!fuzz::Parse(data, size, doc)) return 0;
    (void)engine::Material::FromJson(doc, "fuzz.json").Message();
    return 0;
}
