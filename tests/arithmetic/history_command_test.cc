// The price archive as falbrix-cli fills and reads it: every dated row of
// an import, the assignment of foreign ISINs, an old list after a newer
// one, a sealed portfolio's own archive, and the returns and the history
// read back by `performance` and `history`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_sample.h"
#include "data/dates.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "data/price_archive.h"
#include "data/startup.h"
#include "support/run_tool.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::RunCli;
using testing::WknSample;

double CurrentPriceOf(const std::string& path, const std::string& wkn) {
    PortfolioFileContent c;
    EXPECT_TRUE(ReadPortfolioFile(path, 1, c).ok());
    for (const Position& p : c.portfolio.positions.Items())
        if (p.SecurityNo() == wkn) return p.CurrentPrice();
    ADD_FAILURE() << wkn;
    return 0;
}

struct HistoryCommand : ::testing::Test {
    HistoryCommand() { EXPECT_TRUE(WritePortfolioFile(file, FileVersion{}, WknSample())); }
    void WriteCsv(const std::string& name, const std::string& text) const {
        std::ofstream(dir.File(name), std::ios::binary) << text;
    }
    testing::TempDir dir;
    const std::string file = dir.File("depot.fbq");
};

// A history archives every row up to today, before the purchase too; the
// returns come from it, worked by hand: bought 100 at 650 on 05.03.93 (In
// 65000), 660 on the 8th and 670 on the 9th, so V(B) = 67000, the gain
// 2000 and the TTWROR 67000 / 65000 - 1; the row of the 4th, before the
// purchase, is not used for the position's value.
TEST_F(HistoryCommand, AHistoryIsArchivedAndTheReturnsComeFromIt) {
    WriteCsv("723610.csv",
             "Datum;Schluss\n"
             "04.03.1993;640,00\n"
             "08.03.1993;660,00\n"
             "09.03.1993;670,00\n"
             "11.03.1993;680,00\n");
    const testing::ToolResult imported =
        RunCli(dir, "import-prices depot.fbq 723610.csv --today 10.03.93 --save depot.fbq");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.err,
              "1 Position hat einen neuen Kurs.\n"
              "3 Kurse ins Kursarchiv übernommen.\n"
              "Zeile 5: Datum 11.03.93 liegt nach dem heutigen Tag\n");
    EXPECT_EQ(CurrentPriceOf(file, "723610"), 670);

    const testing::ToolResult history = RunCli(dir, "history depot.fbq --wkn 723610");
    ASSERT_EQ(history.exitCode, 0) << history.err;
    EXPECT_EQ(history.out, "04.03.93;640.00\n08.03.93;660.00\n09.03.93;670.00\n");

    const testing::ToolResult figures =
        RunCli(dir, "performance depot.fbq --wkn 723610 --to 09.03.93 --today 10.03.93");
    ASSERT_EQ(figures.exitCode, 0) << figures.err;
    const auto j = nlohmann::json::parse(figures.out);
    EXPECT_EQ(j["From"], "05.03.93");
    EXPECT_EQ(j["To"], "09.03.93");
    EXPECT_DOUBLE_EQ(j["StartValue"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(j["EndValue"].get<double>(), 67000);
    EXPECT_DOUBLE_EQ(j["Inflows"].get<double>(), 65000);
    EXPECT_DOUBLE_EQ(j["Outflows"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(j["Gain"].get<double>(), 2000);
    EXPECT_NEAR(j["TTWROR"].get<double>(), 67000.0 / 65000 - 1, 1e-12);
    EXPECT_NEAR(j["MaxDrawdown"].get<double>(), 0, 1e-12);
    // 3 % in four days is some 1600 % a year, beyond the search's 1000 %:
    // no IRR rather than a guess.
    EXPECT_TRUE(j["IRR"].is_null()) << j["IRR"];

    const testing::ToolResult series =
        RunCli(dir,
               "performance depot.fbq --wkn 723610 --from 07.03.93 --to 09.03.93 --series "
               "--today 10.03.93");
    ASSERT_EQ(series.exitCode, 0) << series.err;
    EXPECT_EQ(series.out,
              "07.03.93;65000.00;65000.00;1.000000\n"
              "08.03.93;66000.00;65000.00;1.015385\n"
              "09.03.93;67000.00;65000.00;1.030769\n");

    // An old list after the history leaves the position at the newer price,
    // and its row is archived all the same.
    WriteCsv("alt.csv", "WKN;Kurs;Datum\n723610;655,00;07.03.1993\n");
    const testing::ToolResult old =
        RunCli(dir, "import-prices depot.fbq alt.csv --today 10.03.93 --save depot.fbq");
    ASSERT_EQ(old.exitCode, 0) << old.err;
    EXPECT_EQ(old.err,
              "0 Positionen haben einen neuen Kurs.\n"
              "1 Kurs ins Kursarchiv übernommen.\n"
              "Zeile 2: das Kursarchiv hat für WKN 723610 einen neueren Kurs (vom 09.03.93), "
              "die Position bleibt\n");
    EXPECT_EQ(CurrentPriceOf(file, "723610"), 670);
    EXPECT_NE(RunCli(dir, "history depot.fbq --wkn 723610").out.find("07.03.93;655.00\n"),
              std::string::npos);
}

// A typed period is held to the first purchase and to today, as the
// window "Wertentwicklung" holds it, so that both show one period.
TEST_F(HistoryCommand, APeriodIsHeldAsTheWindowHoldsIt) {
    WriteCsv("723610.csv", "Datum;Schluss\n08.03.1993;660,00\n");
    ASSERT_EQ(RunCli(dir, "import-prices depot.fbq 723610.csv --today 10.03.93").exitCode, 0);
    struct Case {
        const char* period;
        int exitCode;
        const char* from;  // or the error
        const char* to;
    };
    const Case cases[] = {
        {"--from 01.03.93 --to 09.03.93", 0, "05.03.93", "09.03.93"},
        {"--to 12.03.93", 0, "05.03.93", "10.03.93"},
        {"--from 06.03.93", 0, "06.03.93", "10.03.93"},
        {"--from 11.03.93", 1, "--from is after today", nullptr},
        {"--to 01.03.93", 1, "the period ends before the first purchase (05.03.93)", nullptr},
        {"--from 09.03.93 --to 08.03.93", 1, "--from is after --to", nullptr},
        {"--from 31.02.93", 1, "--from takes a date TT.MM.JJ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const testing::ToolResult r =
            RunCli(dir, std::string("performance depot.fbq --today 10.03.93 ") + c.period);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find(c.from), std::string::npos) << r.err;
            continue;
        }
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["From"], c.from);
        EXPECT_EQ(j["To"], c.to);
    }
}

// A foreign ISIN reaches its position once it is assigned; the archive
// remembers the assignment for the next import.
TEST_F(HistoryCommand, AnAssignedIsinIsRemembered) {
    WriteCsv("isin.csv", "ISIN;Kurs;Datum\nUS0970231058;45,50;09.03.1993\n");
    const testing::ToolResult unassigned =
        RunCli(dir, "import-prices depot.fbq isin.csv --today 10.03.93");
    ASSERT_EQ(unassigned.exitCode, 0) << unassigned.err;
    EXPECT_EQ(unassigned.err,
              "0 Positionen haben einen neuen Kurs.\n"
              "0 Kurse ins Kursarchiv übernommen.\n"
              "Zeile 2: ISIN US0970231058 enthält keine deutsche WKN\n");
    struct Refused {
        const char* assign;
        const char* err;
    };
    const Refused refused[] = {
        {"US0970231059=850471", "--assign takes ISIN=WKN with a valid ISIN"},
        {"US0970231058", "--assign takes ISIN=WKN with a valid ISIN"},
        {"US0970231058=999999", "no position has the WKN 999999"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.assign);
        const testing::ToolResult result =
            RunCli(dir, std::string("import-prices depot.fbq isin.csv --assign ") + r.assign);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(r.err), std::string::npos) << result.err;
    }
    const testing::ToolResult assigned =
        RunCli(dir,
               "import-prices depot.fbq isin.csv --assign us0970231058=850471 --today 10.03.93 "
               "--save depot.fbq");
    ASSERT_EQ(assigned.exitCode, 0) << assigned.err;
    EXPECT_EQ(assigned.err,
              "1 Position hat einen neuen Kurs.\n1 Kurs ins Kursarchiv übernommen.\n");
    EXPECT_EQ(CurrentPriceOf(file, "850471"), 45.5);

    WriteCsv("isin2.csv", "ISIN;Kurs;Datum\nUS0970231058;46,00;10.03.1993\n");
    const testing::ToolResult later =
        RunCli(dir, "import-prices depot.fbq isin2.csv --today 10.03.93 --save depot.fbq");
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(CurrentPriceOf(file, "850471"), 46);
    EXPECT_EQ(RunCli(dir, "history depot.fbq --wkn 850471").out,
              "09.03.93;45.50\n10.03.93;46.00\n");
}

