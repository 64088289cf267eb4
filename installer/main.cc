// install: the installer of Falbrix, started from the distribution folder.
// Drive A is the folder it lies in, drive C the user's home folder.
//
// install --play SCRIPT plays a macro script instead of showing windows (see
// docs/scripting.md): the transcript goes to standard output; the exit code
// is 0 when the script ran exactly as written, 1 with the first difference
// on standard error, 2 when the script cannot be read.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "installer/setup_talk.h"
#include "platform/play_host.h"
#include "platform/qt/run_with_qt.h"

namespace {

using namespace falbrix;

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid())) return user->pw_dir;
    return std::filesystem::current_path();
}

std::filesystem::path Medium(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    return std::filesystem::absolute(argv0).parent_path();
}

int Play(const char* script, const installer::Drives& drives,
         const installer::ShellFolders& folders) {
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "install: cannot read " << script << "\n";
        return 2;
    }
    platform::PlayHost host(std::cout);
    std::string error;
    if (!host.Load(text.str(), &error)) {
        std::cerr << "install: " << script << ": " << error << "\n";
        return 2;
    }
    const auto difference = host.Run([&] { installer::RunSetupTalk(host, drives, folders); });
    if (difference) {
        std::cerr << *difference << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const installer::Drives drives(Medium(argv[0]), HomeFolder());
    const installer::ShellFolders folders = installer::ShellFolders::FromEnvironment();
    if (argc >= 2 && std::string_view(argv[1]) == "--play") {
        if (argc != 3) {
            std::cerr << "usage: install [--play SCRIPT]\n";
            return 2;
        }
        return Play(argv[2], drives, folders);
    }
    return platform::RunWithQt(
        argc, argv,
        [&](platform::Host& host, const std::vector<std::string>&) {
            return installer::RunSetupTalk(host, drives, folders);
        },
        "SetupTalk", "SETUP");
}
