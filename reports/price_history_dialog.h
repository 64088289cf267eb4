// KURSVERL: one position's price over time from the archive, with level
// lines at its purchase price, its stop and its target, and the returns of
// its security's records since its purchase. Opened from EPANALYSE on the
// position shown there; saved and printed as GRAFIK's charts are.
#pragma once

#include "arithmetic/performance.h"
#include "arithmetic/portfolio_history.h"
#include "data/currency_table.h"
#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::reports {

class PriceHistoryDialog : public platform::Window {
  public:
    static constexpr const char* kCaption = "Kursverlauf";
    static constexpr int kChart = 3351;
    static constexpr int kSavePicture = 3352;
    static constexpr int kPrint = 3353;
    static constexpr int kReturnLabel = 3354;
    static constexpr int kReturn = 3355;
    static constexpr int kIrrLabel = 3356;
    static constexpr int kIrr = 3357;

    // `market`: what the archive holds for the position's WKN (MarketHistoryOf).
    PriceHistoryDialog(platform::Host& host, platform::Window* owner, const Position& position,
                       const PortfolioFileContent& content, const CurrencyTable& currencies,
                       MarketHistory market);

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    const Position position_;
    const PortfolioFileContent& content_;
    const CurrencyTable& currencies_;
    const MarketHistory market_;
};

// The button "Kursverlauf" of EPANALYSE: the window on `position`, its
// security's prices, rates and bookings read from the portfolio's archives
// first; when none can be read, a stop box says why and no window opens.
void ShowPriceHistory(platform::Host& host, platform::Window* owner, const Position& position,
                      const PortfolioFileContent& content, const CurrencyTable& currencies,
                      PortfolioHistory& history);

}  // namespace falbrix::reports
