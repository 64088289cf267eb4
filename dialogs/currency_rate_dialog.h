// AKTWKURS: name, code and rate of one foreign currency.
#pragma once

#include "data/currency_table.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

// Edits one row of the caller's currency table in place and remembers whether it was cancelled.
class CurrencyRateDialog : public EntryDialog {
  public:
    static constexpr int kName = 4100;
    static constexpr int kCode = 4101;
    static constexpr int kRate = 4102;

    CurrencyRateDialog(platform::Host& host, platform::Window* owner, CurrencyTable& currencies,
                       int row);

    // False until Cancel has run, so it is also false while the dialog is open and after OK.
    bool Cancelled() const { return cancelled_; }

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Cancel() override;

  private:
    // Held by reference, so the table must outlive the dialog.
    CurrencyTable& currencies_;
    int row_;
    bool cancelled_ = false;
};

}  // namespace falbrix::dialogs
