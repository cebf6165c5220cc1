#pragma once
// The bot's balance report: every level of a range played for each seed from fresh settings, written
// as a Markdown table and the same rows as JSON beside it.
#include <cstdint>
#include <string>

#include "app/Bot.h"
#include "app/HostOptions.h"

namespace app {

/// "A-B" or "A" into the first and last level; empty leaves both 0.
bool ParseLevelRange(const std::string& text, int& first, int& last, std::string& error);
/// The JSON file written beside a report: its extension replaced (or added) by ".json".
std::string ReportJsonPath(const std::string& markdownFile);
/// One line about a played level, for standard error.
std::string BotGameLine(const BotGame& g, uint64_t seed);
/// Resident memory of this process in kilobytes; 0 where it cannot be read.
long ResidentKilobytes();
/// Plays the report the options ask for and returns the exit code.
int RunBotReport(const HostOptions& options);

}  // namespace app
