// One falbrix-cli command as the registry in falbrix_cli.cc knows it: its
// name, its lines of the usage text, what it takes on the command line and
// what it does. Each command family's file defines its commands' units.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/cli_options.h"

namespace falbrix {

// What a command takes after its name. The registry parses it once into
// CliOptions: FILE, `operands` more names, --today, --currencies and the
// command's own options.
struct CliArguments {
    std::vector<std::string> own;  // the command's options that take a value
    std::size_t operands = 0;
    const char* missing = "no portfolio file given";  // the error when names are missing
    // FILE alone and nothing else, not even the shared options; any other
    // arguments show the usage.
    bool fileOnly = false;
    // Options without a value ("--series").
    std::vector<std::string> flags = {};
    // No FILE at all: the command takes options only.
    bool withoutFile = false;
};

struct CliCommand {
    const char* name;
    // The command's lines in the usage text, without "falbrix-cli " before
    // the first: its arguments and what it does.
    const char* usage;
    CliArguments arguments;
    int (*run)(const CliOptions& options);
};

}  // namespace falbrix
