/*
 * Keeps settings in memory as int, float or string values by key and stores them as one JSON
 * object through the current Storage. Opening fills two maps: the typed values, and the raw text
 * of entries that fit none of the three types, so that saving writes those back. Changes only mark
 * the store dirty until it is saved, at the latest by a handler at program exit. When the file
 * exists but cannot be read, the store notes which keys change, and the next save merges the
 * file's other entries in before replacing it.
 */
#include "engine/io/StoredSettings.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"
#include "engine/io/Storage.h"
#include "engine/platform/Files.h"

namespace engine {
namespace {

using Json = nlohmann::json;

std::string ErrnoText(int err) { return std::strerror(err); }

// Names a value for the log; ReadInto has dealt with strings and numbers before it asks.
const char* JsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "binary";
        default: return "a number out of range";
    }
}

/// Appends `s` as a JSON string, escaped as the library escapes it. ASCII is escaped here, into the
/// kept buffer (the game saves with every coin, and its items are quoted text); text with other bytes
/// goes through the library, which checks their UTF-8.
void AppendJsonString(std::string& out, const std::string& s) {
    // The whole string is checked before anything is appended, so falling back to the library
    // never leaves half a string behind. Bytes that are not valid UTF-8 are replaced there instead
    // of throwing.
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
        }
    out += '"';
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xf];
                    out += kHex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The text decides the type on the next read: 3 comes back as an int and 3.0 as a float. Floats
// must be finite, which SetFloat and ReadInto see to.
void AppendValueText(std::string& out, const std::variant<int, float, std::string>& value) {
    if (auto* i = std::get_if<int>(&value)) {
        fmt::format_to(std::back_inserter(out), "{}", *i);
    } else if (auto* f = std::get_if<float>(&value)) {
        // Shortest text that reads back as the same float, always with a fraction or an exponent
        // so it reads back as a float rather than an int.
        const size_t start = out.size();
        fmt::format_to(std::back_inserter(out), "{}", *f);
        // Searches from start only, since the buffer already holds earlier entries with dots of
        // their own. A 2 becomes 2.0, while 1e+20 is left alone.
        if (out.find_first_of(".eE", start) == std::string::npos) out += ".0";
    } else {
        AppendJsonString(out, std::get<std::string>(value));
    }
}

}  // namespace

// The first call registers the exit handler, and the static makes sure that happens once.
StoredSettings& StoredSettings::Get() {
    // The context is never destroyed, so the exit flush cannot meet a dead store.
    static const bool flushAtExit = [] {
        std::atexit([] {
            StoredSettings& s = Get();
            // A failed save has logged itself; nothing is left to tell at exit.
            if (s.dirty() && !s.path().empty()) (void)s.Save();
        });
        return true;
    }();
    (void)flushAtExit;
    return Context::Get().Part<StoredSettings>();
}

std::string StoredSettings::DefaultPath() { return Files::UserDataFolder() + "/timberhold/settings.json"; }

