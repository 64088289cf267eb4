// falbrix-cli: inspects and writes Falbrix files from the command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "data/currency_table.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "tools/book_commands.h"
#include "tools/json_dump.h"
#include "tools/play_command.h"
#include "tools/report_command.h"
#include "tools/view_commands.h"

namespace falbrix {
namespace {

constexpr const char* kUsage =
    "usage: falbrix-cli new FILE      write a new empty portfolio\n"
    "       falbrix-cli check FILE    test whether FILE is a readable portfolio\n"
    "       falbrix-cli dump FILE     print a portfolio, currency or settings file as JSON\n";

int Usage() {
    std::cerr << kUsage << kBookCommandsUsage << kViewCommandsUsage << kReportCommandUsage
              << kPlayUsage;
    return 1;
}

int Fail(const std::string& message) {
    std::cerr << "falbrix-cli: " << message << "\n";
    return 1;
}

int New(const std::string& path) {
    if (!WritePortfolioFile(path, FileVersion{}, PortfolioFileContent{}))
        return Fail("cannot write " + path);
    return 0;
}

int Check(const std::string& path) {
    PortfolioFileContent content;
    const ReadStatus status = ReadPortfolioFile(path, FileVersion{}.version, content);
    if (!status.ok()) return Fail(path + ": " + status.message);
    std::cout << "ok\n";
    return 0;
}

int Dump(const std::string& path) {
    // The first type number tells which kind of file this is.
    std::vector<std::uint8_t> head;
    if (!ReadFilePrefix(path, 2, head)) return Fail("cannot open " + path);
    if (head.size() < 2) return Fail(path + ": too short for any Falbrix file");
    const auto type = static_cast<StoredType>(static_cast<std::int16_t>(head[0] | (head[1] << 8)));
    switch (type) {
        case StoredType::kFileVersion: {
            PortfolioFileContent content;
            const ReadStatus status = ReadPortfolioFile(path, FileVersion{}.version, content);
            if (!status.ok()) return Fail(path + ": " + status.message);
            std::cout << PortfolioFileJson(FileVersion{}, content).dump(2) << "\n";
            return 0;
        }
        case StoredType::kCurrencyTable: {
            CurrencyTable table = CurrencyTable::Defaults();
            if (!LoadCurrencyTable(path, table).ok)
                return Fail(path + ": currency table ends early");
            std::cout << CurrencyTableJson(table).dump(2) << "\n";
            return 0;
        }
        case StoredType::kProgramSettings: {
            ProgramSettings settings;
            if (!LoadSettings(path, settings).ok) return Fail(path + ": settings end early");
            std::cout << SettingsJson(settings).dump(2) << "\n";
            return 0;
        }
        default:
            return Fail(path + ": not a portfolio, currency or settings file");
    }
}

int Run(const std::vector<std::string>& args) {
    if (!args.empty() && IsBookCommand(args[0]))
        return RunBookCommand(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && IsViewCommand(args[0]))
        return RunViewCommand(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "play")
        return RunPlayCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "report")
        return RunReportCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() != 2) return Usage();
    const std::string& command = args[0];
    if (command == "new") return New(args[1]);
    if (command == "check") return Check(args[1]);
    if (command == "dump") return Dump(args[1]);
    return Usage();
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
