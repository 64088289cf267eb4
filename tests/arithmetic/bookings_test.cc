/*
 * Purchases, sales, price changes, deletions, merges and undos are booked on small portfolios, and
 * the effect on cash, running sums and lists is compared with amounts worked out by hand. A sale
 * takes the position at the list's cursor and stores a record among the transactions; its gain is
 * booked in a separate call, and the undo then reverses both from the transaction at that list's
 * cursor. The tests therefore keep to the order sale, gain, cursor, undo. Interest depends on the
 * current day, so tests that check it fix the day first. Refused bookings are compared with a full
 * copy of the content taken beforehand.
 */
#include "arithmetic/bookings.h"

#include <gtest/gtest.h>

#include <functional>

#include "arithmetic/valuation.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::Add;
using testing::Cents;
using testing::Held;
using testing::Purchase;

const CurrencyTable kTable = CurrencyTable::Defaults();

// Liquidity starts at 0, so it ends as the negative outlay. The share costs 10 x 100 x 1.6135 + 25
// = 1638.50; the bond, priced in percent, 5000 x 98.5 / 100 + 12.5 = 4937.50; the option 10 x 20 +
// 5 = 205.
TEST(BookPurchase, PaysTheOutlayAndSetsTheDerivedFields) {
    struct Case {
        const char* name;
        Purchase purchase;
        const char* liquidity;
        const char* stopPrice;
        const char* accruedInterest;
    };
    // With the default header the stop price lies 11 percent below the purchase price: 100 gives
    // 89, 98.5 gives 87.665, shown as 87.67, and 20 gives 17.80.
    const Case cases[] = {
        {"share in US dollars",
         {.nominal = 10, .price = 100, .rate = 1.6135, .fees = 25, .currency = 1},
         "-1638.50",
         "89.00",
         "0.00"},
        // The interest accrued at the purchase is stored, not charged.
        {"bond three months after its interest date",
         {.kind = kBond,
          .nominal = 5000,
          .price = 98.5,
          .fees = 12.5,
          .interestRate = 7,
          .interestDate = "15.03.93"},
         "-4937.50",
         "87.67",
         "87.50"},
        {"option per piece",
         {.kind = kOption, .nominal = 10, .price = 20, .fees = 5},
         "-205.00",
         "17.80",
         "0.00"},
    };
    // Interest runs to this day, not to the purchase date one day earlier: 15.03. to 15.06. is 90
    // days of a 360-day year, and 5000 x 7 % x 90 / 360 = 87.50. Counting to 14.06. would give
    // 86.53.
    const testing::Today today(15, 6, 1993);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortfolioHeader header = PortfolioHeader::Defaults();
        Position input;
        input.SetTitle("Neu");
        input.SetKind(c.purchase.kind);
        input.SetNominal(c.purchase.nominal);
        input.SetPurchasePrice(c.purchase.price);
        input.SetPurchaseRate(c.purchase.rate);
        input.SetPurchaseFees(c.purchase.fees);
        input.SetPurchaseDate("14.06.93");
        input.SetCurrencyIndex(c.purchase.currency);
        input.SetInterestRate(c.purchase.interestRate);
        input.SetInterestDate(c.purchase.interestDate);
        Position r = input;
        BookPurchase(r, header, kTable);
        EXPECT_EQ(Cents(header.Liquidity()), c.liquidity);
        EXPECT_EQ(header.SumFees(), c.purchase.fees);
        EXPECT_EQ(Cents(r.StopPrice()), c.stopPrice);
        EXPECT_EQ(Cents(r.AccruedInterest()), c.accruedInterest);
        // The reference fields start equal to the booked values, so a comparison with them shows
        // no change right after the purchase.
        EXPECT_EQ(r.RefAccruedInterest(), r.AccruedInterest());
        for (double price : {r.CurrentPrice(), r.RefPrice(), r.HighPrice(), r.LowPrice()})
            EXPECT_EQ(price, r.PurchasePrice());
        EXPECT_EQ(r.CurrentRate(), r.PurchaseRate());
        EXPECT_EQ(r.RefRate(), r.PurchaseRate());
        // These dates are the day of the purchase, although the test's current day is 15.06.93.
        for (const std::string& date : {r.CurrentDate(), r.HighDate(), r.LowDate()})
            EXPECT_EQ(date, "14.06.93");

        // The list builds the new position from the input fields; the
        // booked stop price and accrued interest must survive that.
        PositionList list;
        list.SetAddMode();
        list.Put(r, false);
        EXPECT_EQ(list.At(0).StopPrice(), r.StopPrice());
        EXPECT_EQ(list.At(0).RefAccruedInterest(), r.AccruedInterest());
    }
}