// Sorts the file's entries into out and foreign, each key in just one of them. damage is filled
// only for Failed and Damaged. An unreadable file is not touched, while a damaged one is moved
// aside.
StoredSettings::ReadResult StoredSettings::ReadInto(std::map<std::string, Value>& out,
                                                   std::map<std::string, std::string>& foreign, LoadError& damage) {
    out.clear();
    foreign.clear();
    std::string text, readError;
    switch (Storage::Current().Read(path_, text, readError)) {
        // No file yet is normal on a first start: both maps stay empty and nothing is logged.
        case Storage::ReadStatus::Missing: return ReadResult::Missing;
        case Storage::ReadStatus::Failed:
            Log::Error("settings file {} could not be read ({}); it is left as it is", path_, readError);
            damage = {.file = path_, .message = "could not be read (" + readError + ")"};
            return ReadResult::Failed;
        case Storage::ReadStatus::Ok: break;
    }

    std::string problem;
    Json doc;
    if (Result<Json> parsed = Resources::ParseJson(text, path_); !parsed) {
        // "<path>:<line>:<column>: malformed JSON: ..." says all.
        damage = parsed.error();
        problem = damage.Text();
    } else if (doc = std::move(*parsed); !doc.is_object()) {
        problem = fmt::format("expected an object of key to value, found {}", doc.is_array() ? "an array" : doc.type_name());
        damage = {.file = path_, .message = problem};
    }
    if (problem.empty()) {
        // One odd value costs only itself: it reads as the default and stays in the file as it is.
        for (const auto& [key, value] : doc.items()) {
            std::string odd;
            if (value.is_string()) {
                out[key] = value.get<std::string>();
            } else if (value.is_number_integer()) {
                // With a 32-bit int, 3000000000 does not fit and goes to foreign instead of being
                // cut down.
                if (detail::FitsInt(value)) out[key] = value.get<int>();
                else odd = "an integer out of the int range";
            } else if (value.is_number_float()) {
                const double d = value.get<double>();
                // Doubles up to half a step above the largest float still round to it.
                static const double kFloatLimit = std::numeric_limits<float>::max() + std::ldexp(1.0, 103);
                if (std::fabs(d) < kFloatLimit) out[key] = static_cast<float>(d);
                else odd = "a number out of the float range";
            } else {
                odd = JsonTypeName(value);
            }
            if (odd.empty()) continue;
            // Kept as compact JSON text, which Save can write back without knowing its type; the
            // value stays, though its spacing may change.
            foreign[key] = value.dump(-1, ' ', false, Json::error_handler_t::replace);
            Log::Warning("settings file {}: \"{}\" holds {}, not an int, float or string; it reads as its default "
                         "and is kept in the file until the game stores a new value",
                         path_, key, odd);
        }
        return ReadResult::Ok;
    }

    // Moved away first, so that the next Save does not write over the damaged text.
    std::string aside = Storage::Current().SetAside(path_);
    if (aside.empty()) {
        Log::Error("settings file {} is damaged ({}); it could not be set aside ({}); starting from defaults",
                   path_, problem, ErrnoText(errno));
    } else {
        Log::Error("settings file {} is damaged ({}); kept as {}; starting from defaults", path_, problem, aside);
    }
    return ReadResult::Damaged;
}

// Starts over with another file and drops what was in memory, unsaved changes included. An error
// does not make the store unusable: it is then empty and can be read, changed and saved.
Result<void> StoredSettings::Open(const std::string& path) {
    path_ = path.empty() ? DefaultPath() : path;
    values_.clear();
    foreign_.clear();
    dirty_ = false;
    unread_ = false;
    clearedWhileUnread_ = false;
    touchedWhileUnread_.clear();
    LoadError problem;
    switch (ReadInto(values_, foreign_, problem)) {
        case ReadResult::Ok:
        case ReadResult::Missing: return {};
        case ReadResult::Damaged: return problem;
        case ReadResult::Failed:
            // Only this case needs the merge in Save, as the file still holds entries that were
            // not seen; a damaged file counts as read.
            unread_ = true;
            return problem;
    }
    return problem;
}

// Does not convert: a key that holds another type gives the default, just like a missing one.
int StoredSettings::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

// An int is not widened, so a stored 1 gives the default here while 1.0 is found. This is why
// AppendValueText always writes floats with a fraction or an exponent.
float StoredSettings::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string StoredSettings::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

// Follows each change of a single key. The new state replaces an odd entry of that name, and while
// the file is unread the key is noted so that Save does not bring the old value back.
void StoredSettings::Changed(const std::string& key) {
    dirty_ = true;
    foreign_.erase(key);
    if (unread_) touchedWhileUnread_.insert(key);
}

void StoredSettings::SetInt(const std::string& key, int value) {
    values_[key] = value;
    Changed(key);
}

void StoredSettings::SetFloat(const std::string& key, float value) {
    // Writing it would make the whole file unreadable on the next start.
    if (!std::isfinite(value)) {
        Log::Warning("stored setting \"{}\" not set: {} has no stored form", key, value);
        return;
    }
    values_[key] = value;
    Changed(key);
}

void StoredSettings::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    Changed(key);
}

// Entries kept only as raw text do not count, in line with the getters, which give the default for
// them.
bool StoredSettings::Has(const std::string& key) const { return values_.count(key) != 0; }

