// The price archive as the window fills it: typed prices and rates at
// once, the days of income and limit fees at the save, and a sealed
// portfolio's history only inside its own file.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "arithmetic/save_load.h"
#include "data/dates.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "data/price_archive.h"
#include "data/real48.h"
#include "platform/progress_dialog.h"
#include "shell/access_code.h"
#include "shell_fixture.h"
#include "support/cheap_derivation.h"
#include "support/run_tool.h"

namespace falbrix::testing {
namespace {

namespace id = shell::id;
using platform::Answer;
using platform::ScriptedHost;
constexpr int kCode = shell::AccessCodeDialog::kCodeField;

PortfolioFileContent TwoShares(bool sealed) {
    PortfolioFileContent c;
    for (const auto& [title, wkn] : {std::pair{"Siemens", "723610"}, std::pair{"BASF", "515100"}}) {
        Position p = Share(title, 100, 650);
        p.SetSecurityNo(wkn);
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(p, true);
    }
    if (sealed) {
        c.portfolio.header.SetAccessPrompt(1);
        c.portfolio.header.SetAccessCodeBytes(LegacyTransform("abc"));
    }
    return c;
}

std::unique_ptr<PriceArchive> OpenArchive(const std::string& path) {
    std::string error;
    auto archive = PriceArchive::Open(path, error);
    EXPECT_TRUE(archive) << error;
    return archive;
}

const int kToday = DayNumber(2026, 12, 16);

// The price walk on the first position (BASF sorts first), cancelled at
// the second; a dividend of 123,45 on BASF.
void ExpectPriceAndDividend(ScriptedHost& host) {
    host.ExpectDialog("AKTKURS").Type(2201, "777,77").Press(1);
    host.ExpectDialog("AKTKURS").Press(2);
    host.ExpectDialog("FORALL")
        .Type(2301, "123,45")
        .Type(2302, "1")
        .Type(2303, "0")
        .Type(2311, "0")
        .Press(1);
}

TEST_F(ShellTest, TypedPricesAreArchivedAtOnceAndIncomeAtTheSave) {
    const std::string depot = WriteDepot("depot.fbq", TwoShares(false));
    const std::string archivePath = dir_.File(kArchiveFileName);
    ExpectMainWindow()
        .Menu(203)
        .Menu(205)
        .Check([&](platform::Window&) {
            // The price is there; the dividend waits for the save.
            auto archive = OpenArchive(archivePath);
            ASSERT_TRUE(archive);
            EXPECT_EQ(archive->Prices("515100"),
                      (std::vector<ArchivedPrice>{
                          {kToday, RoundToReal48(777.77), "DEM", PriceOrigin::kTyped}}));
            EXPECT_TRUE(archive->Prices("723610").empty());
            EXPECT_TRUE(archive->Bookings(depot).empty());
        })
        .Press(21);
    ExpectPriceAndDividend(host_);
    host_.ExpectSaveFile("Datei speichern als...", depot);
    Run({depot});
    {
        auto archive = OpenArchive(archivePath);
        ASSERT_TRUE(archive);
        const std::vector<ArchivedBooking> bookings = archive->Bookings(depot);
        ASSERT_EQ(bookings.size(), 1u);
        EXPECT_EQ(bookings[0].wkn, "515100");
        EXPECT_EQ(bookings[0].day, kToday);
        EXPECT_EQ(bookings[0].kind, BookingKind::kIncome);
        EXPECT_NEAR(bookings[0].amount, 123.45, 1e-9);
    }

    // A limit fee booked and then discarded with the portfolio leaves no trace.
    const std::string other = WriteDepot("anderes.fbq", TwoShares(false));
    ExpectMainWindow().Menu(205).Menu(101);
    host_.ExpectDialog("FORALL").Press(2322).Type(2301, "12,50").Press(1);
    host_.ExpectMessage(
        Question("Wollen Sie trotzdem eine neue Datei laden?", "Die Daten wurden geändert !!!"),
        Answer::Yes);
    host_.ExpectOpenFile("Datei öffnen", other);
    Run({depot});
    auto archive = OpenArchive(archivePath);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Bookings(depot).size(), 1u);
    EXPECT_TRUE(archive->Bookings(other).empty());
}

// A save under a new name takes the bookings along; a deleted position's
// bookings go once no record of its security is left.
TEST_F(ShellTest, BookingsFollowTheFileAndLeaveWithTheLastRecord) {
    const std::string depot = WriteDepot("depot.fbq", TwoShares(false));
    const std::string copy = dir_.File("kopie.fbq");
    ExpectMainWindow().Menu(205).Press(21).Select(id::kList, 0).Menu(302).Press(21);
    host_.ExpectDialog("FORALL").Press(2322).Type(2301, "12,50").Press(1);
    host_.ExpectSaveFile("Datei speichern als...", depot);
    host_.ExpectDialog("AERASE").Press(1);
    host_.ExpectSaveFile("Datei speichern als...", copy);
    Run({depot});
    auto archive = OpenArchive(dir_.File(kArchiveFileName));
    ASSERT_TRUE(archive);
    EXPECT_EQ(
        archive->Bookings(depot),
        (std::vector<ArchivedBooking>{{"515100", kToday, BookingKind::kLimitFee, 12.5, "DEM"}}));
    EXPECT_TRUE(archive->Bookings(copy).empty());
}

// An archive that is damaged or cannot be opened costs the history, never
// the portfolio: it opens, the price and the dividend are booked and saved,
// and the save says what the archive did not take; the archive stays as it was.
TEST_F(ShellTest, AnArchiveThatCannotBeUsedNeverStopsOpeningOrSaving) {
    const std::string archivePath = dir_.File(kArchiveFileName);
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"a file that is no archive", false}, {"a folder in its place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(archivePath);
        if (c.folder)
            std::filesystem::create_directory(archivePath);
        else
            std::ofstream(archivePath, std::ios::binary) << "kein Kursarchiv, nur Text\n";
        const std::string depot = WriteDepot("depot.fbq", TwoShares(false));
        const std::size_t before = host_.Messages().size();
        host_.SetAutoAnswer(true);
        ExpectMainWindow().Menu(203).Menu(205).Press(21);
        ExpectPriceAndDividend(host_);
        host_.ExpectSaveFile("Datei speichern als...", depot);
        Run({depot});
        host_.SetAutoAnswer(false);

        PortfolioFileContent saved;
        ASSERT_TRUE(ReadPortfolioFile(depot, 1, saved).ok());
        EXPECT_EQ(saved.portfolio.positions.At(0).CurrentPrice(), RoundToReal48(777.77));
        EXPECT_NE(saved.portfolio.header.Liquidity(),
                  TwoShares(false).portfolio.header.Liquidity());
        // The save's warning is the only message; it names the archive.
        ASSERT_EQ(host_.Messages().size(), before + 1);
        const platform::MessageSpec& warning = host_.Messages().back();
        EXPECT_EQ(warning.caption, "Kursarchiv");
        const std::string start =
            "Das Depot wurde gespeichert. Das Kursarchiv kann nicht geschrieben werden: ";
        EXPECT_EQ(warning.text.substr(0, start.size()), start) << warning.text;
        if (c.folder)
            EXPECT_TRUE(std::filesystem::is_directory(archivePath));
        else
            EXPECT_EQ(Slurp(archivePath), "kein Kursarchiv, nur Text\n");
    }
}

