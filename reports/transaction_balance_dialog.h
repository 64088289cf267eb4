// TBILANZ: the totals of all sales, whatever line of the transactions view
// is selected.
#pragma once

#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::reports {

class TransactionBalanceDialog : public platform::Window {
  public:
    static constexpr int kPurchaseCost = 4301;
    static constexpr int kSaleProceeds = 4302;
    static constexpr int kIncome = 4303;
    static constexpr int kGain = 4304;
    static constexpr int kGainPercent = 4305;

    // Walks the sold records' cursor to the last record when it opens.
    TransactionBalanceDialog(platform::Host& host, platform::Window* owner,
                             const PortfolioHeader& header, TransactionList& sales);

  protected:
    void SetupWindow() override;

  private:
    const PortfolioHeader& header_;
    TransactionList& sales_;
};

}  // namespace falbrix::reports