void StoredSettings::Delete(const std::string& key) {
    // While the file is unread a key may exist there without being known here, so its deletion is
    // recorded even when nothing was erased.
    if (values_.erase(key) != 0 || foreign_.count(key) != 0 || unread_) Changed(key);
}

void StoredSettings::DeleteAll() {
    if (!values_.empty() || !foreign_.empty() || unread_) dirty_ = true;
    values_.clear();
    foreign_.clear();
    if (unread_) {
        // From here on nothing in the unread file is wanted, so single touched keys no longer
        // matter; values set later are in values_ anyway.
        clearedWhileUnread_ = true;
        touchedWhileUnread_.clear();
    }
}

// Merges an unread file if need be, writes the text and replaces the file in one go. Without a
// path it succeeds and writes nothing.
Result<void> StoredSettings::Save() {
    if (path_.empty()) return {};

    if (unread_) {
        // The file held values we never saw: merge them in before replacing it, or leave it alone.
        std::map<std::string, Value> onDisk;
        std::map<std::string, std::string> foreignOnDisk;
        LoadError problem;
        ReadResult result = ReadInto(onDisk, foreignOnDisk, problem);
        // Stops with unread_ and the noted keys unchanged, so a later Save can try the same merge
        // again.
        if (result == ReadResult::Failed) {
            Log::Error("settings not saved: {} could not be read, so it is not replaced", path_);
            return LoadError{.file = path_, .message = "not saved: the file could not be read, so it is not replaced"};
        }
        // A missing or damaged file has nothing to merge, and after DeleteAll its content is not
        // wanted.
        if (result == ReadResult::Ok && !clearedWhileUnread_) {
            for (auto& [key, value] : onDisk) {
                // Suppose the game set coins to 5 and deleted name, and the file holds coins 3,
                // name "A" and volume 0.5. Both touched keys are skipped and volume is added,
                // which leaves coins 5 and volume 0.5.
                if (!touchedWhileUnread_.count(key)) values_.emplace(key, std::move(value));
            }
            for (auto& [key, raw] : foreignOnDisk) {
                if (!touchedWhileUnread_.count(key) && !values_.count(key)) foreign_.emplace(key, std::move(raw));
            }
        }
        // The file's entries are now in memory, so even if the write below fails, the next Save
        // needs no second merge.
        unread_ = false;
        clearedWhileUnread_ = false;
        touchedWhileUnread_.clear();
    }

    // Keys in order, values of ours and the odd ones read but never replaced side by side (ours win
    // a shared key). The game saves with every coin: the text reuses one buffer.
    std::string& text = text_;
    text.assign("{");
    bool first = true;
    auto ours = values_.begin();
    auto odd = foreign_.begin();
    while (ours != values_.end() || odd != foreign_.end()) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        // Both maps are sorted, so taking the smaller front key each time gives one sorted list.
        // On equal keys ours is written and the odd one skipped, since a key may appear only once.
        if (odd == foreign_.end() || (ours != values_.end() && ours->first <= odd->first)) {
            if (odd != foreign_.end() && odd->first == ours->first) ++odd;
            AppendJsonString(text, ours->first);
            text += ": ";
            AppendValueText(text, ours->second);
            ++ours;
        } else {
            AppendJsonString(text, odd->first);
            text += ": ";
            // Already JSON text, so it goes in without quoting.
            text += odd->second;
            ++odd;
        }
    }
    // With no entries the file becomes {} and a line end.
    text += first ? "}\n" : "\n}\n";

    std::string error;
    // On failure dirty_ stays set, so a later Save or the exit handler tries again.
    if (!Storage::Current().Replace(path_, text, error)) {
        Log::Error("settings not saved to {}: {}", path_, error);
        return LoadError{.file = path_, .message = "not saved: " + error};
    }
    dirty_ = false;
    return {};
}

// Clears memory only and leaves the file alone. With the path empty, Save and the exit handler
// write nothing until the next Open.
void StoredSettings::ResetForTests() {
    values_.clear();
    foreign_.clear();
    path_.clear();
    dirty_ = false;
    unread_ = false;
    clearedWhileUnread_ = false;
    touchedWhileUnread_.clear();
}

}  // namespace engine
