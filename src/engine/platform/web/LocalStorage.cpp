/*
 * Keeps named texts in the browser's local storage through small JavaScript functions, with every
 * key prefixed by "timberhold:" to set it apart from other items of the same origin. The
 * JavaScript side catches storage exceptions and returns negative codes, which the LocalStorage
 * methods turn into a status, an error text or an empty string. Read asks for the length before it
 * copies, and SetAside moves an item to a free name without overwriting another.
 */
#include "engine/platform/web/LocalStorage.h"

#include <emscripten/emscripten.h>

#include <ctime>

namespace engine {
namespace {

// Lengths in UTF-8 bytes; -1: no such item, -2: local storage refused.
EM_JS(int, th_storage_length, (const char* key), {
    try {
        var v = window.localStorage.getItem('timberhold:' + UTF8ToString(key));
        return v === null ? -1 : lengthBytesUTF8(v);
    } catch (e) {
        return -2;
    }
});

// The size includes the terminating zero; stringToUTF8 cuts the text short rather than write past
// it.
EM_JS(int, th_storage_copy, (const char* key, char* out, int size), {
    try {
        var v = window.localStorage.getItem('timberhold:' + UTF8ToString(key));
        if (v === null) return -1;
        stringToUTF8(v, out, size);
        return 0;
    } catch (e) {
        return -2;
    }
});

// 0 when stored; otherwise the browser's reason is logged and -1 returned (a full quota, say).
EM_JS(int, th_storage_set, (const char* key, const char* text), {
    try {
        window.localStorage.setItem('timberhold:' + UTF8ToString(key), UTF8ToString(text));
        return 0;
    } catch (e) {
        console.warn('local storage: ' + e);
        return -1;
    }
});

// Returns 0 when moved, -1 when the source is missing, -2 when storage threw, and -3 when the
// target is taken. SetAside tries another name only on -3.
EM_JS(int, th_storage_move, (const char* from, const char* to), {
    try {
        var s = window.localStorage;
        var v = s.getItem('timberhold:' + UTF8ToString(from));
        if (v === null) return -1;
        var target = 'timberhold:' + UTF8ToString(to);
        if (s.getItem(target) !== null) return -3;
        // Written before the source is removed: if a full quota makes this throw, the original is
        // still there.
        s.setItem(target, v);
        s.removeItem('timberhold:' + UTF8ToString(from));
        return 0;
    } catch (e) {
        return -2;
    }
});

EM_JS(void, th_console_line, (const char* name, const char* line), {
    console.log(UTF8ToString(name) + ': ' + UTF8ToString(line));
});

// Tries a real write, because storage can be present and still refuse items. The probe item is
// removed again.
EM_JS(int, th_storage_available, (), {
    try {
        var s = window.localStorage;
        s.setItem('timberhold:?', '1');
        s.removeItem('timberhold:?');
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

bool LocalStorage::Available() { return th_storage_available() != 0; }

// A missing item is not an error and leaves the error text alone. In every case but success, out
// is left empty.
Storage::ReadStatus LocalStorage::Read(const std::string& name, std::string& out, std::string& error) {
    out.clear();
    const int n = th_storage_length(name.c_str());
    if (n == -1) return ReadStatus::Missing;
    if (n < 0) {
        error = "the browser's local storage refused to be read";
        return ReadStatus::Failed;
    }
    // One byte more than the text, for the terminating zero. A single "é" has length 2, so the
    // buffer holds 3 bytes and is cut back to 2 after the copy.
    std::string buffer(static_cast<size_t>(n) + 1, '\0');
    if (th_storage_copy(name.c_str(), buffer.data(), n + 1) != 0) {
        error = "the browser's local storage refused to be read";
        return ReadStatus::Failed;
    }
    buffer.resize(static_cast<size_t>(n));
    out = std::move(buffer);
    return ReadStatus::Ok;
}

bool LocalStorage::Replace(const std::string& name, const std::string& text, std::string& error) {
    if (th_storage_set(name.c_str(), text.c_str()) == 0) return true;
    error = "the browser's local storage refused the write (full, or turned off)";
    return false;
}

bool LocalStorage::Append(const std::string& name, const std::string& line, std::string&) {
    // The console ends its own lines. (A newline inside EM_JS code would break emscripten's metadata.)
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    th_console_line(name.c_str(), text.c_str());
    return true;
}

// Returns the new name, or an empty string if nothing was moved. The stamp is in UTC and counts
// whole seconds, so two calls within one second can want the same name.
std::string LocalStorage::SetAside(const std::string& name) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    const std::string base = name + ".damaged-" + stamp;
    std::string target = base;
    // Tries the plain stamped name first, then the endings -2, -3 and so on up to -98.
    for (int n = 2; n < 100; ++n) {
        const int r = th_storage_move(name.c_str(), target.c_str());
        if (r == 0) return target;
        if (r != -3) return "";
        target = base + "-" + std::to_string(n);
    }
    return "";
}

}  // namespace engine
