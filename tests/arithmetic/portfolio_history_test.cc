// The history of the portfolio in memory between its archives: what a
// first sealed save takes out of the folder's archive, an own archive this
// program cannot read, and a damaged archive that must not pass for a
// history.
#include "arithmetic/portfolio_history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "arithmetic/access_code.h"
#include "support/temp_dir.h"
#include "test_positions.h"

namespace falbrix {
namespace {

const ArchivedBooking kDividend{"515100", 20000, BookingKind::kIncome, 25, "EUR"};

PortfolioHeader Header(bool sealed) {
    PortfolioHeader h;
    h.SetTradeCurrency("EUR");
    if (sealed) {
        h.SetAccessPrompt(1);
        h.SetAccessCodeBytes(LegacyTransform("abc"));
    }
    return h;
}

struct PortfolioHistoryTest : ::testing::Test {
    PortfolioHistoryTest() {
        history.SetFolderArchive(dir.File(kArchiveFileName));
        history.StartPortfolio(depot);
        history.AddBooking(kDividend);
        EXPECT_TRUE(history.AfterSave(Header(false), depot));
    }
    std::vector<ArchivedBooking> InFolder(const std::string& key) {
        std::string error;
        const auto archive = PriceArchive::Open(dir.File(kArchiveFileName), error);
        EXPECT_TRUE(archive) << error;
        return archive ? archive->Bookings(key) : std::vector<ArchivedBooking>{};
    }
    testing::TempDir dir;
    const std::string depot = dir.File("depot.fbq");
    PortfolioHistory history;
};

// Sealed under its own name, the portfolio's bookings leave the folder's
// archive once its file holds them; saved sealed under another name, the
// plain file of the old name keeps its own.
TEST_F(PortfolioHistoryTest, AFirstSealedSaveTakesTheBookingsIntoTheFile) {
    struct Case {
        const char* name;
        bool samePath;
    };
    for (const Case& c : {Case{"the same file", true}, Case{"another file", false}}) {
        SCOPED_TRACE(c.name);
        history.StartPortfolio(depot);
        ASSERT_EQ(InFolder(depot).size(), 1u);
        const PortfolioHeader sealed = Header(true);
        const std::vector<std::uint8_t> image = history.SealedArchiveImage(sealed);
        ASSERT_FALSE(image.empty());
        // Between the image and the write: counted once, not twice.
        EXPECT_EQ(history.Bookings(), std::vector<ArchivedBooking>{kDividend});
        const std::string target = c.samePath ? depot : dir.File("geheim.fbq");
        ASSERT_TRUE(history.AfterSave(sealed, target));
        EXPECT_EQ(InFolder(depot).size(), c.samePath ? 0u : 1u);
        std::string error;
        const auto own = PriceArchive::FromImage(image, error);
        ASSERT_TRUE(own) << error;
        EXPECT_EQ(own->Bookings(""), std::vector<ArchivedBooking>{kDividend});
        // The same bookings again: the image does not grow by them twice.
        history.StartPortfolio(target, image);
        const auto again = PriceArchive::FromImage(history.SealedArchiveImage(sealed), error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->Bookings("").size(), 1u);
        if (!c.samePath) {
            // Back to plain for the next case.
            history.StartPortfolio(depot);
            ASSERT_EQ(InFolder(depot).size(), 1u);
        } else {
            history.StartPortfolio(depot);
            history.AddBooking(kDividend);
            ASSERT_TRUE(history.AfterSave(Header(false), depot));
        }
    }
}

// An own archive this program cannot read (damaged, or of a newer one) is
// kept as it came and written back, and nothing is written into it.
TEST_F(PortfolioHistoryTest, AnOwnArchiveThatCannotBeReadIsKeptAsItCame) {
    const std::vector<std::uint8_t> foreign(4096, 0x42);
    const std::optional<std::string> problem = history.StartPortfolio(depot, foreign);
    ASSERT_TRUE(problem);
    const PortfolioHeader sealed = Header(true);
    std::string error;
    EXPECT_EQ(history.ForPortfolio(sealed, &error), nullptr);
    EXPECT_NE(error.find("kann nicht gelesen werden"), std::string::npos) << error;
    EXPECT_EQ(history.SealedArchiveImage(sealed), foreign);
}

// A table lost to damage fails the returns instead of changing them.
TEST_F(PortfolioHistoryTest, ADamagedArchiveIsNoHistory) {
    PortfolioFileContent content;
    content.portfolio.header = Header(false);
    Position p = testing::Held({.title = "BASF", .nominal = 10, .price = 40});
    p.SetSecurityNo("515100");
    testing::Add(content.portfolio.positions, p);
    std::string error;
    ASSERT_TRUE(MarketHistoryOf(history, content, CurrencyTable::Defaults(), std::nullopt, &error))
        << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File(kArchiveFileName).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE booking", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    history.SetFolderArchive({});
    history.SetFolderArchive(dir.File(kArchiveFileName));
    EXPECT_EQ(MarketHistoryOf(history, content, CurrencyTable::Defaults(), std::nullopt, &error),
              std::nullopt);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace falbrix
