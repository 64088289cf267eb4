/*
 * Lists the sold records and, after a confirmed question, takes the selected one out of the
 * caller's list. The lines are built in list order, so a line's index is also the index of its
 * record.
 */
#include "reports/transaction_delete_dialog.h"

#include "dialogs/merge_dialog.h"

namespace falbrix::reports {

TransactionDeleteDialog::TransactionDeleteDialog(platform::Host& host, platform::Window* owner,
                                                 TransactionList& sales)
    : Window(host, "TAUSWAHL", owner), sales_(sales) {}

void TransactionDeleteDialog::SetupWindow() {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(sales_.Count()));
    // The same line as a position's in the merge dialog.
    for (const Position& t : sales_.Items()) lines.push_back(dialogs::MergeDialog::LineOf(t));
    SetLines(kList, std::move(lines));
    Select(kList, 0);
}

void TransactionDeleteDialog::Ok() {
    const int index = Selection(kList);
    Position buffer;
    // An index that Seek cannot reach, as in an empty list, ends here before the question, and the
    // dialog stays open.
    if (!sales_.Seek(index, buffer)) return;
    if (Message("Achtung, soll die ausgewählte Transaktion gelöscht werden ?",
                "Transaktionen löschen", platform::Icon::Exclamation,
                platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    // Take gets no index: it relies on the Seek above.
    sales_.Take(buffer);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::reports
