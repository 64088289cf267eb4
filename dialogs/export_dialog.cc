#include "dialogs/export_dialog.h"

namespace falbrix::dialogs {

ExportDialog::ExportDialog(platform::Host& host, platform::Window* owner)
    : Window(host, "EXPORT", owner) {}

void ExportDialog::SetupWindow() {
    // The positions in the German form: what a spreadsheet here opens
    // without an import dialog.
    SetChecked(kPositions, true);
    SetChecked(kGerman, true);
}

void ExportDialog::Ok() {
    transactions_ = Checked(kTransactions);
    international_ = Checked(kInternational);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
