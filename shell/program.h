// The program: start-up data, the main window, and the run on a host.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "arithmetic/portfolio_history.h"
#include "arithmetic/sealed_file.h"
#include "data/fetch.h"
#include "data/startup.h"
#include "platform/host.h"

namespace falbrix::shell {

// Everything that exists once while the program runs.
struct ProgramState {
    ProgramData data;
    int selectedCurrency = 0;  // the currency row chosen last
    // The key of the portfolio in memory when it has a code: a protected
    // portfolio is sealed with it at every save. Replaced by a load, a new
    // code or a new portfolio, wiped when the program ends.
    SessionKey key;
    // The price archives of the portfolio in memory and its bookings that
    // wait for the next save.
    PortfolioHistory history;
    // The fetcher of the internet updates; null for the module beside the
    // program (tests name the build's).
    const Fetcher* fetcher = nullptr;
};

// The program's save of its portfolio to `target` (SavePortfolio), with its
// history: a sealed portfolio's own archive goes into the file, a plain
// one's waiting bookings into the folder's archive once the file is
// written (a booking the archive cannot take stays undated: the file has
// it). What was written, and why the history was not kept where it failed.
HistorySave SaveProgramPortfolio(ProgramState& state, const std::string& target);

// The main window's template for a FontSize; unknown sizes get the small one.
std::string_view MainTemplateFor(int fontSize);

// Start-up, the main window and its run. A file named in args is loaded
// right after start, as the load command would (access code included).
// configDirectory holds the currency and settings files (the current
// directory when empty).
int RunProgram(platform::Host& host, const std::vector<std::string>& args,
               const std::filesystem::path& configDirectory = {});

}  // namespace falbrix::shell
