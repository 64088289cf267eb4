// falbrix-cli play: the program's own main window and dialogs, driven by a
// macro script instead of a user.
#pragma once

#include "tools/cli_command.h"

namespace falbrix {

extern const CliCommand kPlayCommand;

}  // namespace falbrix
