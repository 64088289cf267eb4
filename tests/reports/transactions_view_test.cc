// DISPLAY2 and TAUSWAHL: the sold records through commands 401 and 402,
// with the undo of a sale and the deletion of a sold record.
#include "reports/transactions_view.h"
#include "dialogs/dialog_fixture.h"
#include "reports/transaction_delete_dialog.h"
#include "reports/transaction_lines.h"

namespace falbrix::testing {
namespace {

using reports::TransactionDeleteDialog;
using View = reports::TransactionsView;
using platform::Answer;
using platform::Window;

const platform::MessageSpec kUndoQuestion = {
    "Achtung, soll die ausgewählte Transaktion wieder rückgängig gemacht werden ?",
    "Transaktionen rückgängig machen", platform::Icon::Exclamation, platform::Buttons::YesNo};
const platform::MessageSpec kDeleteQuestion = {
    "Achtung, soll die ausgewählte Transaktion gelöscht werden ?", "Transaktionen löschen",
    platform::Icon::Exclamation, platform::Buttons::YesNo};

// A sale of `nominal` pieces bought at 100 on 05.03.93, sold at 120 with
// fees of 10 on `date`.
Position Sale(const char* title, double nominal, const char* date) {
    Position t = Share(title, nominal, 100);
    t.SetCurrentPrice(120);
    t.SetCurrentRate(1);
    t.SetSaleFees(10);
    t.SetCurrentDate(date);
    return t;
}

// Siemens still held; three sales in the book, with the gains they booked
// and liquidity enough.
PortfolioFileContent ThreeSales() {
    PortfolioFileContent c = Holding({Share("Siemens", 10, 100)});
    for (const Position& t : {Sale("Allianz", 10, "05.05.93"), Sale("BASF", 40, "05.10.93"),
                              Sale("Zöllner", 5, "05.10.93")}) {
        c.transactions.SetAddMode();
        c.transactions.Put(t, true);
    }
    PortfolioHeader& h = c.portfolio.header;
    h.SetLiquidity(10000);
    h.SetSumFees(30);
    h.SetSumGainTaxable(190);  // Allianz, two months
    h.SetSumGainTaxFree(880);  // BASF 790 and Zöllner 90
    return c;
}

std::vector<std::string> Titles(const TransactionList& sales) {
    std::vector<std::string> titles;
    for (const Position& t : sales.Items()) titles.push_back(t.Title());
    return titles;
}

TEST_F(DialogTest, TheThreeViewsKeepTheSelectedLine) {
    const TransactionList sales = ThreeSales().transactions;
    StartWith(ThreeSales()).Menu(401);
    host_.ExpectDialog("DISPLAY2")
        .Check([&](Window& w) {
            EXPECT_TRUE(w.Checked(View::kPurchaseView));
            EXPECT_EQ(w.Text(View::kHeading), TransactionHeading(kTransactionsPurchase));
            EXPECT_EQ(w.Lines(View::kList), TransactionLines(sales, kTransactionsPurchase));
            EXPECT_EQ(w.Selection(View::kList), -1);
        })
        .Select(View::kList, 1)
        .Press(View::kSaleView)
        .Check([&](Window& w) {
            EXPECT_EQ(w.Text(View::kHeading), TransactionHeading(kTransactionsSale));
            EXPECT_EQ(w.Lines(View::kList), TransactionLines(sales, kTransactionsSale));
            EXPECT_EQ(w.Selection(View::kList), 1);
        })
        .Press(View::kGainView)
        .Check([&](Window& w) {
            EXPECT_EQ(w.Text(View::kHeading), TransactionHeading(kTransactionsGain));
            EXPECT_EQ(w.Lines(View::kList)[1],
                      "BASF               4000.00    4790.00      0.00     790.00    19.75    "
                      "33.86  A");  // 210 days
            EXPECT_EQ(w.Selection(View::kList), 1);
        })
        .Press(1);
    RunIt();
    EXPECT_FALSE(window().Modified());  // only looked at
}

// Undo of the selected sale: it is a position again, its proceeds leave the
// liquidity and its gain the sum it went to; the selection stays at its
// index, now on the next record, and the portfolio counts as changed.
TEST_F(DialogTest, UndoingTheSelectedSale) {
    StartWith(ThreeSales()).Menu(401);
    host_.ExpectDialog("DISPLAY2")
        .Select(View::kList, 1)
        .Press(View::kGainView)
        .Press(View::kUndo)
        .Check([](Window& w) {
            ASSERT_EQ(w.Lines(View::kList).size(), 2u);
            EXPECT_EQ(w.Selection(View::kList), 1);
            EXPECT_EQ(w.Lines(View::kList)[1].substr(0, 8), "Zöllner");
        })
        .Press(View::kUndo)  // the last record now: the selection goes
        .Check([](Window& w) { EXPECT_EQ(w.Selection(View::kList), -1); })
        .Press(1);
    host_.ExpectMessage(kUndoQuestion, Answer::Yes);
    host_.ExpectMessage(kUndoQuestion, Answer::Yes);
    RunIt();

    EXPECT_EQ(Titles(state().data.content.transactions), std::vector<std::string>{"Allianz"});
    ASSERT_EQ(positions().Count(), 3);
    EXPECT_EQ(positions().At(0).Title(), "BASF");
    EXPECT_EQ(positions().At(0).CurrentPrice(), 120);   // the sale's values stay in it
    EXPECT_EQ(Cents(header().Liquidity()), "4620.00");  // 10000 - 4790 - 590
    EXPECT_EQ(Cents(header().SumFees()), "10.00");
    EXPECT_EQ(Cents(header().SumGainTaxFree()), "0.00");
    EXPECT_EQ(Cents(header().SumGainTaxable()), "190.00");
    EXPECT_EQ(window().Selection(shell::id::kList), 0);  // the main list was refilled
    ASSERT_EQ(window().Lines(shell::id::kList).size(), 3u);
    EXPECT_TRUE(window().Modified());
}

TEST_F(DialogTest, UndoWithoutSelectionTakesTheFirstAndNoChangesNothing) {
    StartWith(ThreeSales()).Menu(401);
    host_.ExpectDialog("DISPLAY2").Press(View::kUndo).Press(View::kUndo).Press(1);
    host_.ExpectMessage(kUndoQuestion, Answer::No);
    host_.ExpectMessage(kUndoQuestion, Answer::Yes);
    RunIt();
    EXPECT_EQ(Titles(state().data.content.transactions),
              (std::vector<std::string>{"BASF", "Zöllner"}));
    EXPECT_EQ(Cents(header().SumGainTaxable()), "0.00");  // Allianz was held two months
    EXPECT_TRUE(window().Modified());

    StartWith(ThreeSales()).Menu(401);
    host_.ExpectDialog("DISPLAY2").Select(View::kList, 2).Press(View::kUndo).Press(1);
    host_.ExpectMessage(kUndoQuestion, Answer::No);
    RunIt();
    EXPECT_EQ(state().data.content.transactions.Count(), 3);
    EXPECT_EQ(Cents(header().Liquidity()), "10000.00");
    EXPECT_FALSE(window().Modified());
}

// A portfolio that cannot take one more position keeps the sale as it was.
TEST_F(DialogTest, NoUndoIntoAFullPortfolio) {
    PortfolioFileContent c = ThreeSales();
    const PositionList::ItemVector full(kMaxListItems, Share("Alt", 1, 1));
    c.portfolio.positions.Restore(full, kMaxListItems, 10, 0, false);
    View view(host_, nullptr, c);
    host_.ExpectDialog("DISPLAY2").Press(View::kUndo).Press(1);
    host_.ExpectMessage(kUndoQuestion, Answer::Yes);
    host_.ExpectMessage(
        Stop("Das Depot kann keine weiteren Wertpapiere aufnehmen. Der Verkauf "
             "wurde nicht rückgängig gemacht.",
             "Depot voll"));
    host_.RunModal(view);
    host_.Verify();
    EXPECT_FALSE(view.Undone());
    EXPECT_EQ(c.transactions.Count(), 3);
    EXPECT_EQ(c.portfolio.positions.Count(), kMaxListItems);
    EXPECT_EQ(c.portfolio.header.Liquidity(), 10000);
}

// Deleting a sold record books nothing: the liquidity keeps the proceeds
// and the sums keep the gain.
TEST_F(DialogTest, DeletingASoldRecordBooksNothing) {
    StartWith(ThreeSales()).Menu(402);
    host_.ExpectDialog("TAUSWAHL")
        .Check([](Window& w) {
            EXPECT_EQ(w.Lines(TransactionDeleteDialog::kList),
                      (std::vector<std::string>{
                          "      10 * Allianz           05.03.93",
                          "      40 * BASF              05.03.93",
                          "       5 * Zöllner           05.03.93"}));  // padded by characters
            EXPECT_EQ(w.Selection(TransactionDeleteDialog::kList), 0);
        })
        .Select(TransactionDeleteDialog::kList, 1)
        .Press(1)  // No: the dialog stays open
        .Press(1);
    host_.ExpectMessage(kDeleteQuestion, Answer::No);
    host_.ExpectMessage(kDeleteQuestion, Answer::Yes);
    RunIt();

    EXPECT_EQ(Titles(state().data.content.transactions),
              (std::vector<std::string>{"Allianz", "Zöllner"}));
    const PortfolioHeader before = ThreeSales().portfolio.header;
    EXPECT_EQ(header().Liquidity(), before.Liquidity());
    EXPECT_EQ(header().SumFees(), before.SumFees());
    EXPECT_EQ(header().SumGainTaxFree(), before.SumGainTaxFree());
    EXPECT_EQ(positions().Count(), 1);
    EXPECT_TRUE(window().Modified());
}

TEST_F(DialogTest, DeletingIsRefusedWithoutSalesAndCancelDeletesNothing) {
    StartWith(Holding({Share("Siemens", 10, 100)})).Menu(402);
    host_.ExpectMessage(Exclamation("Keine Transaktionen im Depot!", "Transaktionen löschen"));
    RunIt();
    EXPECT_FALSE(window().Modified());

    StartWith(ThreeSales()).Menu(402);
    host_.ExpectDialog("TAUSWAHL").Press(2);
    RunIt();
    EXPECT_EQ(state().data.content.transactions.Count(), 3);
    EXPECT_TRUE(window().Modified());  // set after the dialog, whatever it did
}

}  // namespace
}  // namespace falbrix::testing
