#include "arithmetic/save_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "arithmetic/access_code.h"
#include "arithmetic/totals.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "shell/list_lines.h"
#include "support/cheap_derivation.h"
#include "support/child_process.h"
#include "support/largest_portfolio.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Held;

// A portfolio in the middle of its life: references from an earlier save,
// prices and income changed since, a sale booked.
PortfolioFileContent Working() {
    PortfolioFileContent c;
    PortfolioHeader& h = c.portfolio.header;
    h.SetLiquidity(2500);
    h.SetCapital(20000);
    h.SetMarketValue(17000);
    h.SetRefMarketValue(16000);
    h.SetRefLiquidity(2000);
    h.SetRefCapital(20000);
    h.SetRefDateText("30.06.93");
    Position share = Held({.title = "Siemens", .nominal = 100, .price = 650, .currency = 1});
    share.SetCurrentPrice(600);
    share.SetIncome(120);
    Add(c.portfolio.positions, share);
    Add(c.portfolio.positions, Held({.title = "Bund",
                                     .kind = kBond,
                                     .nominal = 10000,
                                     .price = 99,
                                     .interestRate = 8,
                                     .interestDate = "15.03.91"}));
    Position sold = share;
    sold.SetNominal(10);
    Add(c.transactions, sold);
    c.portfolio.positions.SetAddMode();
    return c;
}

TEST(Save, MemoryStaysAsItWasAndTheFileCarriesTodaysSnapshot) {
    const testing::Today today(20, 9, 1993);
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    PortfolioFileContent content = Working();
    const PortfolioFileContent before = content;

    const SaveResult result = SavePortfolio(content, table, FileVersion{}, dir.File("depot.fbq"));
    EXPECT_TRUE(result.scratchWritten);
    EXPECT_TRUE(result.targetWritten);
    EXPECT_TRUE(content == before);

    PortfolioFileContent scratch;
    ASSERT_TRUE(ReadPortfolioFile(dir.File(kScratchFileName), 1, scratch).ok());
    EXPECT_TRUE(scratch == before);

    PortfolioFileContent saved;
    ASSERT_TRUE(ReadPortfolioFile(dir.File("depot.fbq"), 1, saved).ok());
    const PortfolioHeader& h = saved.portfolio.header;
    EXPECT_EQ(h.RefDateText(), "20.09.93");
    EXPECT_EQ(h.RefMarketValue(), h.MarketValue());
    EXPECT_EQ(h.RefLiquidity(), 2500);
    EXPECT_EQ(h.RefGain(), h.Gain());
    for (const Position& p : saved.portfolio.positions.Items()) {
        EXPECT_EQ(p.RefDate(), "20.09.93");
        EXPECT_EQ(p.RefPrice(), p.CurrentPrice());
        EXPECT_EQ(p.RefIncome(), p.Income());
    }
    EXPECT_TRUE(saved.transactions == before.transactions);
}

TEST(Save, FailuresLeaveMemoryAloneAndReportTheTarget) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    PortfolioFileContent content = Working();
    const PortfolioFileContent before = content;

    // The scratch file cannot be written: a directory holds its name.
    std::filesystem::create_directory(dir.File(kScratchFileName));
    SaveResult result = SavePortfolio(content, table, FileVersion{}, dir.File("depot.fbq"));
    EXPECT_FALSE(result.scratchWritten);
    EXPECT_TRUE(result.targetWritten);
    EXPECT_TRUE(content == before);

    result = SavePortfolio(content, table, FileVersion{}, dir.File("missing/depot.fbq"));
    EXPECT_FALSE(result.targetWritten);
    EXPECT_TRUE(content == before);
}

TEST(Load, FailureKeepsWhatWasLoaded) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    std::vector<std::uint8_t> image = EncodePortfolioFile(FileVersion{}, Working());
    image.resize(image.size() - 1);
    ASSERT_TRUE(WriteFileAtomically(dir.File("short.fbq"), image));
    PortfolioFileContent other = Working();
    other.portfolio.header.SetLiquidity(-1);
    ASSERT_TRUE(WritePortfolioFile(dir.File("v2.fbq"), FileVersion{2}, other));

    PortfolioFileContent loaded = Working();
    const PortfolioFileContent before = loaded;
    for (const char* name : {"short.fbq", "v2.fbq", "missing.fbq"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenPortfolio(dir.File(name), {1, &table, nullptr}, loaded).ok());
        EXPECT_TRUE(loaded == before);
    }
}

