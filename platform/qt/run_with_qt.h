// The program's entry into Qt. Free of Qt itself, so that main() stays plain.
#pragma once

#include <functional>

#include "platform/host.h"

namespace falbrix::platform {

// Creates the Qt application ("Falbrix", German), runs the program with a
// Qt host and returns its exit code.
int RunWithQt(int argc, char** argv, const std::function<int(Host&)>& program);

}  // namespace falbrix::platform
