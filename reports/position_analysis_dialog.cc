/*
 * Shows one position at a time from a copy held in record_. Opening and the arrow buttons fill
 * that copy through the portfolio's own list, which moves the list's cursor; the page buttons only
 * change page_. Build then writes the texts again from both.
 */
#include "reports/position_analysis_dialog.h"

#include "reports/position_analysis.h"
#include "reports/price_history_dialog.h"

namespace falbrix::reports {

// The program data and the history are kept by reference and must outlive the dialog.
PositionAnalysisDialog::PositionAnalysisDialog(platform::Host& host, platform::Window* owner,
                                               ProgramData& data, PortfolioHistory& history,
                                               int startIndex)
    : Window(host, "EPANALYSE", owner),
      data_(data),
      history_(history),
      startIndex_(startIndex),
      page_(kAnalysisPurchaseAndSale) {}

void PositionAnalysisDialog::SetupWindow() {
    // The record must be read before Build, which uses nothing but record_ for the position.
    data_.content.portfolio.positions.Seek(startIndex_, record_);
    Build();
    SetChecked(kPurchasePage, true);
}

void PositionAnalysisDialog::Command(int id) {
    PositionList& positions = data_.content.portfolio.positions;
    switch (id) {
        case kPurchasePage:
            page_ = kAnalysisPurchaseAndSale;
            break;
        case kHighsPage:
            page_ = kAnalysisHighsAndLows;
            break;
        case kNext:  // no step beyond either end: the same position is shown again
            positions.Next(record_);
            break;
        case kPrevious:
            positions.Prev(record_);
            break;
        // Returns without Build, because neither the record nor the page has changed.
        case kPriceHistory:
            ShowPriceHistory(host(), this, record_, data_.content, data_.currencies, history_);
            return;
        default:
            return;
    }
    Build();
}

void PositionAnalysisDialog::Build() {
    const Valuation valuation(data_.currencies, data_.content.portfolio.header);
    const PositionAnalysis a = AnalysisOf(record_, valuation, page_);
    SetText(kIdentity, a.identity);
    // Writes all eleven controls, 1101 to 1111, even for empty lines; otherwise a slot one page
    // leaves empty would still show the other page's text.
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        SetText(kFirstLine + static_cast<int>(i), a.lines[i]);
}

}  // namespace falbrix::reports
