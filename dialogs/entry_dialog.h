// What the entry dialogs share: the character filters of their number
// fields, the date check, and the reading of every field at OK, where each
// failed read is collected and reported once per press of OK before
// anything is booked.
#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

namespace falbrix::dialogs {

inline constexpr const char* kInputErrorCaption = "Eingabefehler";
inline constexpr const char* kNumberErrorText =
    "Achtung, eine Zahl wurde falsch oder gar nicht eingegeben !!!  Bitte Korrigieren Sie!";
inline constexpr const char* kDateErrorText =
    "Achtung, ein Datum wurde falsch oder gar nicht eingegeben !!!  Bitte Korrigieren Sie!";

// The caption of the refusal when a list is at its bound.
inline constexpr const char* kListFullCaption = "Depot voll";

class EntryDialog : public platform::Window {
  public:
    EntryDialog(platform::Host& host, std::string_view templateName, platform::Window* owner)
        : Window(host, templateName, owner) {}

  protected:
    // Filter A: digits, "," and "."; filter B adds "-"; the date picture.
    void UseFilterA(int id) { SetRule(id, platform::InputRule::FilterA()); }
    void UseFilterB(int id) { SetRule(id, platform::InputRule::FilterB()); }
    void UseDate(int id) { SetRule(id, platform::InputRule::DatePicture()); }

    // Starts the collection of one press of OK.
    void ClearErrors() { numberError_ = dateError_ = false; }

    // The field's whole text read with NumberEntry. A failed
    // read, or a value that no stored amount can hold, is a number error
    // and gives 0.
    double Number(int id);

    // The date field tested with reporting: a text of the wrong shape shows
    // the date box at once. A failed or an empty date is a date error.
    std::string Date(int id);

    // The number box, then the date box, each when its error was collected.
    // True when any was shown.
    bool ReportErrors();

    bool numberError_ = false;
    bool dateError_ = false;
};

// A stop box with the input-error caption.
void InputErrorBox(platform::Window& owner, std::string_view text);

// A piece count as the entry dialogs fill it in: a whole count without
// decimals, any other (or one that is no number at all) with five.
std::string NominalFieldText(double nominal);

}  // namespace falbrix::dialogs
