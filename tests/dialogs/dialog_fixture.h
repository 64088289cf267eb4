// The entry dialogs as a user meets them: through the main window's
// commands on the scripted host, with a fixed day and fresh files.
#pragma once

#include <string>

#include "arithmetic/valuation.h"
#include "data/numbers.h"
#include "shell/shell_fixture.h"

namespace falbrix::testing {

const platform::MessageSpec kNumberError =
    Stop("Achtung, eine Zahl wurde falsch oder gar nicht eingegeben !!!  Bitte Korrigieren Sie!",
         "Eingabefehler");
const platform::MessageSpec kDateError =
    Stop("Achtung, ein Datum wurde falsch oder gar nicht eingegeben !!!  Bitte Korrigieren Sie!",
         "Eingabefehler");
const platform::MessageSpec kDateShape =
    Exclamation("Bitte geben Sie das Datum in der Form TT.MM.JJ ein.", "Datum falsch eingegeben !");

// The text an amount shows with two decimals.
inline std::string Cents(double x) {
    return CompactText(x, 10, 2);
}

// A check of one control's text at this point of a dialog.
inline std::function<void(platform::Window&)> Shows(int id, std::string text) {
    return [id, text](platform::Window& w) { EXPECT_EQ(w.Text(id), text) << "control " << id; };
}
inline std::function<void(platform::Window&)> IsVisible(int id, bool visible) {
    return [id, visible](platform::Window& w) {
        EXPECT_EQ(w.Visible(id), visible) << "control " << id;
    };
}

class DialogTest : public ShellTest {
  protected:
    // Starts on a portfolio file holding `content`; the main window's script
    // is returned for the commands.
    platform::DialogScript& StartWith(const PortfolioFileContent& content) {
        path_ = WriteDepot("depot.fbq", content);
        return ExpectMainWindow();
    }
    void RunIt() { Run({path_}); }

    Portfolio& portfolio() { return state().data.content.portfolio; }
    const PositionList& positions() { return state().data.content.portfolio.positions; }
    PortfolioHeader& header() { return state().data.content.portfolio.header; }

    std::string path_;
};

// A position list with these records, added in order.
inline PortfolioFileContent Holding(std::initializer_list<Position> records) {
    PortfolioFileContent c;
    for (const Position& p : records) {
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(p, true);
    }
    c.portfolio.header.SetLiquidity(0);
    return c;
}

}  // namespace falbrix::testing
