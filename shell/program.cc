#include "shell/program.h"

#include <algorithm>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "shell/main_window.h"

namespace falbrix::shell {

bool SaveProgramPortfolio(ProgramState& state, const std::string& target) {
    const PortfolioHeader& header = state.data.content.portfolio.header;
    state.history.SetFolderArchive(ArchivePathBeside(state.data.config.CurrencyFile()));
    std::vector<std::uint8_t> ownArchive;
    if (IsProtected(header)) ownArchive = state.history.SealedArchiveImage(header);
    const bool written = SavePortfolio(state.data.content, state.data.currencies,
                                       state.data.fileVersion, target, &state.key, ownArchive)
                             .targetWritten;
    // The image is the sealed portfolio's in the clear.
    std::fill(ownArchive.begin(), ownArchive.end(), std::uint8_t{0});
    if (written)
        state.history.AfterSave(header,
                                std::filesystem::absolute(target).lexically_normal().string());
    return written;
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
    ProgramState state{StartupData(configDirectory), 0, {}, {}};
    MainWindow main(host, state);
    // The status line shows the full path, as after the load command.
    std::error_code ec;
    if (!args.empty()) main.SetStartFile(std::filesystem::absolute(args.front(), ec).string());
    return host.RunMainWindow(main);
}

}  // namespace falbrix::shell
