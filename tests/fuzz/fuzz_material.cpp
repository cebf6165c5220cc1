// A material file.
#include "FuzzCommon.h"
#include "engine/render/Material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Json doc;
    if (!fuzz::Parse(data, size, doc)) return 0;
    std::string error;
    engine::Material::FromJson(doc, "fuzz.json", &error);
    return 0;
}
