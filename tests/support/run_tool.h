// Runs a command-line tool of the build as a user would, output captured.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/file_io.h"
#include "support/temp_dir.h"

namespace falbrix::testing {

struct ToolResult {
    int exitCode = -1;
    bool signalled = false;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path) {
    FileBytes bytes;
    ReadWholeFile(path, 1 << 26, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `tool args` in the directory `dir`; stdout and stderr go to files there.
inline ToolResult RunTool(const std::string& tool, const TempDir& dir, const std::string& args) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const std::string command =
        "cd '" + dir.Path() + "' && '" + tool + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ToolResult r;
    r.signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

// A copy of tool in its own folder of dir, without the modules that lie
// next to the tool in the build; its path.
inline std::string CopyAlone(const std::string& tool, const TempDir& dir) {
    const std::filesystem::path folder = std::filesystem::path(dir.Path()) / "alone";
    std::filesystem::create_directory(folder);
    const std::filesystem::path copy = folder / std::filesystem::path(tool).filename();
    std::filesystem::copy_file(tool, copy);
    return copy.string();
}

}  // namespace falbrix::testing
