#include "dialogs/options_dialog.h"

#include "arithmetic/euro.h"
#include "data/numbers.h"
#include "dialogs/euro_changeover.h"

namespace falbrix::dialogs {

using namespace options;

namespace {

struct Currency {
    int button;
    const char* code;
};
constexpr Currency kCurrencies[] = {
    {kMark, "DM"}, {kSchilling, "ÖS"}, {kFranc, "SFR"}, {kEuro, "EUR"}};

}  // namespace

OptionsDialog::OptionsDialog(platform::Host& host, platform::Window* owner,
                             PortfolioFileContent& content, CurrencyTable& currencies)
    : EntryDialog(host, "OPTIONEN", owner),
      content_(content),
      header_(content.portfolio.header),
      currencies_(currencies) {}

void OptionsDialog::SetupWindow() {
    tradeCurrency_ = header_.TradeCurrency();
    for (const Currency& c : kCurrencies)
        if (tradeCurrency_ == c.code) SetChecked(c.button, true);
    // There is no way back from the Euro.
    if (tradeCurrency_ == kEuroCode)
        for (int id : {kMark, kSchilling, kFranc}) SetEnabled(id, false);
    SetChecked(header_.AccessPrompt() == 1 ? kPromptOn : kPromptOff, true);
    for (int id : {kFeeShares, kFeeOptions, kFeeBonds, kStopShares, kStopBonds, kStopOptions})
        UseFilterA(id);
    const auto percent = [](double factor) { return 100.0 - factor * 100.0; };
    SetText(kFeeShares, FixedText(percent(header_.SaleFeeFactor(kShare)), 2, 2));
    SetText(kFeeOptions, FixedText(percent(header_.SaleFeeFactor(kOption)), 2, 2));
    SetText(kFeeBonds, FixedText(percent(header_.SaleFeeFactor(kBond)), 2, 2));
    SetText(kStopShares, FixedText(percent(header_.StopLossFactor(kShare)), 2, 1));
    SetText(kStopBonds, FixedText(percent(header_.StopLossFactor(kBond)), 2, 1));
    SetText(kStopOptions, FixedText(percent(header_.StopLossFactor(kOption)), 2, 1));
}

double OptionsDialog::Percentage(int id) {
    const auto value = ReadNumber(std::string_view(Text(id)).substr(0, 4));
    if (!value) {
        numberError_ = true;
        return 0.0;
    }
    return *value;
}

bool OptionsDialog::ChangeToEuro() {
    const auto rate = AskEuroRate(*this, tradeCurrency_, TableInEuro(currencies_));
    if (!rate) {
        for (const Currency& c : kCurrencies)
            if (tradeCurrency_ == c.code) SetChecked(c.button, true);
        return false;
    }
    ConvertToEuro(content_, *rate);
    ConvertCurrencyTableToEuro(currencies_, *rate, tradeCurrency_);
    convertedToEuro_ = true;
    return true;
}

void OptionsDialog::Ok() {
    const bool toEuro = Checked(kEuro) && tradeCurrency_ != kEuroCode;
    // The trade currency and the prompt are taken before the fields are
    // read, and stay taken when a field is refused. The changeover to the
    // Euro waits for the fields: a refused field must not leave a portfolio
    // converted behind a dialog that stays open.
    if (!toEuro) {
        for (const Currency& c : kCurrencies)
            if (Checked(c.button)) header_.SetTradeCurrency(c.code);
        if (header_.TradeCurrency() != tradeCurrency_)
            ArrangeForTradeCurrency(currencies_, header_.TradeCurrency());
        TakePrompt();
    }
    ClearErrors();
    const double feeShares = Percentage(kFeeShares);
    const double feeOptions = Percentage(kFeeOptions);
    const double feeBonds = Percentage(kFeeBonds);
    const double stopShares = Percentage(kStopShares);
    const double stopOptions = Percentage(kStopOptions);
    const double stopBonds = Percentage(kStopBonds);
    if (ReportErrors()) return;

    if (toEuro) {
        if (!ChangeToEuro()) return;
        TakePrompt();
    }
    const auto factor = [](double percentage) { return 1.0 - percentage / 100.0; };
    header_.SetSaleFeeFactor(kShare, factor(feeShares));
    header_.SetSaleFeeFactor(kOption, factor(feeOptions));
    header_.SetSaleFeeFactor(kBond, factor(feeBonds));
    header_.SetSaleFeeFactor(kZeroCouponBond, factor(feeBonds));
    header_.SetStopLossFactor(kShare, factor(stopShares));
    header_.SetStopLossFactor(kOption, factor(stopOptions));
    header_.SetStopLossFactor(kBond, factor(stopBonds));
    header_.SetStopLossFactor(kZeroCouponBond, factor(stopBonds));
    EndDialog(platform::kIdOk);
}

void OptionsDialog::TakePrompt() {
    if (Checked(kPromptOn)) {
        // Turning the prompt on starts without a code, so that the next
        // change of the code sets a fresh one; a prompt already on keeps the
        // code its user set.
        if (header_.AccessPrompt() != 1) header_.SetAccessCodeBytes(kDefaultAccessCode);
        header_.SetAccessPrompt(1);
    } else if (Checked(kPromptOff)) {
        header_.SetAccessPrompt(0);
    }
}

}  // namespace falbrix::dialogs
