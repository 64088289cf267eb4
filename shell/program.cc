/*
 * Builds the program's state and main window, runs them on the host, and ties a portfolio's save
 * to its price history.
 */
#include "shell/program.h"

#include "arithmetic/save_load.h"
#include "shell/main_window.h"

namespace falbrix::shell {

HistorySave SaveProgramPortfolio(ProgramState& state, const std::string& target) {
    // Derived anew at each save, so the archive follows the currency file configured at that
    // moment.
    state.history.SetFolderArchive(ArchivePathBeside(state.data.config.CurrencyFile()));
    return WriteWithHistory(state.history, state.data.content.portfolio.header, target,
                            [&](std::span<const std::uint8_t> own) {
                                return SavePortfolio(state.data.content, state.data.currencies,
                                                     state.data.fileVersion, target, &state.key,
                                                     own)
                                    .targetWritten;
                            });
}

std::string_view MainTemplateFor(int fontSize) {
    switch (fontSize) {
        case 1:
            return "DISPLAYM";
        case 2:
            return "DISPLAYG";
        default:
            return "DISPLAYK";
    }
}

int RunProgram(platform::Host& host, const std::vector<std::string>& args,
               const std::filesystem::path& configDirectory) {
    // Declared before the window, which holds a reference to it and so must be destroyed first.
    ProgramState state{StartupData(configDirectory), 0, {}, {}};
    MainWindow main(host, state);
    // The status line shows the full path, as after the load command.
    std::error_code ec;
    // Only stored here; WindowShown loads it. If no absolute path can be formed, the string is
    // empty and nothing is loaded.
    if (!args.empty()) main.SetStartFile(std::filesystem::absolute(args.front(), ec).string());
    return host.RunMainWindow(main);
}

}  // namespace falbrix::shell
