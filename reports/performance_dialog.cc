/*
 * Runs the window that shows the depot's performance over a chosen period. ShowPerformance reads
 * the market history first and opens the dialog only if that succeeds. Opening, a period button
 * and typed dates all end in Show, which calculates the series anew and refreshes chart, figures,
 * date fields and buttons together. The dialog holds references to the portfolio content and the
 * currency table, so both must outlive it.
 */
#include "reports/performance_dialog.h"

#include "data/dates.h"
#include "reports/chart_data.h"
#include "reports/chart_output.h"

namespace falbrix::reports {

namespace {

// Sold records count as well: a depot that holds nothing now can still have a past to show.
bool HasRecords(const PortfolioFileContent& content) {
    return !content.portfolio.positions.Empty() || !content.transactions.Empty();
}

std::string CurrencyOf(const PortfolioHeader& header, const CurrencyTable& currencies) {
    const std::string trade = header.TradeCurrency();
    return trade.empty() ? currencies.Code(0) : trade;
}

}  // namespace

// Members are initialised in the order of their declaration, and today_ must stay declared before
// earliest_, whose initialiser reads it.
PerformanceDialog::PerformanceDialog(platform::Host& host, platform::Window* owner,
                                     const PortfolioFileContent& content,
                                     const CurrencyTable& currencies, MarketHistory market)
    : EntryDialog(host, "WERTENTW", owner),
      content_(content),
      currencies_(currencies),
      market_(std::move(market)),
      today_(TodayDayNumber()),
      earliest_(DefaultPerformanceScope(content, today_).from),
      currency_(CurrencyOf(content.portfolio.header, currencies)) {}

void PerformanceDialog::SetupWindow() {
    for (int id : {kFrom, kTo}) {
        UseDate(id);
        SetLimit(id, 8);
    }
    Show(PeriodDaysOf(Period::All, today_, earliest_));
}

void PerformanceDialog::Command(int id) {
    for (const auto& [button, period] : kPeriodButtons)
        if (id == button) return Show(PeriodDaysOf(period, today_, earliest_));
    if (id == kApply) ApplyTyped();
    if (id == kSavePicture) SaveChartPicture(*this, ChartOf(kChart), "Wertentwicklung.png");
    if (id == kPrint) PrintChart(*this, ChartOf(kChart), "Wertentwicklung.pdf");
}

// The checks run in order: both texts must be dates before the values are read, and the period
// must satisfy what TypedPeriodDays expects, from <= to and from <= today.
void PerformanceDialog::ApplyTyped() {
    ClearErrors();
    const std::optional<int> from = DayOfDateText(Date(kFrom));
    const std::optional<int> to = DayOfDateText(Date(kTo));
    // "00.00.00" and 31.02. have the shape of a date and are none.
    if (!from || !to) dateError_ = true;
    if (ReportErrors()) return;
    if (*to < *from) {
        dialogs::InputErrorBox(*this, "Das Enddatum liegt vor dem Anfangsdatum.");
        return;
    }
    // Nothing is known of days to come.
    if (*from > today_) {
        dialogs::InputErrorBox(*this, "Das Anfangsdatum liegt nach dem heutigen Tag.");
        return;
    }
    const PeriodDays days = TypedPeriodDays(*from, *to, today_, earliest_);
    Show(days);
    // A period before the first purchase keeps the dates as typed.
    if (days.Empty()) {
        // Show has just written the clamped range, whose start lies after its end, so the typed
        // dates can only be put back after it.
        SetText(kFrom, DateTextOfDay(*from));
        SetText(kTo, DateTextOfDay(*to));
    }
}

void PerformanceDialog::Show(PeriodDays days) {
    const PerformanceSeries series =
        PerformanceSeriesOf({content_, currencies_, market_, today_}, {days.from, days.to, {}});
    platform::Chart chart = PerformanceChartOf(series, currency_);
    // Without any record the more general notice replaces the one about the period, and the empty
    // lines are dropped.
    if (!HasRecords(content_)) {
        chart.lines.clear();
        chart.notice = kNoPositionsNotice;
    }
    const std::vector<FigureText> figures =
        PerformanceFigureTexts(PerformanceFiguresOf(series), currency_);
    // One index serves both rows of controls: figure 0 goes to 3321 and 3331, figure 8 to 3329 and
    // 3339. An eleventh figure's label would land on the first value's id.
    for (std::size_t i = 0; i < figures.size(); ++i) {
        SetText(kFirstLabel + static_cast<int>(i), figures[i].label);
        SetText(kFirstValue + static_cast<int>(i), figures[i].value);
    }
    SetText(kFrom, DateTextOfDay(days.from));
    SetText(kTo, DateTextOfDay(days.to));
    // Nothing to save or print where the chart shows only its notice.
    const bool drawn = chart.notice.empty();
    // The chart is moved away here, so its notice has to be read before this call.
    SetChart(kChart, std::move(chart));
    SetEnabled(kSavePicture, drawn);
    SetEnabled(kPrint, drawn);
}

void ShowPerformance(platform::Host& host, platform::Window* owner,
                     const PortfolioFileContent& content, const CurrencyTable& currencies,
                     PortfolioHistory& history) {
    MarketHistory market;
    // Without records `market` stays empty and the archive is not touched, so an unreadable
    // archive cannot keep the window from opening.
    if (HasRecords(content)) {
        std::string reason;
        std::optional<MarketHistory> read =
            MarketHistoryOf(history, content, currencies, std::nullopt, &reason);
        if (!read) {
            host.MessageBox(owner, {ArchiveUnreadableText(reason), PerformanceDialog::kCaption,
                                    platform::Icon::Stop, platform::Buttons::Ok});
            return;
        }
        market = std::move(*read);
    }
    PerformanceDialog dialog(host, owner, content, currencies, std::move(market));
    host.RunModal(dialog);
}

}  // namespace falbrix::reports