// What the code source is asked and what the open makes of its answer; the
// portfolio handed in is replaced only when the file opened.
TEST(Open, AProtectedFileOpensOnlyWithItsCode) {
    // A cheap stand-in for Argon2id, so that the table runs fast.
    testing::CheapKeys keys;
    testing::CheapDerivation& cheap = keys.derivation;
    using Given = testing::GivenCode;

    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    PortfolioFileContent stored = Working();
    stored.portfolio.header.SetAccessPrompt(1);
    stored.portfolio.header.SetAccessCodeBytes(StoredAccessCode("Geheim1").value());
    ASSERT_TRUE(WritePortfolioFile(dir.File("geschuetzt.fbq"), FileVersion{}, stored));
    PortfolioFileContent open = stored;
    open.portfolio.header.SetAccessPrompt(0);
    ASSERT_TRUE(WritePortfolioFile(dir.File("offen.fbq"), FileVersion{}, open));

    struct Case {
        const char* what;
        const char* file;
        std::optional<std::string> code;
        bool withSource;
        bool derivationFails;
        OpenOutcome outcome;
        int asked;
    };
    const Case cases[] = {
        {"the right code", "geschuetzt.fbq", "Geheim1", true, false, OpenOutcome::kOpened, 1},
        {"a wrong code", "geschuetzt.fbq", "geheim1", true, false, OpenOutcome::kWrongCode, 1},
        {"no code given", "geschuetzt.fbq", std::nullopt, true, false, OpenOutcome::kWrongCode, 1},
        {"a code that cannot be checked", "geschuetzt.fbq", "Geheim1", true, true,
         OpenOutcome::kCodeUnavailable, 1},
        {"no source: nothing asked", "geschuetzt.fbq", std::nullopt, false, false,
         OpenOutcome::kOpened, 0},
        {"the prompt off: nothing asked", "offen.fbq", "falsch", true, false, OpenOutcome::kOpened,
         0},
        {"a missing file: nothing asked", "fehlt.fbq", "Geheim1", true, false,
         OpenOutcome::kUnreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cheap.fail = c.derivationFails;
        Given source(c.code);
        PortfolioFileContent loaded;
        loaded.portfolio.header.SetTown("vorher");
        const OpenResult r =
            OpenPortfolio(dir.File(c.file), {1, &table, c.withSource ? &source : nullptr}, loaded);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(source.asked, c.asked);
        EXPECT_EQ(loaded.portfolio.header.Town() == "vorher", !r.ok());
    }
}

// Without a table the file is read as stored (check and dump show it so);
// with one it is prepared for today.
TEST(Open, PreparedForTodayOnlyWithATable) {
    const testing::Today today(20, 9, 1993);
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Working()));
    PortfolioFileContent asStored, prepared;
    ASSERT_TRUE(OpenPortfolio(dir.File("depot.fbq"), {1, nullptr, nullptr}, asStored).ok());
    ASSERT_TRUE(OpenPortfolio(dir.File("depot.fbq"), {1, &table, nullptr}, prepared).ok());
    EXPECT_TRUE(asStored == Working());
    EXPECT_EQ(prepared.portfolio.header.RefMarketValue(), 17000);  // the stored total
    EXPECT_NE(prepared.portfolio.header.MarketValue(), 17000);     // recomputed for today
}

// Saving and loading again the same day: every change since the save is 0,
// except the exchange rates the table changed in between.
TEST(Load, RightAfterASaveNothingHasChanged) {
    const testing::Today today(20, 9, 1993);
    const testing::TempDir dir;
    CurrencyTable table = CurrencyTable::Defaults();
    ASSERT_TRUE(
        SavePortfolio(Working(), table, FileVersion{}, dir.File("depot.fbq")).targetWritten);

    table.SetRate(1, 1.7);
    PortfolioFileContent loaded;
    ASSERT_TRUE(OpenPortfolio(dir.File("depot.fbq"), {1, &table, nullptr}, loaded).ok());
    const Portfolio& portfolio = loaded.portfolio;
    EXPECT_EQ(portfolio.positions.Current(), 0);
    const BalanceFigures f = BalanceFiguresOf(portfolio.header);
    EXPECT_EQ(f.capitalChange, 0);
    EXPECT_EQ(f.liquidityChange, 0);
    // 100 x 600 x (1.7 - 1.6135) x 0.985
    EXPECT_EQ(testing::Cents(f.marketValueChange), "5112.15");

    const Valuation valuation(table, portfolio.header);
    const std::vector<std::string> lines = ListLines(portfolio.positions, kViewChange, valuation);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(18), "      0.00  0.0865000       0.00       0.00    5112.15   7.86");
    EXPECT_EQ(lines[1].substr(18), "      0.00  0.0000000       0.00       0.00       0.00   0.00");
}

// The address sanitizer's shadow and redzones add about a quarter to every
// block; a whole image of the file beside the records would still be twice.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kLoadMemoryBound = 1.6;
#else
constexpr double kLoadMemoryBound = 1.3;
#endif

// Opening the largest file takes fresh memory for its records and a small
// read buffer, not for a whole image of the file beside them. Measured in a
// child of its own, with the peak of resident memory reset before the load.
TEST(Load, TheLargestFileTakesMemoryForItsRecordsOnly) {
    const testing::TempDir dir;
    const std::string path = dir.File("gross.fbq");
    ASSERT_TRUE(WritePortfolioFile(path, FileVersion{}, testing::LargestContent()));
    const double fileSize = static_cast<double>(std::filesystem::file_size(path));
    const int child = testing::RunInChild([&] {
        if (!testing::ResetPeakMemory()) return false;
        const double before = testing::ProcessMemoryFigure("VmRSS:");
        PortfolioFileContent loaded;
        if (!OpenPortfolio(path, {1, nullptr, nullptr}, loaded).ok()) return false;
        const double added = testing::ProcessMemoryFigure("VmHWM:") - before;
        EXPECT_EQ(loaded.transactions.Count(), kMaxListItems);
        // The records themselves are nearly the whole file.
        EXPECT_GT(added, 0.9 * fileSize);
        EXPECT_LT(added, kLoadMemoryBound * fileSize) << "file " << fileSize << " bytes";
        return true;
    });
    EXPECT_EQ(child, 0) << "the load in the child failed";
}

}  // namespace
}  // namespace falbrix
