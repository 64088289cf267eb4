// falbrix-cli: inspects and writes Falbrix files from the command line.
//
// The commands are registered in one table below. A new command is a
// CliCommand (name, usage lines, arguments, run) in the file of its family,
// declared in that family's header and added to the table; the arguments
// are parsed here, once, before it runs.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/book_commands.h"
#include "tools/chart_command.h"
#include "tools/cli_command.h"
#include "tools/euro_command.h"
#include "tools/export_command.h"
#include "tools/file_commands.h"
#include "tools/history_commands.h"
#include "tools/internet_commands.h"
#include "tools/play_command.h"
#include "tools/price_command.h"
#include "tools/rates_command.h"
#include "tools/report_command.h"
#include "tools/seal_command.h"
#include "tools/view_commands.h"

namespace falbrix {
namespace {

// In the order of the usage text.
const CliCommand* const kCommands[] = {
    &kNewCommand,
    &kCheckCommand,
    &kDumpCommand,
    &kListCommand,
    &kBalanceCommand,
    &kSumsCommand,
    &kTransactionsBalanceCommand,
    &kYearEndCommand,
    &kEuroCommand,
    &kImportPricesCommand,
    &kImportRatesCommand,
    &kUpdatePricesCommand,
    &kUpdateRatesCommand,
    &kPerformanceCommand,
    &kHistoryCommand,
    &kTransactionsCommand,
    &kAnalysisCommand,
    &kReportCommand,
    &kExportCommand,
    &kChartCommand,
    &kPlayCommand,
    &kSealCommand,
    &kUnsealCommand,
};

void WriteUsage(std::ostream& out) {
    const char* prefix = "usage: falbrix-cli ";
    for (const CliCommand* command : kCommands) {
        out << prefix << command->usage;
        prefix = "       falbrix-cli ";
    }
}

int Usage() {
    WriteUsage(std::cerr);
    return 1;
}

const CliCommand* Find(const std::string& name) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CliCommand* c) { return name == c->name; });
    return found == std::end(kCommands) ? nullptr : *found;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "--help") {
        WriteUsage(std::cout);
        return 0;
    }
    const CliCommand* command = args.empty() ? nullptr : Find(args[0]);
    if (!command) return Usage();
    const CliArguments& takes = command->arguments;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (takes.fileOnly) {
        // FILE, and the code of a sealed one.
        CliOptions options;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--code-file" && i + 1 < rest.size() && !options.codeFile)
                options.codeFile = rest[++i];
            else if (options.file.empty() && !rest[i].starts_with("--"))
                options.file = rest[i];
            else
                return Usage();
        }
        if (options.file.empty()) return Usage();
        return command->run(options);
    }
    std::string error;
    const std::optional<CliOptions> options = ParseCliOptions(
        rest, takes.own, error, takes.operands, takes.missing, takes.flags, takes.withoutFile);
    if (!options) return CliFail(error);
    return command->run(*options);
}

}  // namespace
}  // namespace falbrix

int main(int argc, char** argv) {
    try {
        return falbrix::Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "falbrix-cli: " << e.what() << "\n";
        return 1;
    }
}
