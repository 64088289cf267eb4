// install: the installer of Falbrix, started from the distribution folder.
// Drive A is the folder it lies in, drive C the user's home folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/setup_talk.h"
#include "platform/qt/run_with_qt.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    using namespace falbrix;
    const installer::Drives drives(Medium(argv[0]), HomeFolder());
    const installer::ShellFolders folders = installer::ShellFolders::FromEnvironment();
    return platform::RunWithQt(
        argc, argv,
        [&](platform::Host& host, const std::vector<std::string>&) {
            return installer::RunSetupTalk(host, drives, folders);
        },
        "SetupTalk", "SETUP");
}
