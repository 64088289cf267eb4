/*
 * Creates an empty portfolio, tests whether one can be opened, and prints a stored file as JSON.
 * Opening goes through OpenForCli, so sealed portfolios work with a code, while Dump first looks
 * at the start of the file to choose the matching loader. Errors end in CliFail and its exit
 * status 1.
 */
#include "tools/file_commands.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "arithmetic/save_load.h"
#include "arithmetic/sealed_file.h"
#include "data/currency_table.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "tools/cli_code.h"
#include "tools/json_dump.h"

namespace falbrix {

namespace {

int New(const CliOptions& o) {
    if (!WritePortfolioFile(o.file, FileVersion{}, PortfolioFileContent{}))
        return CliFail("cannot write " + o.file);
    return 0;
}

int Check(const CliOptions& o) {
    PortfolioFileContent content;
    // Without a currency table the portfolio is only opened, not prepared for calculating; reading
    // it is all this test needs.
    if (const auto failure = OpenForCli(o, nullptr, content)) return CliFail(*failure);
    std::cout << "ok\n";
    return 0;
}

int Dump(const CliOptions& o) {
    const std::string& path = o.file;
    // The first type number tells which kind of file this is.
    std::vector<std::uint8_t> head;
    // Long enough to recognize a sealed file; a shorter file gives a shorter head, hence the size
    // test before head[1] is used.
    if (!ReadFilePrefix(path, kSealedMagic.size(), head)) return CliFail("cannot open " + path);
    if (head.size() < 2) return CliFail(path + ": too short for any Falbrix file");
    // A sealed file begins with its magic instead of a type number, so it is recognized first and
    // sent the way of a portfolio. Otherwise the first two bytes are a signed number, low byte
    // first: 34 12 gives 0x1234, FF FF gives -1.
    const auto type =
        IsSealedImage(head)
            ? StoredType::kFileVersion
            : static_cast<StoredType>(static_cast<std::int16_t>(head[0] | (head[1] << 8)));
    switch (type) {
        case StoredType::kFileVersion: {
            PortfolioFileContent content;
            if (const auto failure = OpenForCli(o, nullptr, content)) return CliFail(*failure);
            std::cout << PortfolioFileJson(FileVersion{}, content).dump(2) << "\n";
            return 0;
        }
        case StoredType::kCurrencyTable: {
            CurrencyTable table = CurrencyTable::Defaults();
            if (!LoadCurrencyTable(path, table).ok)
                return CliFail(path + ": currency table ends early");
            std::cout << CurrencyTableJson(table).dump(2) << "\n";
            return 0;
        }
        case StoredType::kProgramSettings: {
            ProgramSettings settings;
            if (!LoadSettings(path, settings).ok) return CliFail(path + ": settings end early");
            std::cout << SettingsJson(settings).dump(2) << "\n";
            return 0;
        }
        // The cast above accepts any 16-bit number, so a foreign file ends here.
        default:
            return CliFail(path + ": not a portfolio, currency or settings file");
    }
}

// These take FILE and nothing else.
const CliArguments kFileOnly{{}, 0, "", true};

}  // namespace

// kFileOnly is copied into these objects and so must stay defined above them: objects of one
// source file are initialized in the order they are written.
const CliCommand kNewCommand{"new", "new FILE      write a new empty portfolio\n", kFileOnly, New};
const CliCommand kCheckCommand{"check",
                               "check FILE [--code-file F]\n"
                               "              test whether FILE is a readable portfolio\n",
                               kFileOnly, Check};
const CliCommand kDumpCommand{
    "dump",
    "dump FILE [--code-file F]\n"
    "              print a portfolio, currency or settings file as JSON\n",
    kFileOnly, Dump};

}  // namespace falbrix
