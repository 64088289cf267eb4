// SPALTEN: which columns of a price list hold the identifier, the price,
// the date and the currency, and in which form its numbers are written,
// where the file does not say so itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/price_file.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class PriceColumnsDialog : public platform::Window {
  public:
    static constexpr int kIdentifier = 3201;
    static constexpr int kPrice = 3202;
    static constexpr int kDate = 3203;      // line 0 "keine"
    static constexpr int kCurrency = 3204;  // line 0 "keine"
    static constexpr int kGerman = 3205;
    static constexpr int kInternational = 3206;

    // `cells` names the columns; `known` the columns already recognised,
    // `germanNumbers` the form where the file told it.
    PriceColumnsDialog(platform::Host& host, platform::Window* owner,
                       std::vector<std::string> cells, const PriceColumns& known,
                       std::optional<bool> germanNumbers);

    // What OK left; meaningful after OK only.
    const PriceReadOptions& Choice() const { return choice_; }

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    std::vector<std::string> cells_;
    PriceColumns known_;
    std::optional<bool> germanNumbers_;
    PriceReadOptions choice_;
};

}  // namespace falbrix::dialogs
