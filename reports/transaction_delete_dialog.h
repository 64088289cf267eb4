// TAUSWAHL: removes one sold record without any booking; its proceeds stay
// in the liquidity and its gain in the gain sums.
#pragma once

#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::reports {

class TransactionDeleteDialog : public platform::Window {
  public:
    static constexpr int kList = 2060;

    TransactionDeleteDialog(platform::Host& host, platform::Window* owner, TransactionList& sales);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    TransactionList& sales_;
};

}  // namespace falbrix::reports
