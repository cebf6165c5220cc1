#pragma once
#include <string>
#include <vector>

#include "app/HostOptions.h"

namespace app {

/// Runs the game as the options say and returns the process exit code.
int RunHost(const HostOptions& options);

bool ParseSize(const std::string& text, int& width, int& height, std::string& error);
bool ParseScreenshots(const std::vector<std::string>& shotArgs, std::vector<Screenshot>& out, std::string& error);

}  // namespace app
