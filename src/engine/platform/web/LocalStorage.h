#pragma once
#include "engine/io/Storage.h"

namespace engine {

/// Storage in the browser's local storage, so what the game keeps survives a reload. Each name is one
/// item, and setting an item replaces it whole. Lines appended go to the console.
class LocalStorage final : public Storage {
public:
    /// False when the page has no usable local storage (private mode, turned off).
    static bool Available();
    ReadStatus Read(const std::string& name, std::string& out, std::string& error) override;
    bool Replace(const std::string& name, const std::string& text, std::string& error) override;
    bool Append(const std::string& name, const std::string& line, std::string& error) override;
    std::string SetAside(const std::string& name) override;
};

}  // namespace engine