// The edit is booked as a difference: the old outlay and fees go back, the new ones are taken.
// Fees move from 100 to 100 - 25 + 30 = 105. The bond's interest is worked out anew for 90 days:
// 2000 x 6 % x 90 / 360 = 30.
TEST(RebookEditedPosition, TakesTheOldPurchaseBackAndBooksTheNew) {
    const testing::Today today(15, 6, 1993);
    PortfolioHeader header = PortfolioHeader::Defaults();
    header.SetLiquidity(10000);
    header.SetSumFees(100);
    const Position old = Held({.nominal = 10, .price = 100, .fees = 25});
    Position edited = Held({.kind = kBond,
                            .nominal = 2000,
                            .price = 99,
                            .fees = 30,
                            .interestRate = 6,
                            .interestDate = "15.03.93"});
    edited.SetIncome(40);  // income, taxes and history are no part of a rebooking
    RebookEditedPosition(old, edited, header, kTable);
    // + 1000 + 25, - 2000 x 99 / 100 - 30
    EXPECT_EQ(Cents(header.Liquidity()), "9015.00");
    EXPECT_EQ(Cents(header.SumFees()), "105.00");
    EXPECT_EQ(Cents(edited.AccruedInterest()), "30.00");
    EXPECT_EQ(edited.Income(), 40);

    // The header has already been through one rebooking here, so only the interest field is
    // checked and not the cash.
    Position share = Held({.nominal = 10, .price = 100});
    share.SetAccruedInterest(12);  // a share's field is left alone
    RebookEditedPosition(old, share, header, kTable);
    EXPECT_EQ(share.AccruedInterest(), 12);
}

// Three positions with BASF, 100 pieces bought 15.01.93, at the cursor.
struct SaleSetup {
    // The neighbours on both sides show whether a booking touches a record other than the one at
    // the cursor. Income and limit fees are set so that a partial sale has something to split.
    explicit SaleSetup(const char* bought = "15.01.93") {
        // From 0, the liquidity after a sale is exactly its proceeds.
        content.portfolio.header.SetLiquidity(0);
        Add(content.portfolio.positions, Held({.title = "Allianz", .nominal = 5, .price = 1}));
        Position p =
            Held({.title = "BASF", .nominal = 100, .price = 100, .fees = 20, .date = bought});
        p.SetIncome(50);
        p.SetLimitFees(5);
        Add(content.portfolio.positions, p);
        Add(content.portfolio.positions, Held({.title = "Zeiss", .nominal = 5, .price = 1}));
        // First and Next move the cursor and also read the record into position. BookSale needs
        // both to agree, so this comes after the last Add.
        content.portfolio.positions.First(position);
        content.portfolio.positions.Next(position);
    }
    // A sale is described by a copy of the position: nominal becomes the part to sell, and the
    // current price, rate and date become those of the sale. Purchase data and income stay the
    // whole position's until BookSale splits them. At rate 1.0 the proceeds are simply nominal x
    // price - fees, as in 40 x 120 - 10 = 4790.
    Position SaleOf(double nominal, double price, double fees, const char* date) {
        Position s = position;
        s.SetNominal(nominal);
        s.SetCurrentPrice(price);
        s.SetCurrentRate(1.0);
        s.SetSaleFees(fees);
        s.SetCurrentDate(date);
        return s;
    }
    PortfolioFileContent content;
    Position position;  // BASF, at the cursor
};

