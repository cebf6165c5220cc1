#pragma once
// Reads plain records from JSON by field name. A record lists its fields once:
//   template <typename R> void Fields(R& r) { r("id", id); r("showAd", showAd); }
// Absent fields keep their defaults, unknown ones are ignored, a value of the wrong type is an error
// naming the field's path ("levels[2].id").
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Result.h"

namespace game {

class JsonRecordReader {
public:
    JsonRecordReader(const nlohmann::json& object, std::string path, engine::LoadError& error)
        : object_(object), path_(std::move(path)), error_(error) {}

    template <typename V>
    void operator()(const char* name, V& out) {
        if (failed()) return;
        auto it = object_.find(name);
        if (it == object_.end() || it->is_null()) return;
        Read(*it, out, path_.empty() ? std::string(name) : path_ + "." + name);
    }

    /// Reads a whole record from an object; the error's field is the path of the value that was wrong.
    template <typename S>
    static engine::Result<void> ReadRecord(const nlohmann::json& j, S& out, const std::string& path = {}) {
        engine::LoadError error;
        ReadInto(j, out, path, error);
        if (!error.message.empty()) return error;
        return {};
    }

private:
    static std::string Where(const std::string& path) { return path.empty() ? std::string("the root") : path; }
    bool failed() const { return !error_.message.empty(); }

    template <typename S>
    static void ReadInto(const nlohmann::json& j, S& out, const std::string& path, engine::LoadError& error) {
        if (!j.is_object()) {
            error = {.field = Where(path), .message = std::string("expected an object, found ") + j.type_name()};
            return;
        }
        JsonRecordReader r(j, path, error);
        out.Fields(r);
    }

    void Fail(const std::string& path, const char* expected, const nlohmann::json& j) {
        error_ = {.field = Where(path), .message = std::string("expected ") + expected + ", found " + j.type_name()};
    }

    void Read(const nlohmann::json& j, int& out, const std::string& path) {
        if (!j.is_number_integer()) return Fail(path, "an integer", j);
        // A value beyond int would otherwise wrap silently (3000000000 coins reading as a debt).
        const bool fits = j.is_number_unsigned()
                              ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                              : j.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    j.get<int64_t>() <= std::numeric_limits<int>::max();
        if (fits) out = j.get<int>();
        else error_ = {.field = Where(path), .message = j.dump() + " is out of the integer range"};
    }
    void Read(const nlohmann::json& j, float& out, const std::string& path) {
        if (j.is_number()) out = j.get<float>();
        else Fail(path, "a number", j);
    }
    void Read(const nlohmann::json& j, bool& out, const std::string& path) {
        if (j.is_boolean()) out = j.get<bool>();
        else Fail(path, "true or false", j);
    }
    void Read(const nlohmann::json& j, std::string& out, const std::string& path) {
        if (j.is_string()) out = j.get<std::string>();
        else Fail(path, "a string", j);
    }
    template <typename V>
    void Read(const nlohmann::json& j, std::vector<V>& out, const std::string& path) {
        if (!j.is_array()) return Fail(path, "a list", j);
        std::vector<V> values(j.size());
        for (size_t i = 0; i < j.size() && !failed(); ++i) Read(j[i], values[i], path + "[" + std::to_string(i) + "]");
        if (!failed()) out = std::move(values);
    }
    template <typename S, typename = decltype(std::declval<S&>().Fields(std::declval<JsonRecordReader&>()))>
    void Read(const nlohmann::json& j, S& out, const std::string& path) {
        ReadInto(j, out, path, error_);
    }

    const nlohmann::json& object_;
    std::string path_;
    engine::LoadError& error_;
};

}  // namespace game