// No WKN and no amount of a sealed portfolio reach the folder's archive,
// its write-ahead log or its index; they travel inside the sealed file.
// The bytes of an archive file and of its write-ahead log and index that
// exist, as one text.
std::vector<std::string> ArchiveFiles(const TempDir& dir) {
    std::vector<std::string> texts;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        FileBytes bytes;
        if (ReadWholeFile(dir.File(std::string(kArchiveFileName) + suffix), std::size_t{1} << 30,
                          bytes) == FileReadError::kNone)
            texts.emplace_back(bytes.begin(), bytes.end());
    }
    return texts;
}

// A REAL as SQLite keeps it: its 8 bytes, big-endian.
std::string RealBytes(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, 8);
    std::string big(8, '\0');
    for (int i = 0; i < 8; ++i)
        big[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return big;
}

// No WKN and no amount of a sealed portfolio reach the folder's archive,
// its write-ahead log or its index: not a typed price, not a dividend
// (as the record stores it, a Real48), not the rows of an imported list;
// they travel inside the sealed file.
TEST_F(ShellTest, ASealedPortfolioKeepsItsHistoryInsideItsFile) {
    CheapKeys cheap;
    const std::string depot = dir_.File("geheim.fbq");
    const SessionKey session = Session("abc");
    ASSERT_TRUE(WriteStoredPortfolio(depot, FileVersion{}, TwoShares(true), &session));
    std::ofstream(dir_.File("liste.csv"), std::ios::binary)
        << "WKN;Kurs;Datum\n723610;654,32;15.12.2026\n999999;11,11;15.12.2026\n";
    ExpectMainWindow()
        .Menu(203)
        .Menu(205)
        .Menu(211)
        .Press(21)
        .Menu(309)  // a rate: the folder's archive is written, and open, meanwhile
        .Check([&](platform::Window&) {
            const std::vector<std::string> files = ArchiveFiles(dir_);
            ASSERT_FALSE(files.empty());
            for (const std::string& text : files) {
                for (const char* secret :
                     {"515100", "723610", "999999", "123.45", "777.77", "654.32", "geheim"})
                    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
                for (const double amount :
                     {RoundToReal48(777.77), RoundToReal48(123.45), 123.45, 777.77, 654.32, 11.11})
                    EXPECT_EQ(text.find(RealBytes(amount)), std::string::npos) << amount;
            }
            auto archive = OpenArchive(dir_.File(kArchiveFileName));
            ASSERT_TRUE(archive);
            EXPECT_EQ(archive->Rates("USD").size(), 1u);
            EXPECT_TRUE(archive->PricedSecurities().empty());
        });
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    ExpectPriceAndDividend(host_);
    host_.ExpectOpenFile("Kurse importieren", dir_.File("liste.csv"));
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n2 Kurse ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    host_.ExpectSaveFile("Datei speichern als...", depot);
    host_.ExpectDialog("AKTWKURS").Type(4102, "1,5").Press(1);
    host_.ExpectDialog("AKTWKURS").Press(2);
    Run({depot});

    // Opened again, the file brings its history along.
    ExpectMainWindow();
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    Run({depot});
    PriceArchive* own = state().history.Own();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Prices("515100").size(), 1u);
    EXPECT_EQ(own->Prices("999999").size(), 1u);
    ASSERT_EQ(own->Bookings("").size(), 1u);
    EXPECT_NEAR(own->Bookings("")[0].amount, 123.45, 1e-9);
    EXPECT_EQ(state().history.Prices("515100").at(0).price, RoundToReal48(777.77));
}