// A new high or low takes the day the caller names, whatever today is: an
// imported price carries the date of its row.
TEST(BookNewPrice, ANewHighOrLowTakesTheDateOfTheBooking) {
    // Decades after the booking date, so a date taken from the current day by mistake could not
    // pass.
    const testing::Today today(16, 12, 2026);
    // Constant, because a new price moves no money and changes no running sum.
    const PortfolioHeader header = PortfolioHeader::Defaults();
    const struct {
        double price;
        const char* highDate;
        const char* lowDate;
    } cases[] = {
        {60, "03.02.95", "05.03.93"},  // a new high
        {40, "05.03.93", "03.02.95"},  // a new low
        {50, "05.03.93", "05.03.93"},  // the old price: neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        Position r = Held({.nominal = 10, .price = 50});
        BookNewPrice(r, c.price, header, "03.02.95");
        EXPECT_EQ(r.CurrentPrice(), c.price);
        // The reference price is the base for later comparisons and stays at 50 whatever the new
        // price is.
        EXPECT_EQ(r.RefPrice(), 50);
        EXPECT_EQ(r.HighDate(), c.highDate);
        EXPECT_EQ(r.LowDate(), c.lowDate);
    }
}

// 40 of 100 pieces carry 40 percent of what the position has gathered: 20 of the income of 50, and
// 10 of the 25 in purchase and limit fees. The remaining 60 keep 30 of income, 12 of purchase fees
// and 3 of limit fees.
TEST(BookSale, PartialSaleSplitsIncomeAndFees) {
    SaleSetup f;
    PortfolioFileContent& content = f.content;
    Position s = f.SaleOf(40, 120, 10, "15.07.93");
    // BookSale changes s as well: it goes in as the order and comes back as the booked record,
    // which BookRealisedGain needs in other tests.
    ASSERT_TRUE(BookSale(s, f.position, content, kTable));

    ASSERT_EQ(content.transactions.Count(), 1);
    const Position& sold = content.transactions.At(0);
    EXPECT_EQ(Cents(sold.Income()), "20.00");
    EXPECT_EQ(Cents(sold.PurchaseFees()), "10.00");  // 40 % of fees and limit fees
    EXPECT_EQ(sold.LimitFees(), 5);                  // the position's full limit fees
    EXPECT_EQ(sold.Nominal(), 40);
    EXPECT_EQ(s, sold);  // the caller's record is the one stored (the sale balance shows it)

    ASSERT_EQ(content.portfolio.positions.Count(), 3);
    const Position& kept = content.portfolio.positions.At(1);
    EXPECT_EQ(kept.Nominal(), 60);
    EXPECT_EQ(Cents(kept.Income()), "30.00");
    EXPECT_EQ(Cents(kept.PurchaseFees()), "12.00");
    EXPECT_EQ(Cents(kept.LimitFees()), "3.00");
    EXPECT_EQ(content.portfolio.positions.Current(), 1);

    const PortfolioHeader& h = content.portfolio.header;
    EXPECT_EQ(Cents(h.Liquidity()), "4790.00");
    // Only the fees of the sale itself are added; the share of the purchase fees in the sold
    // record does not enter the sum again.
    EXPECT_EQ(Cents(h.SumFees()), "10.00");
}

// Selling the full nominal removes the record, so Zeiss moves up to index 1. Nothing is split
// here: the purchase fees stay 20, without the limit fees that a partial sale works into them.
// Proceeds are 100 x 120 - 10 = 11990.
TEST(BookSale, CompleteSaleRemovesThePosition) {
    SaleSetup f;
    PortfolioFileContent& content = f.content;
    Position s = f.SaleOf(100, 120, 10, "15.07.93");
    ASSERT_TRUE(BookSale(s, f.position, content, kTable));
    ASSERT_EQ(content.portfolio.positions.Count(), 2);
    EXPECT_EQ(content.portfolio.positions.At(1).Title(), "Zeiss");
    const Position& sold = content.transactions.At(0);
    EXPECT_EQ(sold.Income(), 50);  // all of it, unsplit
    EXPECT_EQ(sold.PurchaseFees(), 20);
    EXPECT_EQ(Cents(content.portfolio.header.Liquidity()), "11990.00");
}

