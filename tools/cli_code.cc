#include "tools/cli_code.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "arithmetic/access_code.h"
#include "data/cp1252.h"

namespace falbrix {

namespace {

constexpr std::size_t kCodeCharacters = 10;  // the limit of the PASSW field

// The first line of a stream, without its line end.
std::string FirstLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Reads a line from the terminal with its echo switched off.
std::optional<std::string> Prompted(const std::string& file) {
    std::cerr << "Zugangscode für " << file << ": " << std::flush;
    termios before{};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line = FirstLine(std::cin);
    const bool read = static_cast<bool>(std::cin);
    if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::cerr << "\n";
    if (!read) {
        WipeCode(line);
        return std::nullopt;
    }
    return line;
}

}  // namespace

std::optional<std::string> CodeFromText(std::string_view utf8) {
    // Cut after the tenth character, counting UTF-8 lead bytes.
    std::size_t end = 0, characters = 0;
    while (end < utf8.size()) {
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80) {
            if (characters == kCodeCharacters) break;
            ++characters;
        }
        ++end;
    }
    return Cp1252FromUtf8(utf8.substr(0, end));
}

std::optional<std::string> CliCodeSource::Code() {
    if (hadOne_) return std::string(had_.View());
    failure_.reset();
    std::optional<std::string> text;
    if (codeFile_) {
        std::ifstream in(*codeFile_, std::ios::binary);
        if (!in) {
            failure_ = "cannot read the code file " + *codeFile_;
            return std::nullopt;
        }
        text = FirstLine(in);
    } else if (::isatty(STDIN_FILENO)) {
        text = Prompted(file_);
    }
    if (!text) {
        failure_ = CodeRequired(file_);
        return std::nullopt;
    }
    std::optional<std::string> code = CodeFromText(*text);
    WipeCode(*text);
    if (!code) {
        failure_ = "the code has a character without a Windows-1252 form";
        return std::nullopt;
    }
    hadOne_ = had_.Set(*code);
    return code;
}

std::string CodeRequired(const std::string& file) {
    return file + " ist geschützt: Zugangscode erforderlich (--code-file)";
}

std::optional<std::string> OpenForCli(const CliOptions& options, const CurrencyTable* currencies,
                                      PortfolioFileContent& content, SessionCode* keep) {
    CliCodeSource source(options.codeFile, options.file);
    return OpenForCli(options.file, source, currencies, content, keep);
}

std::optional<std::string> OpenForCli(const std::string& path, CliCodeSource& source,
                                      const CurrencyTable* currencies,
                                      PortfolioFileContent& content, SessionCode* keep) {
    const OpenResult opened =
        OpenPortfolio(path, {FileVersion{}.version, currencies, &source, keep, false}, content);
    const char* wrong = ": Der eingegebene Code war falsch !!! Das Depot wurde nicht geladen.";
    switch (opened.outcome) {
        case OpenOutcome::kOpened:
            break;
        case OpenOutcome::kUnreadable:
            return path + ": " + opened.status.message;
        case OpenOutcome::kCodeUnavailable:
            return path + ": the code could not be checked";
        case OpenOutcome::kWrongCode:
            if (source.Failure()) return *source.Failure();
            return path + wrong;
    }
    // A plain protected portfolio that is to be saved again needs its code
    // too: the save seals it.
    if (keep && keep->empty() && IsProtected(content.portfolio.header)) {
        std::optional<std::string> code = source.Code();
        if (!code) return *source.Failure();
        const CodeCheck check = CheckAccessCode(*code, content.portfolio.header.AccessCodeBytes());
        if (check == CodeCheck::Passed) keep->Set(*code);
        WipeCode(*code);
        if (check == CodeCheck::Unavailable) return path + ": the code could not be checked";
        if (check == CodeCheck::Failed) return path + wrong;
    }
    return std::nullopt;
}

}  // namespace falbrix
