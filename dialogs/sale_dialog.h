// VERKAUF: the sale of all or part of the position at the list's cursor,
// followed by its sale balance.
#pragma once

#include "data/startup.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

namespace sale {
inline constexpr int kTitle = 2112;
inline constexpr int kTitle2 = 2113;
inline constexpr int kSecurityNo = 2114;
inline constexpr int kBank = 2115;
inline constexpr int kNominal = 2116;
inline constexpr int kCurrency = 2117;
inline constexpr int kRate = 2118;
inline constexpr int kPrice = 2119;
inline constexpr int kFees = 2120;
inline constexpr int kDate = 2121;
inline constexpr int kInterest = 2122;
inline constexpr int kInterestLabel = 2111;
}  // namespace sale

class SaleDialog : public EntryDialog {
  public:
    SaleDialog(platform::Host& host, platform::Window* owner, ProgramData& data);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    ProgramData& data_;
    Position position_;  // P, the position as it was
};

}  // namespace falbrix::dialogs
