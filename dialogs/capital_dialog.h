// GRUNDK: a deposit or withdrawal of capital (CapitalDialog), or a depot fee
// charged by the bank (DepotFeeDialog).
#pragma once

#include "data/portfolio_header.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

class CapitalDialog : public EntryDialog {
  public:
    static constexpr int kFirstLabel = 4001;
    static constexpr int kSecondLabel = 4002;
    static constexpr int kInputLabel = 4003;
    static constexpr int kFirstValue = 4004;
    static constexpr int kSecondValue = 4005;
    static constexpr int kHint = 4006;
    static constexpr int kAmount = 4010;

    CapitalDialog(platform::Host& host, platform::Window* owner, PortfolioHeader& header);

  protected:
    void SetupWindow() override;
    void Ok() override;
    // What the amount books, once it was read.
    virtual void Book(double amount);

    PortfolioHeader& header_;
};

class DepotFeeDialog : public CapitalDialog {
  public:
    using CapitalDialog::CapitalDialog;

  protected:
    void SetupWindow() override;
    void Book(double amount) override;
};

}  // namespace falbrix::dialogs
