// The stored settings file: opened, read, changed and saved again, as at every launch.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzCommon.h"
#include "engine/io/StoredSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("timberhold_fuzz_settings_" + std::to_string(::getpid()));
    // A damaged file is set aside beside it: start each run from an empty folder.
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const std::string file = (dir / "settings.json").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << fuzz::Text(data, size);
    engine::StoredSettings store;
    (void)store.Open(file).Message();
    (void)store.GetInt("Level", 1);
    (void)store.GetFloat("Audio", 1);
    (void)store.GetString("data_center", "");
    store.SetInt("Level", 2);
    (void)store.Save();
    return 0;
}
