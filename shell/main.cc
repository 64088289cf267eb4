// falbrix: the portfolio program. An optional argument names a portfolio
// file to load right after start.
#include <string>
#include <vector>

#include "platform/qt/run_with_qt.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    return falbrix::platform::RunWithQt(
        argc, argv, [](falbrix::platform::Host& host, const std::vector<std::string>& args) {
            return falbrix::shell::RunProgram(host, args);
        });
}
