// falbrix-cli on sealed portfolios: the code from --code-file, the refusals
// without it or with a wrong one, and seal and unseal. The tool derives its
// keys with the real Argon2id, so each open of a sealed file here takes
// about a second: the cases are few and grouped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "cli_sample.h"
#include "data/portfolio_file.h"
#include "support/cheap_derivation.h"
#include "support/run_tool.h"

namespace falbrix {
namespace {

using testing::GivenCode;
using testing::RunCli;
using testing::Session;
using testing::Slurp;

// "Bär€1": UTF-8 in a code file, cp1252 in the window.
const std::string kCodeUtf8 =
    "B\xC3\xA4r\xE2\x82\xAC"
    "1";
const std::string kCodeCp1252 =
    "B\xE4r\x80"
    "1";

struct SealCommands : ::testing::Test {
    SealCommands() {
        EXPECT_TRUE(WritePortfolioFile(file, FileVersion{}, testing::CliSample()));
        Write("code.txt", kCodeUtf8 + "\n");
        Write("wrong.txt",
              "B\xC3\xA4r\xE2\x82\xAC"
              "2\n");
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir.File(name), std::ios::binary) << text;
    }
    // Standard input is never a terminal here: no prompt can wait.
    testing::ToolResult Run(const std::string& args) const {
        return RunCli(dir, args + " </dev/null");
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }

    testing::TempDir dir;
    const std::string file = dir.File("depot.fbq");
};

TEST_F(SealCommands, ASealedFileIsReadWithItsCodeOnly) {
    testing::ToolResult r = Run("seal depot.fbq --code-file code.txt --out sealed.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string sealed = Slurp(dir.File("sealed.fbq"));
    ASSERT_TRUE(IsSealedImage(std::vector<std::uint8_t>(sealed.begin(), sealed.end())));
    EXPECT_EQ(sealed.find("Siemens"), std::string::npos);
    EXPECT_FALSE(Exists(kScratchFileName));  // seal writes OUT alone

    // Without a code: refused before anything is read or written.
    const std::string required =
        "falbrix-cli: sealed.fbq ist geschützt: Zugangscode erforderlich (--code-file)\n";
    for (const std::string args :
         {"check sealed.fbq", "dump sealed.fbq", "list sealed.fbq --view 0", "balance sealed.fbq",
          "report sealed.fbq --kind depot", "euro sealed.fbq --out euro.fbq", "year-end sealed.fbq",
          "unseal sealed.fbq --out plain.fbq"}) {
        SCOPED_TRACE(args);
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, required);
    }
    // A wrong code: refused, nothing written.
    for (const std::string args : {"dump sealed.fbq --code-file wrong.txt",
                                   "euro sealed.fbq --out euro.fbq --code-file wrong.txt"}) {
        SCOPED_TRACE(args);
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Der eingegebene Code war falsch"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Exists("euro.fbq"));
    EXPECT_FALSE(Exists("plain.fbq"));
    EXPECT_EQ(Slurp(dir.File("sealed.fbq")), sealed);

    r = Run("dump sealed.fbq --code-file code.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Siemens"), std::string::npos);

    // The window takes the code as cp1252 and finds the prompt on and the
    // code's hashed form in the header.
    GivenCode typed(kCodeCp1252);
    PortfolioFileContent opened;
    ASSERT_TRUE(OpenPortfolio(dir.File("sealed.fbq"), {1, nullptr, &typed}, opened).ok());
    EXPECT_TRUE(IsProtected(opened.portfolio.header));
    EXPECT_TRUE(AccessCodeMatches(kCodeCp1252, opened.portfolio.header.AccessCodeBytes()));

    // Unsealed: the original file, byte for byte, readable without a code.
    r = Run("unseal sealed.fbq --code-file code.txt --out plain.fbq");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(dir.File("plain.fbq")), Slurp(file));
    EXPECT_EQ(Run("check plain.fbq").exitCode, 0);
}

// A code typed in the window opens from a code file: at most ten
// characters, as the field takes them, converted to cp1252; a longer code
// is refused, not cut, and so is a character without a cp1252 form.
TEST_F(SealCommands, ACodeFileIsTakenAsTheWindowTakesATypedCode) {
    PortfolioFileContent content = testing::CliSample();
    content.portfolio.header.SetAccessPrompt(1);
    content.portfolio.header.SetAccessCodeBytes(
        LegacyTransform("\xE4\xF6\xFC"
                        "0123456"));
    const auto code = Session(
        "\xE4\xF6\xFC"
        "0123456");
    ASSERT_TRUE(WriteStoredPortfolio(dir.File("fenster.fbq"), FileVersion{}, content, &code));

    Write("ten.txt",
          "\xC3\xA4\xC3\xB6\xC3\xBC"
          "0123456\r\nzweite Zeile\n");
    testing::ToolResult r = Run("check fenster.fbq --code-file ten.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");

    const std::string tooLong = "falbrix-cli: the code is longer than 10 characters\n";
    Write("long.txt",
          "\xC3\xA4\xC3\xB6\xC3\xBC"
          "0123456789\r\nzweite Zeile\n");
    Write("staple.txt", "correct horse battery staple\n");
    for (const std::string args :
         {"check fenster.fbq --code-file long.txt", "check fenster.fbq --code-file /dev/zero",
          "seal depot.fbq --code-file staple.txt --out s.fbq"}) {
        SCOPED_TRACE(args);
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, tooLong);
    }
    EXPECT_FALSE(Exists("s.fbq"));

    Write("polish.txt", "\xC5\x82\n");  // U+0142 has no cp1252 form
    r = Run("check fenster.fbq --code-file polish.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    r = Run("check fenster.fbq --code-file missing.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
}

