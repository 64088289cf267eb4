// EPANALYSE: one position explained on two pages, stepping through the
// positions in list order with the arrow buttons, and its price over time
// (KURSVERL). Only reads; the position list's cursor stays on the position
// shown last.
#pragma once

#include "arithmetic/portfolio_history.h"
#include "data/startup.h"
#include "platform/window.h"

namespace falbrix::reports {

class PositionAnalysisDialog : public platform::Window {
  public:
    static constexpr int kIdentity = 1100;
    static constexpr int kFirstLine = 1101;  // .. 1111
    static constexpr int kPurchasePage = 1120;
    static constexpr int kHighsPage = 1121;
    static constexpr int kNext = 31;
    static constexpr int kPrevious = 32;
    static constexpr int kPriceHistory = 1122;  // KURSVERL on the position shown

    // startIndex: the main list's selected line, -1 for none (the first position).
    PositionAnalysisDialog(platform::Host& host, platform::Window* owner, ProgramData& data,
                           PortfolioHistory& history, int startIndex);

    int Page() const { return page_; }

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    void Build();

    ProgramData& data_;
    PortfolioHistory& history_;
    int startIndex_;
    int page_;
    Position record_;
};

}  // namespace falbrix::reports
