// KAUFEN: a new purchase (BuyDialog) or the correction of a position's
// entry data (EditPositionDialog), with the kind switch, the bond fields
// and the currency choice.
#pragma once

#include "data/startup.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

namespace buy {
inline constexpr int kTitle = 2020;
inline constexpr int kTitle2 = 2021;
inline constexpr int kSecurityNo = 2022;
inline constexpr int kBank = 2023;
inline constexpr int kNominal = 2024;
inline constexpr int kCurrency = 2025;
inline constexpr int kRate = 2026;
inline constexpr int kPrice = 2027;
inline constexpr int kFees = 2028;
inline constexpr int kDate = 2029;
inline constexpr int kTarget = 2030;
inline constexpr int kInterestRate = 2031;
inline constexpr int kInterestDate = 2032;
inline constexpr int kMaturity = 2033;
inline constexpr int kInterestRateLabel = 2011;
inline constexpr int kInterestDateLabel = 2012;
inline constexpr int kMaturityLabel = 2013;
inline constexpr int kShareButton = 2040;
inline constexpr int kBondButton = 2041;
inline constexpr int kZeroBondButton = 2042;
}  // namespace buy

class BuyDialog : public EntryDialog {
  public:
    // selectedCurrency is the program's currency chosen last: read at OK,
    // written by the currency choice.
    BuyDialog(platform::Host& host, platform::Window* owner, ProgramData& data,
              int& selectedCurrency);

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Command(int id) override;
    void FocusGained(int id) override;

    // Shows or hides the bond fields and sets the kind being entered.
    void SetKind(int kind);
    // Reads the fields into r (texts, numbers, dates), collecting the errors.
    // Hidden bond fields take no part.
    void ReadInto(Position& r);

    ProgramData& data_;
    int& selectedCurrency_;
    int kind_ = 0;

  private:
    bool choosing_ = false;
};

class EditPositionDialog : public BuyDialog {
  public:
    // Edits the record at the cursor of the position list.
    EditPositionDialog(platform::Host& host, platform::Window* owner, ProgramData& data,
                       int& selectedCurrency);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    Position old_;  // R, as it was
};

}  // namespace falbrix::dialogs
