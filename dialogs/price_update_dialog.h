// AKTKURS: a new current price for the position at the list's cursor.
#pragma once

#include "data/portfolio.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

class PriceUpdateDialog : public EntryDialog {
  public:
    static constexpr int kPrice = 2201;
    static constexpr int kTitle = 2202;
    static constexpr int kTitle2 = 2203;
    static constexpr int kSecurityNo = 2204;

    PriceUpdateDialog(platform::Host& host, platform::Window* owner, Portfolio& portfolio);

    bool Cancelled() const { return cancelled_; }

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Cancel() override;

  private:
    Portfolio& portfolio_;
    bool cancelled_ = false;
};

}  // namespace falbrix::dialogs
