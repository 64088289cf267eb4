// DISPLAY2: the sold records in three column views, the transaction balance,
// and the undo of a sale, which makes the sold record a position again.
#pragma once

#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::reports {

class TransactionsView : public platform::Window {
  public:
    static constexpr int kList = 3000;
    static constexpr int kHeading = 3001;
    static constexpr int kPurchaseView = 3050;
    static constexpr int kSaleView = 3054;
    static constexpr int kGainView = 3052;
    static constexpr int kBalance = 20;
    static constexpr int kUndo = 33;

    TransactionsView(platform::Host& host, platform::Window* owner, PortfolioFileContent& content);

    int ViewMode() const { return viewMode_; }
    // Whether a sale was undone: the portfolio then differs from its file.
    bool Undone() const { return undone_; }

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    // The heading and the lines of the view, the selection kept at its index.
    void Fill();
    void Undo();

    PortfolioFileContent& content_;
    int viewMode_ = 0;
    bool undone_ = false;
};

}  // namespace falbrix::reports
