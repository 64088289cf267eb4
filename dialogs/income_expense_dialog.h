// FORALL: interest or dividends with their taxes, subscription rights and
// limit fees of the position at the list's cursor.
#pragma once

#include "data/startup.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

namespace income {
inline constexpr int kAmount = 2301;  // A, or the limit fee L
inline constexpr int kRate = 2302;    // R
inline constexpr int kTax = 2303;     // T1
inline constexpr int kCredit = 2311;  // T2
inline constexpr int kTitle = 2304;
inline constexpr int kTitle2 = 2305;
inline constexpr int kSecurityNo = 2306;
inline constexpr int kAmountLabel = 2307;
inline constexpr int kRateLabel = 2308;
inline constexpr int kTaxLabel = 2309;
inline constexpr int kCreditLabel = 2310;
inline constexpr int kDividend = 2320;
inline constexpr int kRights = 2321;
inline constexpr int kLimitFee = 2322;
}  // namespace income

class IncomeExpenseDialog : public EntryDialog {
  public:
    // selectedCurrency gives the rate the dialog proposes.
    IncomeExpenseDialog(platform::Host& host, platform::Window* owner, ProgramData& data,
                        int selectedCurrency);

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Command(int id) override;

  private:
    void ShowDividend();
    void ShowRights();
    void ShowLimitFee();
    bool Bond() const;

    ProgramData& data_;
    int selectedCurrency_;
    int booking_ = 1;
};

}  // namespace falbrix::dialogs
