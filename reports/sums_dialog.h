// SUMMEN: the six running sums of the year.
#pragma once

#include "data/portfolio_header.h"
#include "platform/window.h"

namespace falbrix::reports {

class SumsDialog : public platform::Window {
  public:
    static constexpr int kTaxCredit = 3030;
    static constexpr int kWithholdingTax = 3031;
    static constexpr int kFees = 3032;
    static constexpr int kIncome = 3033;
    static constexpr int kGainTaxable = 3034;
    static constexpr int kGainTaxFree = 3035;

    SumsDialog(platform::Host& host, platform::Window* owner, const PortfolioHeader& header);

  protected:
    void SetupWindow() override;

  private:
    // Refers to the caller's header, which must outlive the dialog. The sums are read once, when
    // the window is set up, so a later change to the header does not reach the fields.
    const PortfolioHeader& header_;
};

}  // namespace falbrix::reports
