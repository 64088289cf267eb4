// OPTIONEN: the portfolio's trade currency, the access-code prompt and the
// selling-fee and stop-loss percentages per kind of security.
#pragma once

#include <string>

#include "data/startup.h"
#include "dialogs/entry_dialog.h"

namespace falbrix::dialogs {

namespace options {
inline constexpr int kMark = 1001;  // "DM"
inline constexpr int kSchilling = 1002;
inline constexpr int kFranc = 1003;
inline constexpr int kFeeShares = 1004;
inline constexpr int kFeeOptions = 1005;  // hidden, with its label
inline constexpr int kFeeBonds = 1006;
inline constexpr int kStopShares = 1007;
inline constexpr int kStopBonds = 1008;
inline constexpr int kStopOptions = 1009;  // hidden, with its label
inline constexpr int kPromptOn = 1010;
inline constexpr int kPromptOff = 1011;
}  // namespace options

class OptionsDialog : public EntryDialog {
  public:
    // The currency table is rearranged when the trade currency changes; the
    // caller writes it to its file.
    OptionsDialog(platform::Host& host, platform::Window* owner, PortfolioHeader& header,
                  CurrencyTable& currencies);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    // A percentage as typed: at most four characters, read as they stand (a
    // comma is not a decimal point here); a failed read is a number error.
    double Percentage(int id);

    PortfolioHeader& header_;
    CurrencyTable& currencies_;
    std::string tradeCurrency_;  // as it was at opening
};

}  // namespace falbrix::dialogs