// A plain portfolio that gets a code takes its dated bookings out of the
// folder's archive with its first sealed save.
TEST_F(ShellTest, APortfolioSealedLaterTakesItsBookingsAlong) {
    CheapKeys cheap;
    const std::string depot = WriteDepot("depot.fbq", TwoShares(false));
    ExpectMainWindow().Menu(205).Press(21);
    host_.ExpectDialog("FORALL")
        .Type(2301, "123,45")
        .Type(2302, "1")
        .Type(2303, "0")
        .Type(2311, "0")
        .Press(1);
    host_.ExpectSaveFile("Datei speichern als...", depot);
    Run({depot});
    ASSERT_EQ(OpenArchive(dir_.File(kArchiveFileName))->Bookings(depot).size(), 1u);

    PortfolioFileContent prompted = state().data.content;
    prompted.portfolio.header.SetAccessPrompt(1);
    ASSERT_TRUE(WritePortfolioFile(depot, FileVersion{}, prompted));
    ExpectMainWindow().Menu(103).Press(21);
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectMessage(
        Information("Das neue Passwort wurde übernommen.", "Die Passworte stimmen überein."));
    host_.ExpectSaveFile("Datei speichern als...", depot);
    Run({depot});
    EXPECT_TRUE(OpenArchive(dir_.File(kArchiveFileName))->Bookings(depot).empty());
    for (const std::string& text : ArchiveFiles(dir_))
        EXPECT_EQ(text.find(RealBytes(RoundToReal48(123.45))), std::string::npos);
    ExpectMainWindow();
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    Run({depot});
    ASSERT_NE(state().history.Own(), nullptr);
    EXPECT_EQ(state().history.Own()->Bookings("").size(), 1u);
}

