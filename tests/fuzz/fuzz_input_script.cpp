// An input script (JSON lines) or a recording given with --input.
#include <unistd.h>

#include <fstream>

#include "FuzzCommon.h"
#include "app/InputScript.h"
#include "app/SessionRecording.h"

// Puts the input through both readers: the script loader takes it from a file, the session reader
// as text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    static const std::string file = "/tmp/timberhold_fuzz_input_" + std::to_string(::getpid()) + ".jsonl";
    const std::string text = fuzz::Text(data, size);
    // The unnamed stream closes at this statement's end, so the loader below finds the bytes
    // written.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    (void)app::LoadInputScript(file).Message();
    std::string error;
    app::RecordedSession session;
    app::ReadRecordedSession(text, file, session, error);
    return 0;
}
