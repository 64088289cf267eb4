// The installer on the scripted host: a temporary home folder (drive C), a
// distribution folder (drive A) and the freedesktop folders of a temporary
// user, with zero, one or two shells answering.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "installer/setup_talk.h"
#include "platform/scripted_host.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace falbrix::testing {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteText(const fs::path& path, const std::string& text, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

// Sets a file's modification time this many seconds away from now.
inline void SetAge(const fs::path& path, long secondsFromNow) {
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    const struct timeval times[2] = {{now.tv_sec + secondsFromNow, 0},
                                     {now.tv_sec + secondsFromNow, 0}};
    ::utimes(path.c_str(), times);
}

// The names of a folder as the system lists them, without the hidden ones.
inline std::vector<std::string> FolderOrder(const fs::path& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// The names of a folder, without the hidden ones, sorted.
inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A value of a desktop entry's key, string escapes undone.
inline std::string EntryValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value;
        const std::string raw = line.substr(key.size() + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\' || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const char next = raw[++i];
            value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
        }
        return value;
    }
    return {};
}

// A program for the distribution: it notes the folder it was started in and
// its arguments (their count, then one a line).
inline constexpr const char* kNotingProgram =
    "#!/bin/sh\npwd > gestartet-in.txt\nprintf '%s\\n' \"$#\" \"$@\" > argumente.txt\n";

// Starts an entry as a desktop would: in its Path, its Exec (with "%%" as
// "%", "%f" as the file opened, if any) through the shell, whose
// double-quote rules are the entry's.
inline int Launch(const std::string& entry, const std::optional<std::string>& file = {}) {
    std::string exec;
    const std::string quoted = EntryValue(entry, "Exec");
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const char next = i + 1 < quoted.size() ? quoted[i + 1] : '\0';
        if (quoted[i] == '%' && next == 'f') {
            ++i;
            if (!file) continue;
            exec += '\'';
            for (char ch : *file) exec += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            exec += '\'';
            continue;
        }
        exec += quoted[i];
        if (quoted[i] == '%' && next == '%') ++i;
    }
    const std::string folder = EntryValue(entry, "Path");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", exec.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void ExpectValid(const TempDir& dir, const fs::path& file) {
    const ToolResult r = RunTool("desktop-file-validate", dir, "'" + file.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << file;
}

inline platform::MessageSpec Plain(std::string text, std::string caption = "") {
    return {std::move(text), std::move(caption), platform::Icon::None, platform::Buttons::Ok};
}
inline platform::MessageSpec Warning(std::string text, std::string caption) {
    return {std::move(text), std::move(caption), platform::Icon::Exclamation,
            platform::Buttons::Ok};
}

