/*
 * Loads the archive data of one security and shows it as a chart with two return figures.
 * ShowPriceHistory reads the archive first and creates the window only when that worked.
 * SetupWindow then computes everything once, and Command saves or prints the chart already on
 * show.
 */
#include "reports/price_history_dialog.h"

#include "arithmetic/euro.h"
#include "data/dates.h"
#include "reports/chart_output.h"
#include "reports/performance_chart.h"

namespace falbrix::reports {

// Position and market history are the dialog's own objects, the history moved in to spare a copy.
// Content and currencies are references and must live until the dialog closes.
PriceHistoryDialog::PriceHistoryDialog(platform::Host& host, platform::Window* owner,
                                       const Position& position,
                                       const PortfolioFileContent& content,
                                       const CurrencyTable& currencies, MarketHistory market)
    : Window(host, "KURSVERL", owner),
      position_(position),
      content_(content),
      currencies_(currencies),
      market_(std::move(market)) {}

void PriceHistoryDialog::SetupWindow() {
    // Taken once, so that the chart and the return figures end on the same day.
    const int today = TodayDayNumber();
    const std::string wkn = NormalCode(position_.SecurityNo());
    const PortfolioHeader& header = content_.portfolio.header;
    // A bond's price is labelled in percent. For other kinds the currency index goes through
    // ValidRow before it is used to look up the code.
    const std::string currency =
        position_.IsBondKind()
            ? "%"
            : currencies_.Code(CurrencyTable::ValidRow(position_.CurrencyIndex()));
    platform::Chart chart = PriceHistoryChartOf(
        position_, PricesInOwnCurrency(market_, currencies_, header, position_), today, currency);

    // Since this purchase; a record whose date is none counts from its
    // security's earliest purchase that is one.
    PerformanceScope scope = DefaultPerformanceScope(content_, today, wkn);
    // Replaces only the start of the default scope; a date that gives no day leaves that start as
    // it was.
    if (const auto bought = DayOfDateText(position_.PurchaseDateBytes())) scope.from = *bought;
    const PerformanceFigures figures =
        PerformanceFiguresOf(PerformanceSeriesOf({content_, currencies_, market_, today}, scope));
    // The entries are read by position: the first goes to the return controls, the second to the
    // IRR controls, so the order of PositionReturnTexts matters here.
    const std::vector<FigureText> returns = PositionReturnTexts(figures);
    SetText(kReturnLabel, returns[0].label);
    SetText(kReturn, returns[0].value);
    SetText(kIrrLabel, returns[1].label);
    SetText(kIrr, returns[1].value);
    // The chart is moved into the control, so the local one must not be used afterwards; Command
    // fetches it back with ChartOf.
    SetChart(kChart, std::move(chart));
}

void PriceHistoryDialog::Command(int id) {
    if (id == kSavePicture) SaveChartPicture(*this, ChartOf(kChart), "Kursverlauf.png");
    if (id == kPrint) PrintChart(*this, ChartOf(kChart), "Kursverlauf.pdf");
}

void ShowPriceHistory(platform::Host& host, platform::Window* owner, const Position& position,
                      const PortfolioFileContent& content, const CurrencyTable& currencies,
                      PortfolioHistory& history) {
    std::string reason;
    // Uses the same normalised number as SetupWindow, so the history loaded here belongs to the
    // security the figures are computed for.
    std::optional<MarketHistory> market =
        MarketHistoryOf(history, content, currencies, NormalCode(position.SecurityNo()), &reason);
    if (!market) {
        host.MessageBox(owner, {ArchiveUnreadableText(reason), PriceHistoryDialog::kCaption,
                                platform::Icon::Stop, platform::Buttons::Ok});
        return;
    }
    // Moving out of the optional is valid only after the check above. The dialog lives on this
    // stack frame while RunModal runs.
    PriceHistoryDialog dialog(host, owner, position, content, currencies, std::move(*market));
    host.RunModal(dialog);
}

}  // namespace falbrix::reports