TEST_F(HistoryCommand, TheArchiveIsTheOneNamedAndAMissingOneIsSaid) {
    const testing::ToolResult missing = RunCli(dir, "performance depot.fbq --today 10.03.93");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Das Kursarchiv kann nicht gelesen werden: "), std::string::npos)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File(kArchiveFileName)));

    WriteCsv("kurse.csv", "WKN;Kurs;Datum\n723610;700,00;09.03.1993\n");
    std::filesystem::create_directory(dir.File("anderswo"));
    const std::string other = dir.File("anderswo/archiv.db");
    ASSERT_EQ(RunCli(dir, "import-prices depot.fbq kurse.csv --today 10.03.93 --archive " + other)
                  .exitCode,
              0);
    EXPECT_FALSE(std::filesystem::exists(dir.File(kArchiveFileName)));
    EXPECT_EQ(RunCli(dir, "history depot.fbq --wkn 723610 --archive " + other).out,
              "09.03.93;700.00\n");
    // Beside the currency file --currencies names, when no archive is named.
    ASSERT_TRUE(SaveCurrencyTable(dir.File("anderswo/Waehrung.W10"), CurrencyTable::Defaults()));
    ASSERT_EQ(RunCli(dir,
                     "import-prices depot.fbq kurse.csv --today 10.03.93 --currencies "
                     "anderswo/Waehrung.W10")
                  .exitCode,
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("anderswo/Kursarchiv.db")));
    const testing::ToolResult unknown = RunCli(dir, "performance depot.fbq --wkn 111111");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("has the WKN 111111"), std::string::npos) << unknown.err;
}