class InstallerTest : public ::testing::Test {
  protected:
    InstallerTest()
        : host_([](const std::string& failure) { ADD_FAILURE() << failure; }),
          medium_(fs::path(dir_.Path()) / "dist"),
          home_(fs::path(dir_.Path()) / "home") {
        fs::create_directories(medium_);
        fs::create_directories(home_);
        SetVariable("HOME", home_.string());
        SetVariable("XDG_DATA_HOME", (fs::path(dir_.Path()) / "xdg-data").string());
        SetVariable("XDG_CONFIG_HOME", (fs::path(dir_.Path()) / "xdg-config").string());
    }
    ~InstallerTest() override {
        for (const auto& [name, value] : savedVariables_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void SetVariable(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedVariables_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    installer::Drives Drives() const { return installer::Drives(medium_, home_); }
    static installer::ShellFolders Folders() { return installer::ShellFolders::FromEnvironment(); }

    // A distribution folder as the build leaves it, in small: a program
    // that notes the folder it was started in and its arguments, the
    // installer, the icon.
    void MakeDistribution() {
        WriteText(medium_ / "FALBRIX.EXE", kNotingProgram, fs::perms(0755));
        WriteText(medium_ / "install",
                  std::string("\x7f"
                              "ELF installer\0bytes",
                              20),
                  fs::perms(0755));
        WriteText(medium_ / "FALBRIX.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
                  fs::perms(0644));
        WriteText(medium_ / "LIESMICH.TXT", "Schreibgeschützt\n", fs::perms(0444));
    }

    // One prompt of a path: its caption, prompt and the text it starts
    // with; confirmed with what is typed, or cancelled.
    void ExpectPrompt(const std::string& prompt, const std::string& preset,
                      std::optional<std::string> typed) {
        auto& script = host_.ExpectDialog("INPUTDIALOG").Check([=](platform::Window& w) {
            EXPECT_EQ(w.Caption(), "Falbrix 1.0");
            EXPECT_EQ(w.Text(100), prompt);
            EXPECT_EQ(w.Text(101), preset);
            EXPECT_EQ(w.Control(101).limit, 78);
        });
        if (typed)
            script.Type(101, *typed).Press(1);
        else
            script.Press(2);
    }
    void ExpectPaths(std::optional<std::string> source, std::optional<std::string> target) {
        ExpectPrompt("Quellaufwerk", "A:\\", source);
        if (source) ExpectPrompt("Zielverzeichnis", "C:\\FALBRIX\\", target);
    }
    void ExpectClosing(bool completed) {
        host_.ExpectMessage(
            Plain(completed ? "Installation erfolgreich beendet!" : "Installation abgebrochen!"));
    }
    void ExpectNoPartner() {
        host_.ExpectMessage(
            Warning("Die Verbindung zum Program Manager kann nicht hergestellt werden.", "Fehler"));
    }
    void ExpectExecuteFailed() {
        host_.ExpectMessage(Warning("Program Manager DDE execute failed.", "Error"));
    }

    // Runs the installer with this many shells answering (their folders:
    // the environment's for the first, others of their own).
    void Run(int shells = 1) {
        app_.reset();
        service_.reset();
        servers_.clear();
        messages_ = std::make_unique<installer::MessageSystem>(host_);
        for (int i = 0; i < shells; ++i) {
            installer::ShellFolders folders = Folders();
            if (i > 0) {
                folders.data = fs::path(dir_.Path()) / ("shell" + std::to_string(i)) / "data";
                folders.config = fs::path(dir_.Path()) / ("shell" + std::to_string(i)) / "config";
            }
            // The desktop's helper programs are the shell tests' business; here
            // the system has none, whatever this machine has.
            servers_.push_back(std::make_unique<installer::ProgmanServer>(
                *messages_, Drives(), folders,
                [](const std::string&) { return std::optional<fs::path>(); }));
        }
        if (beforeRun_) beforeRun_();
        service_ = std::make_unique<installer::InstallService>(Drives());
        app_ = std::make_unique<installer::TDDEApp>("SetupTalk", host_, *messages_, *service_);
        app_->Run();
        host_.Verify();
    }
    bool Failed() const { return app_->Failed(); }

    fs::path Target(const std::string& under = "FALBRIX") const { return home_ / under; }
    fs::path DataHome() const { return fs::path(dir_.Path()) / "xdg-data"; }
    fs::path ConfigHome() const { return fs::path(dir_.Path()) / "xdg-config"; }
    fs::path Entry() const {
        return DataHome() / "applications" / "falbrix-Falbrix-FALBRIX.desktop";
    }
    installer::ProgmanServer& Server(int i = 0) {
        return *servers_.at(static_cast<std::size_t>(i));
    }

    TempDir dir_;
    platform::ScriptedHost host_;
    fs::path medium_, home_;
    std::function<void()> beforeRun_;
    std::unique_ptr<installer::MessageSystem> messages_;
    std::vector<std::unique_ptr<installer::ProgmanServer>> servers_;
    std::unique_ptr<installer::InstallService> service_;
    std::unique_ptr<installer::TDDEApp> app_;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};

}  // namespace falbrix::testing
