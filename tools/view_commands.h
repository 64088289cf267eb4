// The falbrix-cli commands that print what the report screens show: the
// lines of the transactions view and of the single-position analysis.
#pragma once

#include <string>
#include <vector>

namespace falbrix {

// Whether command is transactions or analysis.
bool IsViewCommand(const std::string& command);

// Runs it on the arguments after the command; the exit status.
int RunViewCommand(const std::string& command, const std::vector<std::string>& args);

extern const char* const kViewCommandsUsage;

}  // namespace falbrix
