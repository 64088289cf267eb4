// KZIEL: a new target price for the position at the list's cursor.
#pragma once

#include "data/portfolio.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

class TargetPriceDialog : public EntryDialog {
  public:
    static constexpr int kTarget = 2401;
    static constexpr int kTitle = 2402;
    static constexpr int kTitle2 = 2403;
    static constexpr int kSecurityNo = 2404;
    static constexpr int kOldTarget = 2405;

    TargetPriceDialog(platform::Host& host, platform::Window* owner, Portfolio& portfolio);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    Portfolio& portfolio_;
};

}  // namespace falbrix::dialogs
