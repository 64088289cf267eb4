// The questions before a portfolio changes to the Euro, shared by the
// portfolio settings (OPTIONEN) and the load of a portfolio whose currency
// table was already changed by another one. The change itself is the core's
// (arithmetic/euro.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/currency_table.h"
#include "platform/window.h"

namespace falbrix::dialogs {

inline constexpr const char* kEuroCaption = "Euro-Umstellung";

// The question for a change at `rate` old units per EUR; `tableConverted`
// adds that the shared table is in Euro already.
std::string EuroQuestion(std::string_view tradeCurrency, double rate, bool tableConverted);

// The question before the folder's table changes to the Euro for a portfolio
// that is in Euro already (its row 0 is still `homeCode`).
std::string EuroTableQuestion(std::string_view homeCode, double rate);

// The refusal of a typed rate outside kMinGivenRate..kMaxGivenRate.
std::string EuroRateRangeText(std::string_view tradeCurrency);

// Row 0 of the table is the Euro: another portfolio of the folder changed it.
bool TableInEuro(const CurrencyTable& table);

// The rate the user agreed to: for a currency with an official rate that
// rate after Ja on the question; otherwise the rate typed into the input
// dialog, asked again after an input error. nullopt on Nein or Cancel.
// `tableConverted` as for EuroQuestion.
std::optional<double> AskEuroRate(platform::Window& owner, std::string_view tradeCurrency,
                                  bool tableConverted);

}  // namespace falbrix::dialogs
