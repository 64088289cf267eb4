/*
 * Shows the sold records in one of three column views and starts the balance dialog or the undo of
 * a sale. Commands set the view mode or change the shared content, and Fill then rebuilds heading
 * and lines from both. The balance dialog and Undo both move the cursor of the same sold list.
 */
#include "reports/transactions_view.h"

#include "arithmetic/bookings.h"
#include "dialogs/entry_dialog.h"
#include "reports/transaction_balance_dialog.h"
#include "reports/transaction_lines.h"

namespace falbrix::reports {

TransactionsView::TransactionsView(platform::Host& host, platform::Window* owner,
                                   PortfolioFileContent& content)
    : Window(host, "DISPLAY2", owner), content_(content) {}

void TransactionsView::SetupWindow() {
    SetChecked(kPurchaseView, true);
    Fill();
}

void TransactionsView::Command(int id) {
    switch (id) {
        case kPurchaseView:
            viewMode_ = kTransactionsPurchase;
            return Fill();
        case kSaleView:
            viewMode_ = kTransactionsSale;
            return Fill();
        case kGainView:
            viewMode_ = kTransactionsGain;
            return Fill();
        case kBalance: {
            TransactionBalanceDialog balance(host(), this, content_.portfolio.header,
                                             content_.transactions);
            host().RunModal(balance);
            return;
        }
        case kUndo:
            return Undo();
        default:
            return;
    }
}

void TransactionsView::Fill() {
    // Read before SetLines replaces the list's contents. After an undo the same index stands for
    // the record that followed the removed one.
    const int remembered = Selection(kList);
    SetText(kHeading, std::string(TransactionHeading(viewMode_)));
    SetLines(kList, TransactionLines(content_.transactions, viewMode_));
    Select(kList, remembered);
}

void TransactionsView::Undo() {
    // Without a selection the first record is the one undone.
    Position buffer;
    // Seek places the list's cursor, and UndoSale below gets no index, so nothing between them may
    // move it.
    if (!content_.transactions.Seek(Selection(kList), buffer)) return;
    if (Message("Achtung, soll die ausgewählte Transaktion wieder rückgängig gemacht werden ?",
                "Transaktionen rückgängig machen", platform::Icon::Exclamation,
                platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    // On failure undone_ and the lines stay as they were, since the sale is still in the list.
    if (!UndoSale(content_)) {
        Message(
            "Das Depot kann keine weiteren Wertpapiere aufnehmen. Der Verkauf wurde nicht "
            "rückgängig gemacht.",
            dialogs::kListFullCaption, platform::Icon::Stop);
        return;
    }
    // Set only after a successful undo and not cleared again here, so one undo marks the portfolio
    // as changed for as long as the view exists.
    undone_ = true;
    Fill();
}

}  // namespace falbrix::reports
