// WAUSWAHL: picks one of the twenty currencies into the program's
// selected currency.
#pragma once

#include "data/currency_table.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class CurrencyChoiceDialog : public platform::Window {
  public:
    static constexpr int kList = 2050;

    // selectedCurrency takes the chosen row at OK; Escape leaves it.
    CurrencyChoiceDialog(platform::Host& host, platform::Window* owner,
                         const CurrencyTable& currencies, int& selectedCurrency);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    const CurrencyTable& currencies_;
    int& selectedCurrency_;
};

}  // namespace falbrix::dialogs
