// WERTENTW: the depot's value, its invested capital and its time-weighted
// return over a period as a line chart, with the period's figures beside
// it; the period chosen by a button or typed as two dates. The archive is
// read once when the window opens, and the series is built once per
// period shown. Saved as PNG or SVG and printed on a landscape page as
// GRAFIK does.
#pragma once

#include <array>
#include <utility>

#include "arithmetic/performance.h"
#include "arithmetic/portfolio_history.h"
#include "data/currency_table.h"
#include "data/portfolio.h"
#include "dialogs/entry_dialog.h"
#include "reports/performance_chart.h"

namespace falbrix::reports {

class PerformanceDialog : public dialogs::EntryDialog {
  public:
    static constexpr const char* kCaption = "Wertentwicklung";
    // The period buttons, in the order of Period.
    static constexpr int kOneMonth = 3301;
    static constexpr int kSixMonths = 3302;
    static constexpr int kThisYear = 3303;
    static constexpr int kOneYear = 3304;
    static constexpr int kThreeYears = 3305;
    static constexpr int kFiveYears = 3306;
    static constexpr int kAll = 3307;
    static constexpr int kFrom = 3308;
    static constexpr int kTo = 3309;
    static constexpr int kApply = 3310;
    static constexpr int kChart = 3311;
    static constexpr int kSavePicture = 3312;
    static constexpr int kPrint = 3313;
    // The figures: a label and its value each, in the order of PerformanceFigureTexts.
    static constexpr int kFirstLabel = 3321;  // .. 3329
    static constexpr int kFirstValue = 3331;  // .. 3339
    static constexpr int kFigures = 9;

    static constexpr std::array<std::pair<int, Period>, 7> kPeriodButtons = {{
        {kOneMonth, Period::OneMonth},
        {kSixMonths, Period::SixMonths},
        {kThisYear, Period::ThisYear},
        {kOneYear, Period::OneYear},
        {kThreeYears, Period::ThreeYears},
        {kFiveYears, Period::FiveYears},
        {kAll, Period::All},
    }};

    // `market`: what the archive holds for the portfolio (MarketHistoryOf).
    PerformanceDialog(platform::Host& host, platform::Window* owner,
                      const PortfolioFileContent& content, const CurrencyTable& currencies,
                      MarketHistory market);

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    void Show(PeriodDays days);
    void ApplyTyped();

    const PortfolioFileContent& content_;
    const CurrencyTable& currencies_;
    const MarketHistory market_;
    const int today_;
    const int earliest_;
    const std::string currency_;
};

// Menu "Wertentwicklung": the window on the portfolio, its prices, rates
// and bookings read from its archives first; when none can be read, a stop
// box says why and no window opens. A portfolio without any record opens
// the window with the chart's notice and reads nothing.
void ShowPerformance(platform::Host& host, platform::Window* owner,
                     const PortfolioFileContent& content, const CurrencyTable& currencies,
                     PortfolioHistory& history);

}  // namespace falbrix::reports
