/*
 * Lists the currency names in table order and hands back the chosen row at OK. A line's index is
 * used directly as the table row, so sorting or filtering the names would select the wrong
 * currency.
 */
#include "dialogs/currency_choice_dialog.h"

namespace falbrix::dialogs {

CurrencyChoiceDialog::CurrencyChoiceDialog(platform::Host& host, platform::Window* owner,
                                           const CurrencyTable& currencies, int& selectedCurrency)
    : Window(host, "WAUSWAHL", owner),
      currencies_(currencies),
      selectedCurrency_(selectedCurrency) {}

void CurrencyChoiceDialog::SetupWindow() {
    std::vector<std::string> names;
    for (int row = 0; row < kCurrencyRows; ++row) names.push_back(currencies_.Name(row));
    SetLines(kList, std::move(names));
    // Starts on row 0 whatever selectedCurrency_ holds.
    Select(kList, 0);
}

void CurrencyChoiceDialog::Ok() {
    // A line is always selected; the list offers no way to clear it.
    const int line = Selection(kList);
    selectedCurrency_ = line >= 0 ? line : 0;
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
