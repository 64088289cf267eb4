// VAUSW: what a sale gained, shown once it is booked; its start books the
// realised gain by the six-month rule.
#pragma once

#include "data/portfolio_header.h"
#include "data/position.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class SaleBalanceDialog : public platform::Window {
  public:
    static constexpr int kOutlay = 2130;
    static constexpr int kProceeds = 2131;
    static constexpr int kIncome = 2132;
    static constexpr int kGain = 2133;
    static constexpr int kGainPercent = 2134;
    static constexpr int kGainPerYear = 2135;
    static constexpr int kSpeculative = 2136;

    SaleBalanceDialog(platform::Host& host, platform::Window* owner, const Position& sale,
                      PortfolioHeader& header);

  protected:
    void SetupWindow() override;

  private:
    Position sale_;
    PortfolioHeader& header_;
};

}  // namespace falbrix::dialogs
