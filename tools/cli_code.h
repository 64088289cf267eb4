// The access code of a sealed portfolio on the command line: from the first
// line of --code-file, or typed without echo when standard input is a
// terminal; never an argument, which every user could read in the process
// list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "arithmetic/save_load.h"
#include "tools/cli_options.h"

namespace falbrix {

// A code as the window's PASSW field takes it: at most 10 characters,
// converted to Windows-1252; nullopt for a longer text or one without that
// form (a longer code is refused, never cut: it would open with its start).
std::optional<std::string> CodeFromText(std::string_view utf8);

// Asks once: a code once had is kept (guarded) and given again.
class CliCodeSource : public CodeSource {
  public:
    // `file` is the portfolio the prompt names.
    CliCodeSource(std::optional<std::string> codeFile, std::string file)
        : codeFile_(std::move(codeFile)), file_(std::move(file)) {}
    std::optional<std::string> Code() override;

    // Why no code was had: none given (and no terminal to ask at), or the
    // code file could not be used; nullopt when a code was had.
    const std::optional<std::string>& Failure() const { return failure_; }

  private:
    std::optional<std::string> codeFile_;
    std::string file_;
    std::optional<std::string> failure_;
    GuardedText had_;
    bool hadOne_ = false;
};

// "FILE ist geschützt: Zugangscode erforderlich (--code-file)"
std::string CodeRequired(const std::string& file);

// Opens `path` as a command does: a sealed file with the code of the
// options, a plain one as always (its code is not asked). When `keep` is
// given, a protected portfolio is to be saved again: its key is kept
// there, its code asked and checked also for a plain file. An error
// message, or nullopt.
// `ownArchive` receives the image of the price archive a sealed file carries.
std::optional<std::string> OpenForCli(const std::string& path, CliCodeSource& source,
                                      const CurrencyTable* currencies,
                                      PortfolioFileContent& content, SessionKey* keep = nullptr,
                                      std::vector<std::uint8_t>* ownArchive = nullptr);
std::optional<std::string> OpenForCli(const CliOptions& options, const CurrencyTable* currencies,
                                      PortfolioFileContent& content, SessionKey* keep = nullptr,
                                      std::vector<std::uint8_t>* ownArchive = nullptr);

}  // namespace falbrix
