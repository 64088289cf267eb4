// GRAFIK: the portfolio as charts (structure by position, kind and
// currency, gain per position, price ranges), chosen by radio buttons,
// saved as a PNG or SVG picture or printed on landscape pages; a picture
// and a print hold every row.
#pragma once

#include "data/currency_table.h"
#include "data/portfolio.h"
#include "platform/window.h"
#include "reports/chart_data.h"

namespace falbrix::reports {

class ChartDialog : public platform::Window {
  public:
    static constexpr int kByPosition = 3101;
    static constexpr int kByKind = 3102;
    static constexpr int kByCurrency = 3103;
    static constexpr int kGains = 3104;
    static constexpr int kPriceRanges = 3105;
    static constexpr int kChart = 3110;
    static constexpr int kSavePicture = 3111;
    static constexpr int kPrint = 3112;

    ChartDialog(platform::Host& host, platform::Window* owner, const Portfolio& portfolio,
                const CurrencyTable& currencies);

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    void Show(ChartChoice choice);
    void SavePicture();
    void PrintChart();

    const Portfolio& portfolio_;
    const CurrencyTable& currencies_;
};

}  // namespace falbrix::reports