// A bond sold in part: the proceeds take the price in percent and the
// interest received; the rest of the position accrues on its new nominal.
// The undo takes the interest back out with the proceeds.
TEST(BookSale, PartialBondSaleWithInterestReceivedAndItsUndo) {
    const testing::Today today(20, 9, 1993);
    PortfolioFileContent content;
    PortfolioHeader& h = content.portfolio.header;
    h.SetLiquidity(0);
    Position p = Held({.title = "Bund",
                       .kind = kBond,
                       .nominal = 5000,
                       .price = 100,
                       .interestRate = 8,
                       .interestDate = "15.03.91"});
    // 15.03. to 20.09. is 185 days, so 5000 x 8 % x 185 / 360 = 205.56. The years since 1991 do
    // not count, only the time since the last yearly interest date. The value is set before the
    // record enters the list, so that list and copy agree.
    p.SetAccruedInterest(AccruedInterestOn(p, 1.0, TodayParts()));
    EXPECT_EQ(Cents(p.AccruedInterest()), "205.56");
    Add(content.portfolio.positions, p);
    content.portfolio.positions.First(p);

    Position s = p;
    s.SetNominal(2000);
    s.SetCurrentPrice(102);
    s.SetCurrentRate(1.0);
    s.SetSaleFees(10);
    s.SetCurrentDate("20.09.93");
    // Must follow SetNominal: the copy still holds the interest of all 5000, and the proceeds
    // would otherwise include 205.56 instead of 82.22.
    s.SetAccruedInterest(AccruedInterestOn(s, 1.0, TodayParts()));  // received: 82.22
    ASSERT_TRUE(BookSale(s, p, content, kTable));
    // 102 / 100 x 2000 x 1 - 10 + 82.22
    EXPECT_EQ(Cents(h.Liquidity()), "2112.22");
    EXPECT_EQ(Cents(h.SumFees()), "10.00");
    const Position& kept = content.portfolio.positions.At(0);
    EXPECT_EQ(kept.Nominal(), 3000);
    // The interest of the rest fits its own nominal, 3000 x 8 % x 185 / 360, and makes up 205.56
    // together with the part sold.
    EXPECT_EQ(Cents(kept.AccruedInterest()), "123.33");

    BookRealisedGain(s, h);
    EXPECT_EQ(Cents(h.SumGainTaxFree()), "112.22");  // held over two years
    // UndoSale gets no record, so the cursor of the transactions list has to be on the sale first.
    content.transactions.First(s);
    ASSERT_TRUE(UndoSale(content));
    // Compared with a tolerance, since the interest is no exact binary fraction and adding and
    // subtracting it can leave a tiny remainder.
    EXPECT_NEAR(h.Liquidity(), 0.0, 1e-6);
    EXPECT_NEAR(h.SumGainTaxFree(), 0.0, 1e-6);
    EXPECT_NEAR(h.SumFees(), 0.0, 1e-9);
}

