// The program's entry into Qt. Free of Qt itself, so that main() stays plain.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace falbrix::platform {

// Creates the Qt application (German; the application's name and the
// picture of its windows' icon as given), runs the program with a Qt host and
// returns its exit code. The program gets the arguments that Qt leaves over
// once it has taken its own options (-style, -platform, ...), without the
// program name.
int RunWithQt(int argc, char** argv,
              const std::function<int(Host&, const std::vector<std::string>&)>& program,
              std::string_view applicationName = "Falbrix", std::string_view icon = "DEPOT");

}  // namespace falbrix::platform
