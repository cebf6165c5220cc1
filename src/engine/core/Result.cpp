/*
 * Builds the readable text of load errors and wraps an error in the context of whatever holds it.
 * At either extends the field path or flattens the whole inner error into the message, and Text
 * joins the non-empty parts with colons.
 */
#include "engine/core/Result.h"

namespace engine {
namespace {
void Append(std::string& out, std::string_view part) {
    if (part.empty()) return;
    if (!out.empty()) out += ": ";
    out += part;
}
}  // namespace

std::string LoadError::Text() const {
    std::string out = file;
    if (!file.empty() && line > 0) {
        out += ':';
        out += std::to_string(line);
        if (column > 0) {
            out += ':';
            out += std::to_string(column);
        }
    }
    Append(out, objectPath);
    Append(out, field);
    Append(out, message);
    return out;
}

LoadError LoadError::At(std::string_view outerFile, std::string_view outerObjectPath,
                        std::string_view outerField) && {
    LoadError out;
    out.file = outerFile;
    out.objectPath = outerObjectPath;
    // In("levels") on an error with field "[2]" gives "levels: [2]" and keeps the message
    // separate.
    if (file.empty() && objectPath.empty()) {
        // Only a field and a message: the field path grows, the rest stays readable by part.
        out.field = outerField;
        Append(out.field, field);
        out.message = std::move(message);
    } else {
        out.field = outerField;
        // Text() carries the inner file and position into the message, since out has its own file
        // and no line.
        out.message = Text();
    }
    return out;
}

namespace result_detail {
std::string JoinLines(const LoadErrors& errors) {
    std::string m;
    for (size_t i = 0; i < errors.size(); ++i) {
        if (i) m += "\n";
        m += errors[i].Text();
    }
    return m;
}
}  // namespace result_detail

}  // namespace engine
