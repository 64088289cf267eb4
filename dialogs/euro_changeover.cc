/*
 * Words the questions and refusals for a change to the Euro and obtains the rate the user agrees
 * to. AskEuroRate takes one of two paths: an official rate needs only a yes, while any other
 * currency needs a typed rate that passes two checks. Nothing is converted here; the caller
 * receives a rate or nullopt.
 */
#include "dialogs/euro_changeover.h"

#include <cmath>
#include <cstdio>

#include "arithmetic/euro.h"
#include "data/numbers.h"
#include "dialogs/entry_dialog.h"
#include "platform/input_dialog.h"

namespace falbrix::dialogs {

std::string EuroQuestion(std::string_view tradeCurrency, double rate, bool tableConverted) {
    std::string text =
        "Das Depot wird zum amtlichen Umrechnungskurs 1 EUR = " + EuroRateText(rate) + " " +
        std::string(tradeCurrency) + " auf Euro umgestellt.";
    if (tableConverted) text += " Die Währungstabelle ist bereits auf Euro umgestellt.";
    return text + " Fortfahren?";
}

std::string EuroTableQuestion(std::string_view homeCode, double rate) {
    return "Die Währungstabelle ist noch nicht auf Euro umgestellt. Sie wird zum amtlichen "
           "Umrechnungskurs 1 EUR = " +
           EuroRateText(rate) + " " + std::string(homeCode) + " auf Euro umgestellt. Fortfahren?";
}

std::string EuroRateRangeText(std::string_view tradeCurrency) {
    // For "DEM" the unit reads "DEM je EUR": old units for one Euro, the same direction as the
    // rate asked for in the input dialog.
    const std::string unit = std::string(tradeCurrency) + " je EUR";
    return "Der Kurs muss zwischen " + EuroRateText(kMinGivenRate) + " und " +
           EuroRateText(kMaxGivenRate) + " " + unit + " liegen. Bitte Korrigieren Sie!";
}

bool TableInEuro(const CurrencyTable& table) {
    // Only the code in row 0 decides; the other rows are not looked at.
    return table.Code(0) == kEuroCode;
}

std::optional<double> AskEuroRate(platform::Window& owner, std::string_view tradeCurrency,
                                  bool tableConverted) {
    if (const auto official = OfficialRate(tradeCurrency)) {
        if (owner.Message(EuroQuestion(tradeCurrency, *official, tableConverted), kEuroCaption,
                          platform::Icon::Question,
                          platform::Buttons::YesNo) != platform::Answer::Yes)
            return std::nullopt;
        // The rate itself is returned, not the text form shown in the question.
        return official;
    }
    // A rate the user types: a bad one is refused and asked again with the
    // text as typed, so that a slip needs no second start from OPTIONEN.
    std::string text;
    for (;;) {
        platform::InputDialog input(owner.host(), &owner, kEuroCaption,
                                    "Wie viele " + std::string(tradeCurrency) + " ergeben 1 EUR?",
                                    text, 12);
        if (!input.Execute()) return std::nullopt;
        const auto rate = NumberEntry(text, text.size());
        // Written as a negation so that NaN is refused too, as it fails every comparison. 0 gets
        // the number error here, while a positive rate beyond the limits gets the text that names
        // them.
        if (!rate || !(*rate > 0)) {
            InputErrorBox(owner, kNumberErrorText);
        } else if (!GivenRateInRange(*rate)) {
            InputErrorBox(owner, EuroRateRangeText(tradeCurrency));
        } else {
            return rate;
        }
    }
}

}  // namespace falbrix::dialogs
