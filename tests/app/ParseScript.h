#pragma once
// The input-script parse as the app tests read it: the actions, or the error's text.
#include <string>
#include <utility>
#include <vector>

#include "app/InputScript.h"

inline bool ParseScript(const std::string& text, const std::string& file, std::vector<app::ScriptAction>& out,
                        std::string& error) {
    engine::Result<std::vector<app::ScriptAction>> parsed = app::ParseInputScript(text, file);
    if (!parsed) {
        error = parsed.Message();
        return false;
    }
    out = std::move(*parsed);
    return true;
}
