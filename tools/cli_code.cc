#include "tools/cli_code.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <iterator>

#include "arithmetic/access_code.h"
#include "data/cp1252.h"

namespace falbrix {

namespace {

constexpr std::size_t kCodeCharacters = 10;  // the limit of the PASSW field
// Ten characters take at most 30 bytes of UTF-8 and a line end; what lies
// beyond this is never read (a code file may be /dev/zero).
constexpr std::size_t kCodeReadLimit = 256;

// Up to kCodeReadLimit bytes in guarded memory (locked, wiped when freed).
class CodeBuffer {
  public:
    CodeBuffer() {
        if (sodium_init() >= 0) bytes_ = static_cast<char*>(sodium_malloc(kCodeReadLimit));
    }
    ~CodeBuffer() {
        if (bytes_) sodium_free(bytes_);
    }
    CodeBuffer(const CodeBuffer&) = delete;
    CodeBuffer& operator=(const CodeBuffer&) = delete;

    // Reads from fd until a line end (a terminal gives a line at a time),
    // the end of the input or the limit; false on a read error.
    bool ReadFrom(int fd, bool stopAtLineEnd) {
        if (!bytes_) return false;
        while (size_ < kCodeReadLimit) {
            const ssize_t n = ::read(fd, bytes_ + size_, kCodeReadLimit - size_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            size_ += static_cast<std::size_t>(n);
            if (stopAtLineEnd && std::string_view(bytes_, size_).find('\n') != std::string::npos)
                break;
        }
        return true;
    }
    bool empty() const { return size_ == 0; }

    // The first line, without its line end.
    std::string_view FirstLine() const {
        std::string_view text(bytes_ ? bytes_ : "", size_);
        text = text.substr(0, text.find('\n'));
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return text;
    }

  private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

bool ReadCodeFile(const std::string& path, CodeBuffer& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    const bool read =
        ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) && buffer.ReadFrom(fd, false);
    ::close(fd);
    return read;
}

// The terminal's settings while the prompt reads without echo, so that a
// signal that ends or stops the program gives them back first.
termios gBefore{};
termios gSilent{};
volatile sig_atomic_t gSilenced = 0;

void RestoreTerminal() {
    if (gSilenced) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gBefore);
}

void OnSignal(int signal) {
    RestoreTerminal();
    // The default action: the program ends, or stops until continued.
    struct sigaction previous {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, &previous);
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    // Continued after a stop: silent again, and the handler back.
    ::sigaction(signal, &previous, nullptr);
    if (gSilenced) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSilent);
}

// Echo off for its lifetime; the settings come back at every way out of the
// prompt, signals included.
class SilentTerminal {
  public:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGHUP, SIGQUIT};

    SilentTerminal() {
        if (::tcgetattr(STDIN_FILENO, &gBefore) != 0) return;
        gSilent = gBefore;
        gSilent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        struct sigaction handler {};
        handler.sa_handler = OnSignal;
        ::sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &handler, &previous_[i]);
        gSilenced = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSilent);
    }
    ~SilentTerminal() {
        if (!gSilenced) return;
        RestoreTerminal();
        gSilenced = 0;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    SilentTerminal(const SilentTerminal&) = delete;
    SilentTerminal& operator=(const SilentTerminal&) = delete;

  private:
    struct sigaction previous_[std::size(kSignals)]{};
};

// Reads a line from the terminal with its echo switched off, straight from
// the descriptor: no stream keeps a copy in its buffer.
bool Prompted(const std::string& file, CodeBuffer& buffer) {
    std::cerr << "Zugangscode für " << file << ": " << std::flush;
    bool read = false;
    {
        const SilentTerminal silent;
        read = buffer.ReadFrom(STDIN_FILENO, true);
    }
    std::cerr << "\n";
    return read && !buffer.empty();  // nothing: the input ended at once
}

std::size_t Utf8Characters(std::string_view utf8) {
    std::size_t characters = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters;
}

}  // namespace

std::optional<std::string> CodeFromText(std::string_view utf8) {
    if (Utf8Characters(utf8) > kCodeCharacters) return std::nullopt;
    return Cp1252FromUtf8(utf8);
}

std::optional<std::string> CliCodeSource::Code() {
    if (hadOne_) return std::string(had_.View());
    failure_.reset();
    CodeBuffer buffer;
    if (codeFile_) {
        // An empty first line would seal with a code that protects nothing.
        if (!ReadCodeFile(*codeFile_, buffer) || buffer.FirstLine().empty()) {
            failure_ = "cannot read the code file " + *codeFile_;
            return std::nullopt;
        }
    } else if (!::isatty(STDIN_FILENO) || !Prompted(file_, buffer)) {
        failure_ = CodeRequired(file_);
        return std::nullopt;
    } else if (buffer.FirstLine().empty()) {
        failure_ = "the code must not be empty";
        return std::nullopt;
    }
    const std::string_view text = buffer.FirstLine();
    if (Utf8Characters(text) > kCodeCharacters) {
        failure_ = "the code is longer than 10 characters";
        return std::nullopt;
    }
    std::optional<std::string> code = CodeFromText(text);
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
                                      PortfolioFileContent& content, SessionKey* keep,
                                      std::vector<std::uint8_t>* ownArchive) {
    CliCodeSource source(options.codeFile, options.file);
    return OpenForCli(options.file, source, currencies, content, keep, ownArchive);
}

std::optional<std::string> OpenForCli(const std::string& path, CliCodeSource& source,
                                      const CurrencyTable* currencies,
                                      PortfolioFileContent& content, SessionKey* keep,
                                      std::vector<std::uint8_t>* ownArchive) {
    OpenRequest request{FileVersion{}.version, currencies, &source, keep, false};
    request.ownArchive = ownArchive;
    const OpenResult opened = OpenPortfolio(path, request, content);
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
    // A plain protected portfolio that is to be saved again needs its key
    // too: the save seals it.
    if (keep && keep->empty() && IsProtected(content.portfolio.header)) {
        std::optional<std::string> code = source.Code();
        if (!code) return *source.Failure();
        CodeCheck check = CheckAccessCode(*code, content.portfolio.header.AccessCodeBytes());
        if (check == CodeCheck::Passed && !keep->Derive(*code)) check = CodeCheck::Unavailable;
        WipeCode(*code);
        if (check == CodeCheck::Unavailable) return path + ": the code could not be checked";
        if (check == CodeCheck::Failed) return path + wrong;
    }
    return std::nullopt;
}

}  // namespace falbrix