// An empty code protects nothing: a code file without a first line to take
// is an error, and nothing is sealed with it.
TEST_F(SealCommands, AnEmptyCodeIsRefused) {
    Write("empty.txt", "");
    Write("newline.txt", "\n");
    Write("crlf.txt", "\r\nzweite Zeile\n");
    std::filesystem::create_directory(dir.File("folder"));
    for (const std::string codeFile :
         {"empty.txt", "newline.txt", "crlf.txt", "/dev/null", "folder"}) {
        SCOPED_TRACE(codeFile);
        const testing::ToolResult r =
            Run("seal depot.fbq --code-file " + codeFile + " --out s.fbq");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "falbrix-cli: cannot read the code file " + codeFile + "\n");
        EXPECT_FALSE(Exists("s.fbq"));
    }
}

// falbrix-cli with a pseudo-terminal as its terminal: what the prompt shows,
// and the settings the terminal is left with.
class PromptedTool {
  public:
    PromptedTool(const testing::TempDir& dir, const char* file) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const std::string name = ::ptsname(master_);
        slave_ = ::open(name.c_str(), O_RDWR | O_NOCTTY);
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int tty = ::open(name.c_str(), O_RDWR);  // the controlling terminal
            ::dup2(tty, 0);
            ::dup2(tty, 1);
            ::dup2(tty, 2);
            if (::chdir(dir.Path().c_str()) == 0)
                ::execl(FALBRIX_CLI, FALBRIX_CLI, "check", file, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PromptedTool() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    bool Started() const { return slave_ >= 0 && pid_ > 0; }
    bool Echoes() const {
        termios now{};
        return ::tcgetattr(slave_, &now) == 0 && (now.c_lflag & ECHO) != 0;
    }
    // Waits (10 s at most) until the prompt is shown and the echo is off.
    bool WaitForSilentPrompt() {
        std::string shown;
        for (int i = 0; i < 1000; ++i) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buffer[256];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
            }
            if (shown.find("Zugangscode") != std::string::npos && !Echoes()) return true;
        }
        return false;
    }
    void Type(const std::string& keys) const {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// The code typed at the terminal opens the file; Ctrl-C at the prompt ends
// the tool and gives the terminal its echo back.
TEST_F(SealCommands, ThePromptGivesTheTerminalBack) {
    ASSERT_EQ(Run("seal depot.fbq --code-file code.txt --out sealed.fbq").exitCode, 0);
    {
        PromptedTool tool(dir, "sealed.fbq");
        ASSERT_TRUE(tool.Started());
        ASSERT_TRUE(tool.WaitForSilentPrompt());
        tool.Type(kCodeUtf8 + "\n");
        const int status = tool.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(tool.Echoes());
    }
    PromptedTool tool(dir, "sealed.fbq");
    ASSERT_TRUE(tool.Started());
    ASSERT_TRUE(tool.WaitForSilentPrompt());
    tool.Type("\x03");  // Ctrl-C
    const int status = tool.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(tool.Echoes());
}

// An old protected file is in the clear anyway and reads as before; a
// command that saves it needs its code, and seals it.
TEST_F(SealCommands, AnOldProtectedFileIsSealedWhenACommandSavesIt) {
    PortfolioFileContent content = testing::CliSample();
    content.portfolio.header.SetAccessPrompt(1);
    content.portfolio.header.SetAccessCodeBytes(LegacyTransform(kCodeCp1252));
    ASSERT_TRUE(WritePortfolioFile(file, FileVersion{}, content));
    const std::string before = Slurp(file);

    EXPECT_EQ(Run("check depot.fbq").exitCode, 0);
    testing::ToolResult r = Run("year-end depot.fbq");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "falbrix-cli: depot.fbq ist geschützt: Zugangscode erforderlich (--code-file)\n");
    r = Run("year-end depot.fbq --code-file wrong.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Slurp(file), before);

    r = Run("year-end depot.fbq --code-file code.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string after = Slurp(file);
    EXPECT_TRUE(IsSealedImage(std::vector<std::uint8_t>(after.begin(), after.end())));
    EXPECT_EQ(after.find("Siemens"), std::string::npos);
    EXPECT_EQ(Run("check depot.fbq --code-file code.txt").exitCode, 0);
}

}  // namespace
}  // namespace falbrix
