// falbrix-cli report: the lines of a printed report, or its PDF.
#pragma once

#include <string>
#include <vector>

namespace falbrix {

// Runs `report` on the arguments after the command; the exit status.
int RunReportCommand(const std::vector<std::string>& args);

extern const char* const kReportCommandUsage;

}  // namespace falbrix
