#pragma once
#include <string>

#include "engine/io/Storage.h"

namespace engine {

/// Storage in files. Replace writes a temporary file, syncs it and renames it over the old one.
class FileStorage final : public Storage {
public:
    ReadStatus Read(const std::string& name, std::string& out, std::string& error) override;
    bool Replace(const std::string& name, const std::string& text, std::string& error) override;
    bool Append(const std::string& name, const std::string& line, std::string& error) override;
    std::string SetAside(const std::string& name) override;

private:
    struct Names {
        std::string name, temp, dir;
    };
    Names replaced_;  ///< of the file last replaced
};

}  // namespace engine
