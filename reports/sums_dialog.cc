/*
 * Shows sums already kept in a portfolio header: setup pairs each one with its field id and writes
 * them all as amounts in the header's trade currency.
 */
#include "reports/sums_dialog.h"

#include <utility>

#include "reports/book_texts.h"

namespace falbrix::reports {

SumsDialog::SumsDialog(platform::Host& host, platform::Window* owner, const PortfolioHeader& header)
    : Window(host, "SUMMEN", owner), header_(header) {}

void SumsDialog::SetupWindow() {
    const std::string currency = header_.TradeCurrency();
    // The loop below takes its fields from this table alone, so another sum needs just a row here
    // and its id.
    const std::pair<int, double> sums[] = {
        {kTaxCredit, header_.SumTaxCredit()},
        {kWithholdingTax, header_.SumWithholdingTax()},
        {kFees, header_.SumFees()},
        {kIncome, header_.SumIncome()},
        {kGainTaxable, header_.SumGainTaxable()},
        {kGainTaxFree, header_.SumGainTaxFree()},
    };
    for (const auto& [id, sum] : sums) SetText(id, AmountText(sum, currency));
}

}  // namespace falbrix::reports
