// falbrix-cli play: the program's own main window and dialogs, driven by a
// macro script instead of a user.
#pragma once

#include <string>
#include <vector>

namespace falbrix {

// Runs `play FILE SCRIPT [options]` on the arguments after the command; the exit status.
int RunPlayCommand(const std::vector<std::string>& args);

extern const char* const kPlayUsage;

}  // namespace falbrix
