// OPTIONEN: the portfolio's trade currency, the access-code prompt and the
// selling-fee and stop-loss percentages per kind of security. Choosing "EUR"
// converts the portfolio and the currency table to the Euro, once for good.
#pragma once

#include <string>

#include "data/portfolio.h"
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
inline constexpr int kEuro = 1012;
}  // namespace options

class OptionsDialog : public EntryDialog {
  public:
    // The currency table is rearranged when the trade currency changes, or
    // converted with the portfolio on the change to the Euro; the caller
    // writes it to its file.
    OptionsDialog(platform::Host& host, platform::Window* owner, PortfolioFileContent& content,
                  CurrencyTable& currencies);

    // OK changed the portfolio to the Euro.
    bool ConvertedToEuro() const { return convertedToEuro_; }

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    // A percentage as typed: at most four characters, read as they stand (a
    // comma is not a decimal point here); a failed read is a number error.
    double Percentage(int id);

    // The change to the Euro after the user agreed; false when not.
    bool ChangeToEuro();
    // The access-code prompt as its radio buttons say.
    void TakePrompt();

    PortfolioFileContent& content_;
    PortfolioHeader& header_;
    CurrencyTable& currencies_;
    std::string tradeCurrency_;  // as it was at opening
    bool convertedToEuro_ = false;
};

}  // namespace falbrix::dialogs