// The sale works on the record at the cursor: anything else is refused
// before a cent moves.
TEST(BookSale, RefusedUnlessTheCursorIsOnAPositionWithANominal) {
    struct Case {
        const char* name;
        // Gets the setup and the copy p that is later passed to BookSale, so a case can disturb
        // the list, the copy or the agreement between them.
        std::function<void(SaleSetup&, Position& p)> spoil;
    };
    const Case cases[] = {
        {"cursor on another position",
         [](SaleSetup& f, Position&) { f.content.portfolio.positions.Next(f.position); }},
        {"cursor past the list",
         [](SaleSetup& f, Position&) {
             // The same three records, but with the cursor at index 7, where there is none.
             f.content.portfolio.positions.Restore(f.content.portfolio.positions.Items(), 100, 10,
                                                   7, false);
         }},
        {"record changed since it was read", [](SaleSetup&, Position& p) { p.SetIncome(1); }},
        {"nominal 0",
         [](SaleSetup& f, Position& p) {
             // The zero is written to the list and read back, so list and copy agree and the
             // nominal alone is the reason for the refusal.
             p.SetNominal(0);
             f.content.portfolio.positions.Put(p, true);
             f.content.portfolio.positions.First(p);
             f.content.portfolio.positions.Next(p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaleSetup f;
        Position p = f.position;
        c.spoil(f, p);
        Position s = p;
        // Selling 40 of a nominal of 0 could be refused for being too much; a sale of 0 leaves the
        // empty position as the cause.
        s.SetNominal(p.Nominal() == 0 ? 0 : 40);
        s.SetCurrentPrice(120);
        s.SetCurrentDate("15.07.93");
        // Taken after the case has done its damage, so the comparison shows what BookSale changed
        // and nothing else.
        const PortfolioFileContent before = f.content;
        EXPECT_FALSE(BookSale(s, p, f.content, kTable));
        EXPECT_TRUE(f.content == before);
    }
}

// A partial sale is booked, its gain added and the whole undone, on both sides of each holding
// period. The undo has to find out again from the dates which of the two sums received the gain.
TEST(UndoSale, TakesTheGainOutOfTheSumItWentTo) {
    struct Case {
        const char* name;
        const char* bought;
        const char* saleDate;
        bool speculative;
    };
    const Case cases[] = {
        {"five months and 29 days", "15.01.93", "14.07.93", true},
        {"six months", "15.01.93", "15.07.93", false},
        {"years later", "15.01.93", "01.02.96", false},
        {"a 2008 purchase within its year", "15.01.08", "15.01.09", true},
        {"a 2008 purchase sold in 2026", "15.01.08", "20.11.26", false},
        {"a 2009 purchase sold years later", "15.01.09", "20.11.26", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaleSetup f(c.bought);
        PortfolioHeader& h = f.content.portfolio.header;
        // All four start away from zero, so an undo that cleared them instead of restoring them
        // would fail.
        h.SetLiquidity(1000);
        h.SetSumFees(7);
        h.SetSumGainTaxable(300);
        h.SetSumGainTaxFree(600);
        const PortfolioHeader before = h;

        Position s = f.SaleOf(40, 125, 10, c.saleDate);
        ASSERT_TRUE(BookSale(s, f.position, f.content, kTable));
        EXPECT_EQ(IsSpeculativeSale(s), c.speculative);
        // Has to come between sale and undo: BookSale leaves the gain to this call, and the undo
        // takes it back out of the sum chosen here.
        BookRealisedGain(s, h);
        // proceeds 4990 less outlay 4000 + 10
        const double taxable = c.speculative ? 1280 : 300;
        // The gain is 4990 - 4010 = 980. It goes to one sum and leaves the other alone: 300 + 980
        // = 1280, or 600 + 980 = 1580.
        EXPECT_EQ(h.SumGainTaxable(), taxable);
        EXPECT_EQ(h.SumGainTaxFree(), c.speculative ? 600 : 1580);

        f.content.transactions.First(s);
        ASSERT_TRUE(UndoSale(f.content));
        // Exact comparison works because the amounts are small whole numbers: 1000 + 4990 - 4990
        // loses nothing.
        EXPECT_EQ(h.Liquidity(), before.Liquidity());
        EXPECT_EQ(h.SumFees(), before.SumFees());
        EXPECT_EQ(h.SumGainTaxable(), before.SumGainTaxable());
        EXPECT_EQ(h.SumGainTaxFree(), before.SumGainTaxFree());
        EXPECT_EQ(f.content.transactions.Count(), 0);

        // The sold part comes back on its own, beside the rest of the
        // position, with the sale's values and its share of fees and income.
        const PositionList& positions = f.content.portfolio.positions;
        // The undo does not join the parts again: the rest of 60 stays at index 1, the returned 40
        // follows at index 2, and the two neighbours make four.
        ASSERT_EQ(positions.Count(), 4);
        EXPECT_EQ(positions.At(1).Nominal(), 60);
        const Position& back = positions.At(2);
        EXPECT_EQ(back.Title(), "BASF");
        EXPECT_EQ(back.Nominal(), 40);
        EXPECT_EQ(back.CurrentPrice(), 125);
        EXPECT_EQ(back.CurrentDate(), c.saleDate);
        EXPECT_EQ(Cents(back.Income()), "20.00");
        EXPECT_EQ(Cents(positions.At(1).Income()), "30.00");
    }
}

// Each sale by the law of its dates: six whole months until 1998, one year
// (its last day included) for purchases before 2009, always after that.
TEST(IsSpeculativeSale, FollowsTheLawOfTheSalesDates) {
    struct Case {
        const char* bought;
        const char* sold;
        bool taxable;
    };
    // The pairs lie close to the limits of each rule. 01.07.98 to 04.01.99 is over six months and
    // still taxable, because the day of sale picks the rule. Years have two digits, so 00 has to
    // be read as 2000, or a sale on 28.02.00 would come before its purchase in 99.
    const Case cases[] = {
        {"01.02.95", "31.07.95", true},   // five whole months
        {"01.02.95", "01.08.95", false},  // six
        {"01.02.98", "31.12.98", false},  // ten months, sold under the old rule
        {"01.07.98", "04.01.99", true},   // sold in 1999 within a year
        {"01.03.99", "28.02.00", true},
        {"01.03.99", "01.03.00", true},  // exactly one year
        {"01.03.99", "02.03.00", false},
        {"15.12.08", "15.12.09", true},
        {"15.12.08", "16.12.09", false},  // bought before 2009, after its year
        {"29.02.08", "28.02.09", true},   // a year begun on 29.02 ends on 28.02
        {"29.02.08", "01.03.09", false},
        {"31.12.08", "02.01.26", false},
        {"01.01.09", "02.01.26", true},  // bought from 2009 on: always
        {"12.01.26", "20.11.26", true},
        {"10.03.26", "15.12.26", true},  // nine months, once tax-free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bought) + " - " + c.sold);
        // Both forms must agree: the one with two dates as text, and the one that reads purchase
        // date and current date, as the day of sale, from a record.
        EXPECT_EQ(IsSpeculativeSale(c.bought, c.sold), c.taxable);
        Position s = Held({.title = "BASF", .nominal = 1, .price = 1, .date = c.bought});
        s.SetCurrentDate(c.sold);
        EXPECT_EQ(IsSpeculativeSale(s), c.taxable);
    }
}

// With no transaction there is no sale to take back; the call reports false and leaves the content
// as it was.
TEST(UndoSale, NothingToUndo) {
    PortfolioFileContent content;
    const PortfolioFileContent before = content;
    EXPECT_FALSE(UndoSale(content));
    EXPECT_EQ(content, before);
}

// A sale adds a transaction and an undo adds a position, so each needs room in the list it moves
// to. That has to be known before cash or sums change, or a refusal would leave a half-booked
// portfolio.
TEST(Bookings, RefusedWhenTheOtherListIsFull) {
    PortfolioFileContent content;
    Add(content.portfolio.positions, Held({.nominal = 10, .price = 1}));
    PositionList::ItemVector full(kMaxListItems, Held({.title = "Alt", .nominal = 1}));
    // Restore fills the list to its limit in one step and sets the cursor to 0.
    content.transactions.Restore(full, kMaxListItems, 10, 0, false);
    Position p = content.portfolio.positions.At(0);
    Position s = p;
    // 4 of 10 is a valid partial sale, which leaves the full list as the reason for the refusal.
    s.SetNominal(4);
    s.SetCurrentPrice(2);
    const PortfolioFileContent before = content;
    EXPECT_FALSE(BookSale(s, p, content, kTable));
    EXPECT_TRUE(content == before);

    PortfolioFileContent undo;
    undo.portfolio.positions.Restore(full, kMaxListItems, 10, 0, false);
    Add(undo.transactions, s);
    const PortfolioFileContent beforeUndo = undo;
    EXPECT_FALSE(UndoSale(undo));
    EXPECT_TRUE(undo == beforeUndo);
}

// Sums start at 0, so they show what is taken out, as negative amounts. The outlay comes back with
// its fees of 20 + 5, and the income of 150 is withdrawn: 10000 + 25 - 150 = 9875 for the share.
TEST(BookPositionDeletion, AsIfNeverBought) {
    struct Case {
        const char* name;
        std::int16_t kind;
        const char* taxCreditSum;
    };
    const Case cases[] = {
        {"share", kShare, "-56.25"},
        {"option per piece keeps the credit sum", kOption, "0.00"},
        {"bond keeps the credit sum", kBond, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Portfolio portfolio;
        Add(portfolio.positions, Held({.title = "Allianz", .nominal = 5, .price = 1}));
        Position p =
            Held({.title = "BASF", .kind = c.kind, .nominal = 100, .price = 100, .fees = 20});
        p.SetIncome(150);
        p.SetWithholdingTax(25);
        p.SetTaxCredit(56.25);
        p.SetLimitFees(5);
        Add(portfolio.positions, p);
        // The deletion gets no index and works on the record at the cursor, so the cursor is moved
        // to BASF first.
        portfolio.positions.First(p);
        portfolio.positions.Next(p);

        BookPositionDeletion(portfolio);
        const PortfolioHeader& h = portfolio.header;
        // The kinds below kBond are priced per piece, 100 x 100 = 10000; the bond is priced in
        // percent, 100 x 100 / 100 = 100.
        const double value = c.kind < kBond ? 10000 : 100;  // per piece or percent
        EXPECT_EQ(h.Liquidity(), value + 25 - 150);
        EXPECT_EQ(Cents(h.SumFees()), "-25.00");
        EXPECT_EQ(Cents(h.SumIncome()), "-150.00");
        EXPECT_EQ(Cents(h.SumWithholdingTax()), "-25.00");
        EXPECT_EQ(Cents(h.SumTaxCredit()), c.taxCreditSum);
        ASSERT_EQ(portfolio.positions.Count(), 1);
        EXPECT_EQ(portfolio.positions.At(0).Title(), "Allianz");
        // The deleted record was the last one, so the cursor steps back to the record that is
        // left.
        EXPECT_EQ(portfolio.positions.Current(), 0);
    }

    Portfolio empty;
    // An empty list has nothing at the cursor, and the header must not change.
    BookPositionDeletion(empty);
    EXPECT_EQ(empty.header, PortfolioHeader::Defaults());
}

// The price is weighted by nominal, the rate by nominal x price, so that the merged purchase value
// equals the two old ones. For the shares: (1000 + 3600) / 40 = 115, and (1000 x 1 + 3600 x 2) /
// 4600 = 1.7826087.
TEST(MergePositions, WeightedPriceAndRate) {
    struct Case {
        const char* name;
        Purchase a, b;
        const char* nominal;
        const char* price;
        const char* rate;
    };
    const Case cases[] = {
        {"shares",
         {.nominal = 10, .price = 100, .rate = 1.0},
         {.nominal = 30, .price = 120, .rate = 2.0},
         "40",
         "115.0000000",
         "1.7826087"},
        {"bonds in percent",
         {.kind = kBond, .nominal = 1000, .price = 98, .rate = 1.0},
         {.kind = kBond, .nominal = 3000, .price = 102, .rate = 1.0},
         "4000",
         "101.0000000",
         "1.0000000"},
        {"options per piece",
         {.kind = kOption, .nominal = 10, .price = 2, .rate = 1.0},
         {.kind = kOption, .nominal = 10, .price = 4, .rate = 2.0},
         "20",
         "3.0000000",
         "1.6666667"},
        // Nothing to weigh: b keeps its own rate instead of dividing by zero.
        {"both bought at a price of 0",
         {.nominal = 10, .price = 0, .rate = 1.5},
         {.nominal = 10, .price = 0, .rate = 2.5},
         "20",
         "0.0000000",
         "2.5000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Position a = Held(c.a);
        Position b = Held(c.b);
        // Taken before the merge, which overwrites b with the result.
        const double valueBefore = PurchaseValue(a) + PurchaseValue(b);
        a.SetIncome(10);
        b.SetIncome(5);
        a.SetTaxCredit(1);
        b.SetTaxCredit(2);
        a.SetLimitFees(3);
        MergePositions(a, b, kTable);
        EXPECT_EQ(FixedText(b.Nominal(), 0, 0), c.nominal);
        EXPECT_EQ(FixedText(b.PurchasePrice(), 0, 7), c.price);
        EXPECT_EQ(FixedText(b.PurchaseRate(), 0, 7), c.rate);
        EXPECT_EQ(Cents(PurchaseValue(b)), Cents(valueBefore));
        EXPECT_EQ(b.Income(), 15);
        EXPECT_EQ(b.TaxCredit(), 3);
        EXPECT_EQ(b.LimitFees(), 3);
        // b holds the merged position, yet both records get the mark.
        EXPECT_EQ(a.MergeMark(), 1.0);
        EXPECT_EQ(b.MergeMark(), 1.0);
    }
}

// The interest belongs to the joint nominal: 10000 x 8 % x 185 / 360 = 411.11, counted from
// 15.03.93, the last yearly date before the fixed day.
TEST(MergePositions, BondInterestForTheMergedNominal) {
    const testing::Today today(20, 9, 1993);
    const Purchase bond{.kind = kBond,
                        .nominal = 5000,
                        .price = 100,
                        .interestRate = 8,
                        .interestDate = "15.03.91"};
    Position a = Held(bond);
    Position b = Held(bond);
    MergePositions(a, b, kTable);
    EXPECT_EQ(Cents(b.AccruedInterest()), "411.11");
}

// Options are quoted per piece in every booking; a percent price would
// charge a hundredth of the outlay.
TEST(Bookings, OptionsPerPieceFromPurchaseToUndo) {
    const testing::Today today(15, 6, 1993);
    PortfolioFileContent content;
    PortfolioHeader& h = content.portfolio.header;
    Position r =
        Held({.kind = kOption, .nominal = 100, .price = 3, .fees = 10, .date = "01.06.93"});
    // Booked before the record is added, so the list stores it with its derived fields, among them
    // the current rate that the sale below relies on.
    BookPurchase(r, h, kTable);
    EXPECT_EQ(h.Liquidity(), -310);
    Add(content.portfolio.positions, r);

    Position p;
    // Sets the cursor and reads the stored record, so that p matches the list when BookSale
    // compares them.
    content.portfolio.positions.First(p);
    Position s = p;
    s.SetNominal(40);
    s.SetCurrentPrice(5);
    s.SetCurrentDate("15.06.93");
    ASSERT_TRUE(BookSale(s, p, content, kTable));
    EXPECT_EQ(h.Liquidity(), -110);
    BookRealisedGain(s, h);
    // Sold two weeks after the purchase, so the gain is taxable. 40 of 100 pieces bear 40 percent
    // of the fees of 10, which makes the outlay 124 and the gain 76.
    EXPECT_EQ(h.SumGainTaxable(), 200 - 124);  // outlay 120 + 4 of the fees

    content.transactions.First(s);
    ASSERT_TRUE(UndoSale(content));
    EXPECT_EQ(h.Liquidity(), -310);
    EXPECT_EQ(h.SumGainTaxable(), 0);
}

}  // namespace
}  // namespace falbrix