// A sealed portfolio's rows go into its own archive inside the file that
// --save seals; the folder's archive learns nothing of it.
TEST_F(HistoryCommand, ASealedPortfolioArchivesInsideItsFile) {
    std::ofstream(dir.File("code.txt")) << "geheim\n";
    ASSERT_EQ(RunCli(dir, "seal depot.fbq --code-file code.txt --out geheim.fbq").exitCode, 0);
    WriteCsv("723610.csv", "Datum;Schluss\n08.03.1993;660,00\n09.03.1993;670,00\n");
    const testing::ToolResult imported =
        RunCli(dir,
               "import-prices geheim.fbq 723610.csv --code-file code.txt --today 10.03.93 "
               "--save geheim.fbq");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.err,
              "1 Position hat einen neuen Kurs.\n2 Kurse ins Kursarchiv übernommen.\n");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        FileBytes bytes;
        if (ReadWholeFile(dir.File(std::string(kArchiveFileName) + suffix), 1 << 30, bytes) !=
            FileReadError::kNone)
            continue;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("723610"), std::string::npos);
    }
    const testing::ToolResult history =
        RunCli(dir, "history geheim.fbq --wkn 723610 --code-file code.txt");
    ASSERT_EQ(history.exitCode, 0) << history.err;
    EXPECT_EQ(history.out, "08.03.93;660.00\n09.03.93;670.00\n");
}

