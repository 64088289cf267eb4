// BILANZ: capital, market value, liquidity, depot value and gain, each with
// its change since the last save. Opening it recomputes the stored market
// value and gain.
#pragma once

#include "data/currency_table.h"
#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::reports {

class BalanceDialog : public platform::Window {
  public:
    static constexpr int kToday = 3022;
    static constexpr int kCapital = 3010;
    static constexpr int kMarketValue = 3011;
    static constexpr int kLiquidity = 3012;
    static constexpr int kDepotValue = 3013;
    static constexpr int kGain = 3014;
    static constexpr int kGainPercent = 3015;
    // The changes since the reference date, in the rows of the figures.
    static constexpr int kRefDate = 3023;
    static constexpr int kCapitalChange = 3016;
    static constexpr int kMarketValueChange = 3017;
    static constexpr int kLiquidityChange = 3018;
    static constexpr int kDepotValueChange = 3019;
    static constexpr int kGainChange = 3020;
    static constexpr int kGainPercentChange = 3021;

    BalanceDialog(platform::Host& host, platform::Window* owner, Portfolio& portfolio,
                  const CurrencyTable& currencies);

  protected:
    void SetupWindow() override;

  private:
    Portfolio& portfolio_;
    const CurrencyTable& currencies_;
};

}  // namespace falbrix::reports
