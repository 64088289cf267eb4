/*
 * Asks which columns of a price list hold which value and how its numbers are written, proposing
 * what is already known. Columns count from 0, with -1 for none. The date and currency lists have
 * an extra first line, so their selections are shifted by one on the way in and back on the way
 * out. Ok fills choice_ and closes once identifier, price and number form are chosen.
 */
#include "dialogs/price_columns_dialog.h"

#include <utility>

namespace falbrix::dialogs {

namespace {

constexpr const char* kNone = "keine";

}  // namespace

PriceColumnsDialog::PriceColumnsDialog(platform::Host& host, platform::Window* owner,
                                       std::vector<std::string> cells, const PriceColumns& known,
                                       std::optional<bool> germanNumbers)
    : Window(host, "SPALTEN", owner),
      cells_(std::move(cells)),
      known_(known),
      germanNumbers_(germanNumbers) {}

void PriceColumnsDialog::SetupWindow() {
    // An empty cell still is a column: it is shown by its number.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        names.push_back(cells_[i].empty() ? "Spalte " + std::to_string(i + 1) : cells_[i]);
    std::vector<std::string> optional = {kNone};
    optional.insert(optional.end(), names.begin(), names.end());
    SetLines(kIdentifier, names);
    SetLines(kPrice, names);
    SetLines(kDate, optional);
    SetLines(kCurrency, optional);
    // One list serves both identifiers, and a known WKN column goes before the ISIN column.
    Select(kIdentifier, known_.wkn >= 0 ? known_.wkn : known_.isin);
    Select(kPrice, known_.price);
    Select(kDate, known_.date + 1);
    Select(kCurrency, known_.currency + 1);
    if (germanNumbers_) SetChecked(*germanNumbers_ ? kGerman : kInternational, true);
}

void PriceColumnsDialog::Ok() {
    const bool numbers = Checked(kGerman) || Checked(kInternational);
    if (Selection(kIdentifier) < 0 || Selection(kPrice) < 0 || !numbers) {
        host().MessageBox(this,
                          {"Bitte wählen Sie die Spalten für WKN und Kurs und das Zahlenformat.",
                           "Spalten zuordnen", platform::Icon::Exclamation, platform::Buttons::Ok});
        return;
    }
    PriceColumns columns;
    columns.wkn = Selection(kIdentifier);
    columns.price = Selection(kPrice);
    columns.date = Selection(kDate) - 1;  // "keine" is -1, as is no choice
    columns.currency = Selection(kCurrency) - 1;
    // No selection, -1, has become -2 by the shift and is brought back to -1.
    if (columns.date < -1) columns.date = -1;
    if (columns.currency < -1) columns.currency = -1;
    choice_.columns = columns;
    choice_.germanNumbers = Checked(kGerman);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