// A dividend booked through the program's own dialog and saved: its day
// goes into the folder's archive under the file's path.
void BookDividend(const testing::TempDir& dir, const std::string& file, const char* amount,
                  const char* today) {
    std::ofstream(dir.File("dividende.json"))
        << R"([{"select": 1}, {"menu": 205}, {"dialog": "FORALL", "do": [{"type": [2301, ")"
        << amount << R"("]}, {"type": [2302, "1"]}, {"type": [2303, "0"]}, {"type": [2311, "0"]},
                {"press": 1}]}])";
    const testing::ToolResult r =
        RunCli(dir, "play " + file + " dividende.json --today " + today + " --save " + file);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
}

std::vector<ArchivedBooking> FolderBookings(const testing::TempDir& dir, const std::string& file) {
    std::string error;
    const auto archive = PriceArchive::Open(dir.File(kArchiveFileName), error);
    EXPECT_TRUE(archive) << error;
    return archive ? archive->Bookings(std::filesystem::absolute(file).lexically_normal().string())
                   : std::vector<ArchivedBooking>{};
}

// A portfolio sealed in place takes its dated bookings out of the folder's
// archive into its file; year-end keeps them there; unsealed, they come
// back under the plain file's name.
TEST_F(HistoryCommand, TheHistoryFollowsAPortfolioIntoAndOutOfItsSeal) {
    BookDividend(dir, "depot.fbq", "50", "08.03.93");
    ASSERT_EQ(FolderBookings(dir, file).size(), 1u);
    std::ofstream(dir.File("code.txt")) << "geheim\n";
    ASSERT_EQ(RunCli(dir, "seal depot.fbq --code-file code.txt --out depot.fbq").exitCode, 0);
    EXPECT_TRUE(FolderBookings(dir, file).empty());
    const testing::ToolResult yearEnd =
        RunCli(dir, "year-end depot.fbq --code-file code.txt --today 31.12.93");
    ASSERT_EQ(yearEnd.exitCode, 0) << yearEnd.err;
    const testing::ToolResult figures =
        RunCli(dir,
               "performance depot.fbq --code-file code.txt --wkn 723610 --from 08.03.93 --to "
               "08.03.93 --today 31.12.93");
    ASSERT_EQ(figures.exitCode, 0) << figures.err;
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(figures.out)["Outflows"].get<double>(), 50);
    ASSERT_EQ(RunCli(dir, "unseal depot.fbq --code-file code.txt --out offen.fbq").exitCode, 0);
    const std::vector<ArchivedBooking> back = FolderBookings(dir, dir.File("offen.fbq"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].wkn, "723610");
    EXPECT_EQ(back[0].day, DayNumber(1993, 3, 8));
    EXPECT_DOUBLE_EQ(back[0].amount, 50);
}

// A dividend booked in DM keeps its DM in the archive; after the change to
// the Euro it counts as its Euro value beside one booked in Euro (counted
// in DM, the two would be scaled down together to the records' sum).
TEST_F(HistoryCommand, ABookingCountsInTheCurrencyItWasBookedIn) {
    BookDividend(dir, "depot.fbq", "195,58", "08.03.93");
    const std::vector<ArchivedBooking> booked = FolderBookings(dir, file);
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_EQ(booked[0].currency, "DEM");
    ASSERT_EQ(RunCli(dir, "euro depot.fbq --out depot.fbq").exitCode, 0);
    EXPECT_EQ(FolderBookings(dir, file), booked);
    BookDividend(dir, "depot.fbq", "50", "09.03.93");
    struct Case {
        const char* day;
        double outflow;
    };
    // To the cent: the records' rounded Euro amounts leave a rest of a few
    // hundredths of a cent that counts on the period's last day.
    for (const Case& c : {Case{"08.03.93", 100}, Case{"09.03.93", 50}}) {
        SCOPED_TRACE(c.day);
        const testing::ToolResult figures =
            RunCli(dir, std::string("performance depot.fbq --wkn 723610 --today 10.03.93 --from ") +
                            c.day + " --to " + c.day);
        ASSERT_EQ(figures.exitCode, 0) << figures.err;
        EXPECT_NEAR(nlohmann::json::parse(figures.out)["Outflows"].get<double>(), c.outflow, 0.005);
    }
}

}  // namespace
}  // namespace falbrix
