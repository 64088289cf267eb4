/*
 * Runs the built command line program as a separate process and judges it by exit status, stdout
 * and stderr. Files come from the library's own writers or from the program itself, are placed in
 * a temporary folder that each test creates for itself, and dumps are read back as JSON and
 * compared with the values put in. Further tests hold the help text to a table of commands and
 * read the dynamic sections of the built binaries, so that heavy libraries stay out of programs
 * that should start without them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "data/startup.h"
#include "support/run_tool.h"

namespace falbrix {
namespace {

using Result = testing::ToolResult;

// The arguments form one string, which is why callers put quotes around paths.
Result RunCli(const testing::TempDir& dir, const std::string& args) {
    return testing::RunTool(FALBRIX_CLI, dir, args);
}

// A fresh file has to pass the program's own check, so writer and reader are tested against each
// other. The size is fixed as well, which catches a change of layout that both sides would share.
TEST(Cli, NewWritesTheEmptyPortfolioAndCheckAcceptsIt) {
    testing::TempDir dir;
    const std::string file = dir.File("neu.fbq");
    ASSERT_EQ(RunCli(dir, "new '" + file + "'").exitCode, 0);
    EXPECT_EQ(std::filesystem::file_size(file), kEmptyPortfolioFileSize);
    const Result check = RunCli(dir, "check '" + file + "'");
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, "ok\n");
}

TEST(Cli, DumpShowsEveryFieldUnderItsName) {
    testing::TempDir dir;
    PortfolioFileContent content;
    Position p;
    p.SetTitle("Münchener Rück");
    p.SetNominal(40);
    p.SetPurchasePrice(0.85);
    p.SetPurchaseDate("15.03.93");
    p.SetKind(2);
    content.portfolio.positions.SetAddMode();
    content.portfolio.positions.Put(p, true);
    SpareEntry spare;
    // These two bytes mark the ends of the entry. Byte 0 begins the name, and byte 64 has to come
    // out as the last byte of the data: 96 hex digits are 48 bytes, so the data covers bytes 17 to
    // 64.
    spare.Bytes()[0] = 'X';
    spare.Bytes()[64] = 0xFE;
    content.spare.Restore({spare}, 100, 10, 0, true);
    const std::string file = dir.File("depot.fbq");
    ASSERT_TRUE(WritePortfolioFile(file, FileVersion{}, content));

    const Result dump = RunCli(dir, "dump '" + file + "'");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto j = nlohmann::json::parse(dump.out);
    EXPECT_EQ(j["FileVersion"], 1);
    const auto& portfolio = j["Portfolio"];
    EXPECT_EQ(portfolio["Count"], 1);
    EXPECT_EQ(portfolio["Limit"], 100);
    EXPECT_EQ(portfolio["Delta"], 10);
    EXPECT_EQ(portfolio["AddMode"], false);
    const auto& position = portfolio["Positions"][0];
    // Comparing the number of members with the field table makes a field that is missing from the
    // dump fail here, even if no line below names it.
    EXPECT_EQ(position.size(), Position::kFields.size());
    EXPECT_EQ(position["Title"], "Münchener Rück");
    // 0.85 has no exact binary form and loses digits in the file's shorter real format. The
    // expected value takes the same rounding, so exact comparison works; a plain 0.85 would not
    // match.
    EXPECT_EQ(position["PurchasePrice"].get<double>(), RoundToReal48(0.85));
    EXPECT_EQ(position["Kind"], 2);
    EXPECT_EQ(position["PurchaseDate"], "15.03.93");
    const auto& header = portfolio["Header"];
    EXPECT_EQ(header.size(), PortfolioHeader::kFields.size());
    EXPECT_EQ(header["StopLossFactor"].size(), 6u);
    EXPECT_EQ(header["SaleFeeFactor"][5].get<double>(), RoundToReal48(0.985));
    EXPECT_EQ(header["AccessPrompt"], 0);
    EXPECT_EQ(header["HeaderMark"], 66);
    EXPECT_EQ(header["TradeCurrency"], "DM");
    EXPECT_EQ(j["TransactionList"]["Positions"].size(), 0u);
    // The spare list was restored with add mode on and must show it, while the portfolio above
    // shows false. A dump that printed a constant would fail one of the two.
    EXPECT_EQ(j["SpareList"]["AddMode"], true);
    EXPECT_EQ(j["SpareList"]["Entries"][0]["Name"], "X");
    const std::string data = j["SpareList"]["Entries"][0]["Data"];
    EXPECT_EQ(data.size(), 96u);
    EXPECT_EQ(data.substr(94), "fe");
}

TEST(Cli, DumpRecognisesTheConfigurationFiles) {
    testing::TempDir dir;
    // The temporary object is needed only for its effect: afterwards the folder holds the two
    // configuration files read below.
    StartupData(dir.Path());
    const Result currencies = RunCli(dir, "dump '" + dir.File("Waehrung.W10") + "'");
    ASSERT_EQ(currencies.exitCode, 0) << currencies.err;
    const auto table = nlohmann::json::parse(currencies.out)["CurrencyTable"];
    ASSERT_EQ(table.size(), 20u);
    // The parser accepts only valid UTF-8, so names with umlauts also test the conversion of the
    // text.
    EXPECT_EQ(table[10]["Name"], "Öst. Schilling");
    EXPECT_EQ(table[10]["Code"], "ÖS");
    EXPECT_EQ(table[1]["Rate"].get<double>(), RoundToReal48(1.6135));
    const Result settings = RunCli(dir, "dump '" + dir.File("Falkonf.cfg") + "'");
    ASSERT_EQ(settings.exitCode, 0) << settings.err;
    // Parsed values are compared, so spacing and member order do not matter, but an extra or
    // missing member fails.
    EXPECT_EQ(nlohmann::json::parse(settings.out),
              nlohmann::json::parse(R"({"ProgramSettings": {"FontSize": 0, "DataVersion": 1}})"));
}

TEST(Cli, ErrorsGoToStderrWithStatusOne) {
    testing::TempDir dir;
    // Starting from a valid encoding leaves the count as the only damage, so the error must come
    // from checking it.
    std::vector<std::uint8_t> damaged = EncodePortfolioFile(FileVersion{}, PortfolioFileContent{});
    damaged[6] = 0xFF;  // count -1
    damaged[7] = 0xFF;
    ASSERT_TRUE(WriteFileAtomically(dir.File("bad.fbq"), damaged));
    ASSERT_TRUE(WriteFileAtomically(dir.File("short.cfg"), std::vector<std::uint8_t>{0x68, 0, 1}));
    // The cases cover damaged content, a missing file, one that is too short, a folder in place of
    // a file, a target whose folder does not exist, an unknown command and no command.
    const std::string cases[] = {
        "check '" + dir.File("bad.fbq") + "'",
        "dump '" + dir.File("bad.fbq") + "'",
        "check '" + dir.File("missing.fbq") + "'",
        "dump '" + dir.File("short.cfg") + "'",
        "dump '" + dir.Path() + "'",
        "new '" + dir.File("no/such/dir.fbq") + "'",
        "frobnicate x",
        "",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const Result r = RunCli(dir, args);
        // A crash also ends the program without success; this tells it apart from an orderly error
        // exit.
        EXPECT_FALSE(r.signalled);
        EXPECT_EQ(r.exitCode, 1);
        // Nothing may reach stdout, so a dump must not print part of its JSON before it finds the
        // error.
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

// --help lists every command on stdout; the same text is the usage a wrong
// call gets on stderr.
TEST(Cli, HelpListsEveryCommandWithItsUsage) {
    testing::TempDir dir;
    const Result help = RunCli(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    const struct {
        const char* name;
        const char* arguments;
    } commands[] = {
        {"new", "FILE"},
        {"check", "FILE"},
        {"dump", "FILE"},
        {"list", "FILE --view 0|1|2|3"},
        {"balance", "FILE"},
        {"sums", "FILE"},
        {"transactions-balance", "FILE"},
        {"year-end", "FILE"},
        {"transactions", "FILE --view 0|1|2"},
        {"analysis", "FILE --line N --page 1|2"},
        {"report", "FILE --kind depot|transaktionen [--pdf OUT]"},
        {"chart", "FILE --kind posten|gattung|waehrung|gewinn|spanne"},
        {"play", "FILE SCRIPT [--today TT.MM.JJ] [--currencies FILE] [--save OUT]"},
        {"update-prices", "FILE [--source TEMPLATE]... [--assign-symbol WKN=SYMBOL]..."},
        {"update-rates", "[--url URL] [--hist-url URL] [--currencies FILE] [--portfolio FILE]"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        // The blank after the name keeps "transactions" from being satisfied by the line for
        // "transactions-balance".
        EXPECT_NE(help.out.find(std::string(" falbrix-cli ") + c.name + " " + c.arguments),
                  std::string::npos)
            << help.out;
    }
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(help.out.rfind("usage: falbrix-cli new FILE", 0), 0u);

    // Surplus arguments count as wrong calls too, even after --help.
    for (const std::string args : {"", "frobnicate x", "--help x", "new a b"}) {
        SCOPED_TRACE(args);
        const Result usage = RunCli(dir, args);
        EXPECT_EQ(usage.exitCode, 1);
        EXPECT_EQ(usage.out, "");
        EXPECT_EQ(usage.err, help.out);
    }
}

// The NEEDED entries of a program's or library's dynamic section.
std::vector<std::string> NeededLibraries(const std::string& file) {
    testing::TempDir dir;
    const Result r = testing::RunTool("readelf", dir, "-d '" + file + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> needed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Other entries also carry a name in brackets, hence the test for the tag. From "(NEEDED)
        // Shared library: [libc.so.6]" the nine characters between the brackets are kept.
        const auto open = line.find("(NEEDED)"), name = line.find('[');
        if (open != std::string::npos && name != std::string::npos)
            needed.push_back(line.substr(name + 1, line.find(']') - name - 1));
    }
    return needed;
}

// The commands without PDF load no Qt: falbrix-cli needs no Qt library,
// the Qt output module next to it does. Neither falbrix-cli nor the window
// program needs libcurl: the fetcher module beside each does.
TEST(Cli, LinksNeitherQtNorZipNorCurlButItsModulesDo) {
    const auto count = [](const std::vector<std::string>& needed, const char* part) {
        return std::count_if(needed.begin(), needed.end(), [&](const std::string& library) {
            return library.find(part) != std::string::npos;
        });
    };
    const std::vector<std::string> cli = NeededLibraries(FALBRIX_CLI);
    // Proves that the list was really read; with an empty one, the zero counts below would pass
    // without testing anything.
    EXPECT_NE(std::find(cli.begin(), cli.end(), "libc.so.6"), cli.end());
    EXPECT_EQ(count(cli, "Qt"), 0) << ::testing::PrintToString(cli);

    // libzip, and libcrypto behind it, are opened only when a zip of rates
    // is read, SQLite only when the price archive is, not at every start.
    for (const char* library : {"libzip", "libcrypto", "libsqlite3"}) {
        // Compares the start of the name here, where the counter above accepts the part anywhere.
        EXPECT_EQ(
            std::count_if(cli.begin(), cli.end(),
                          [&](const std::string& needed) { return needed.rfind(library, 0) == 0; }),
            0)
            << library << " in " << ::testing::PrintToString(cli);
    }

    const auto folder = std::filesystem::path(FALBRIX_CLI).parent_path();
    const std::vector<std::string> output =
        NeededLibraries((folder / "falbrix-qt-output.so").string());
    EXPECT_GT(count(output, "Qt"), 0) << ::testing::PrintToString(output);

    const std::vector<std::string> program = NeededLibraries(FALBRIX_PROGRAM);
    EXPECT_GT(count(program, "Qt"), 0) << ::testing::PrintToString(program);
    for (const auto& [name, needed] :
         {std::pair{"falbrix-cli", cli}, std::pair{"falbrix", program}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count(needed, "libcurl"), 0) << ::testing::PrintToString(needed);
    }
    // Both folders are examined, since each program needs the module in its own folder. If one is
    // absent, its list stays empty and the count of 1 fails.
    for (const auto& beside : {folder, std::filesystem::path(FALBRIX_PROGRAM).parent_path()}) {
        SCOPED_TRACE(beside.string());
        const std::vector<std::string> fetcher =
            NeededLibraries((beside / "falbrix-fetch.so").string());
        EXPECT_EQ(count(fetcher, "libcurl"), 1) << ::testing::PrintToString(fetcher);
        EXPECT_EQ(count(fetcher, "Qt"), 0) << ::testing::PrintToString(fetcher);
    }
}

}  // namespace
}  // namespace falbrix
