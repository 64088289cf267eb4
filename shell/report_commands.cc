// The commands of the main window that show the book and the sales: the
// balance and the sums, the charts, the depot's value over time, the
// single-position analysis, the transactions view and the deletion of a
// sold record.
#include <set>
#include "reports/balance_dialog.h"
#include "reports/chart_dialog.h"
#include "reports/performance_dialog.h"
#include "reports/position_analysis_dialog.h"
#include "reports/sums_dialog.h"
#include "reports/transaction_delete_dialog.h"
#include "reports/transactions_view.h"

#include "shell/main_window.h"

namespace falbrix::shell {

void MainWindow::Balance() {
    reports::BalanceDialog dialog(host(), this, state_.data.content.portfolio,
                                  state_.data.currencies);
    host().RunModal(dialog);
}

void MainWindow::Charts() {
    reports::ChartDialog dialog(host(), this, state_.data.content.portfolio,
                                state_.data.currencies);
    host().RunModal(dialog);
}

void MainWindow::Performance() {
    reports::ShowPerformance(host(), this, state_.data.content, state_.data.currencies, History());
}

void MainWindow::Sums() {
    reports::SumsDialog dialog(host(), this, state_.data.content.portfolio.header);
    host().RunModal(dialog);
}

void MainWindow::PositionAnalysis() {
    reports::PositionAnalysisDialog dialog(host(), this, state_.data, History(),
                                           Selection(id::kList));
    host().RunModal(dialog);
}

void MainWindow::ViewTransactions() {
    reports::TransactionsView view(host(), this, state_.data.content);
    host().RunModal(view);
    // An undo moved money and positions: closing must not drop it unasked.
    if (view.Undone()) modified_ = true;
}

void MainWindow::DeleteTransactions() {
    const std::set<std::string> before = RecordedWkns();
    reports::TransactionDeleteDialog dialog(host(), this, state_.data.content.transactions);
    host().RunModal(dialog);
    ForgetVanishedWkns(before);
}

}  // namespace falbrix::shell
