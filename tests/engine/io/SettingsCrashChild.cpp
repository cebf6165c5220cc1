// Saves ever-growing values in a loop until it is killed, telling <ready-fd> after the first save:
//   settings_crash_child <file> <ready-fd>
// Or sets a value in the process-wide store and exits without saving: settings_crash_child --exit <file>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CrashPayload.h"
#include "engine/core/Log.h"
#include "engine/io/StoredSettings.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    engine::Log::SetLevel(engine::LogLevel::Off);
    if (std::string(argv[1]) == "--exit") {
        engine::StoredSettings& store = engine::StoredSettings::Get();
        if (!store.Open(argv[2])) return 3;
        store.SetInt("counter", store.GetInt("counter") + 1);
        return 0;
    }
    engine::StoredSettings store;
    // A damaged or unreadable file here is exactly the fault the test looks for.
    if (!store.Open(argv[1])) return 3;
    int n = store.GetInt("counter", 0);

    // The parent learns of the first save, so its kill lands while saves are under way however
    // slowly this process gets scheduled.
    int ready = std::atoi(argv[2]);
    for (bool first = true;; first = false) {
        ++n;
        store.SetInt("counter", n);
        store.SetString("payload", CrashPayload(n));
        store.SetFloat("half", static_cast<float>(n) * 0.5f);
        if (!store.Save()) return 5;
        if (first) {
            char byte = 1;
            if (::write(ready, &byte, 1) != 1) return 4;
            ::close(ready);
        }
    }
}