// A history long enough to take about a second runs in the progress
// dialog: Abbrechen books and archives nothing, a run to its end both.
TEST_F(ShellTest, ALongImportRunsInTheProgressDialog) {
    const std::string depot = WriteDepot("depot.fbq", TwoShares(false));
    const std::string path = dir_.File("kurse.csv");
    {
        // A hundred securities, BASF among them, five thousand days each.
        std::ofstream csv(path, std::ios::binary);
        csv << "WKN;Datum;Schluss\n";
        for (std::size_t i = 0; i < shell::kProgressRows; ++i) {
            const std::size_t security = i % 100;
            csv << (security == 0 ? std::string("515100") : "A" + std::to_string(10000 + security))
                << ";" << DateTextOfDay(kToday - static_cast<int>(i / 100)) << ";" << 600 + i % 7
                << ",00\n";
        }
    }
    ASSERT_GE(std::filesystem::file_size(path), shell::kProgressBytes);
    const auto nothingArchived = [&](platform::Window&) {
        // Neither Abbrechen leaves a row behind.
        if (!std::filesystem::exists(dir_.File(kArchiveFileName))) return;
        auto archive = OpenArchive(dir_.File(kArchiveFileName));
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->PriceCount(), 0);
    };
    ExpectMainWindow().Menu(211).Check(nothingArchived).Menu(211).Check(nothingArchived).Menu(211);
    const platform::MessageSpec cancelled =
        Stop("Der Import wurde abgebrochen. Es wurde nichts gebucht.", "Kurse importieren");
    // Stopped while the file is read.
    host_.ExpectOpenFile("Kurse importieren", path);
    host_.ExpectDialog("FORTSCHR")
        .Check([](platform::Window& w) {
            EXPECT_EQ(w.Text(platform::ProgressDialog::kCurrent), "Die Datei wird gelesen");
            EXPECT_EQ(w.Text(platform::ProgressDialog::kCount).substr(0, 6), "1 von ");
        })
        .Press(platform::ProgressDialog::kCancel);
    host_.ExpectMessage(cancelled);
    // Read to its end, stopped while the rows are booked.
    host_.ExpectOpenFile("Kurse importieren", path);
    host_.ExpectDialog("FORTSCHR");
    host_.ExpectDialog("FORTSCHR")
        .Check([](platform::Window& w) { EXPECT_EQ(w.Caption(), "Kurse importieren"); })
        .Idle()
        .Check([](platform::Window& w) {
            // The second turn: the input waited while two blocks were read.
            EXPECT_EQ(w.Text(platform::ProgressDialog::kCount), "8.192 von 500.000 Zeilen");
        })
        .Press(platform::ProgressDialog::kCancel);
    host_.ExpectMessage(cancelled);
    host_.ExpectOpenFile("Kurse importieren", path);
    host_.ExpectDialog("FORTSCHR");
    host_.ExpectDialog("FORTSCHR");
    host_.ExpectMessage(
        Information("1 Position hat einen neuen Kurs.\n500000 Kurse ins Kursarchiv übernommen.",
                    "Kurse importieren"));
    Run({depot});
    auto archive = OpenArchive(dir_.File(kArchiveFileName));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Prices("515100").size(), 5000u);
    EXPECT_EQ(archive->PriceCount(), static_cast<std::int64_t>(shell::kProgressRows));
}

}  // namespace
}  // namespace falbrix::testing
