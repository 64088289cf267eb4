// install --play: whole installations without a display, from a copy of the
// distribution folder the build left, into a temporary home.
#include "installer_fixture.h"

namespace falbrix::testing {
namespace {

class InstallPlay : public ::testing::Test {
  protected:
    InstallPlay() : medium_(fs::path(dir_.Path()) / "dist"), home_(fs::path(dir_.Path()) / "home") {
        fs::copy(FALBRIX_DIST_DIR, medium_, fs::copy_options::recursive);
        fs::create_directories(home_);
    }
    // PATH as given, or as the tests run with.
    ToolResult Play(const std::string& script, std::optional<std::string> path = std::nullopt) {
        WriteText(fs::path(dir_.Path()) / "script.json", script, fs::perms(0644));
        const char* ours = std::getenv("PATH");
        return RunTool("/usr/bin/env", dir_,
                       "HOME='" + home_.string() + "' XDG_DATA_HOME='" + dir_.File("data") +
                           "' XDG_CONFIG_HOME='" + dir_.File("config") + "' PATH='" +
                           path.value_or(ours ? ours : "") + "' '" +
                           (medium_ / "install").string() + "' --play script.json");
    }

    TempDir dir_;
    fs::path medium_, home_;
};

constexpr const char* kPrompts = R"(
  {"button": 104},
  {"dialog": "INPUTDIALOG", "do": [{"press": 1}]},
  {"dialog": "INPUTDIALOG", "do": [{"type": [101, "C:\\Programme\\Falbrix"]}, {"press": 1}]},)";

TEST_F(InstallPlay, AWholeInstallationRunsAsWritten) {
    const ToolResult r = Play(std::string("[") + kPrompts + R"(
      {"dialog": "COPYDLG", "do": [{"press": 1}]},
      {"message": "ok", "text": "Installation erfolgreich beendet!"}])");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "dialog INPUTDIALOG\ndialog INPUTDIALOG\ndialog COPYDLG\n"
              "message  (none): Installation erfolgreich beendet!\n");
    const fs::path target = home_ / "Programme" / "Falbrix";
    EXPECT_EQ(Names(target), Names(medium_));
    EXPECT_EQ(ReadText(target / "FALBRIX.EXE"), ReadText(medium_ / "FALBRIX.EXE"));
    ExpectValid(dir_,
                fs::path(dir_.File("data")) / "applications" / "falbrix-Falbrix-FALBRIX.desktop");
}

// The desktop's helpers run where the system has them, and the portfolio
// type is then known to its caches; without them the installation succeeds
// all the same. Both ways are played on any machine: once with the PATH the
// tests have, once with one that holds no helper.
TEST_F(InstallPlay, TheDesktopsHelpersRunWhereTheyExistAndAreNotNeeded) {
    const char* ours = std::getenv("PATH");
    const std::string empty = dir_.File("leer");
    fs::create_directories(empty);
    for (const std::string& path : {std::string(ours ? ours : ""), empty}) {
        SCOPED_TRACE("PATH=" + path);
        fs::remove_all(home_);
        fs::create_directories(home_);
        fs::remove_all(dir_.File("data"));
        const ToolResult r = Play(std::string("[") + kPrompts + R"(
          {"dialog": "COPYDLG", "do": [{"press": 1}]},
          {"message": "ok", "text": "Installation erfolgreich beendet!"}])",
                                  path);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const fs::path data = dir_.File("data");
        const fs::path entry = data / "applications" / "falbrix-Falbrix-FALBRIX.desktop";
        ExpectValid(dir_, entry);
        EXPECT_EQ(EntryValue(ReadText(entry), "MimeType"), "application/x-falbrix-depot;");
        EXPECT_TRUE(fs::is_regular_file(data / "mime" / "packages" / "falbrix.xml"));

        // What the helpers leave: the glob of the type, and the entry as the
        // program for it.
        const bool mimeHelper = installer::FindOnPath("update-mime-database", path).has_value();
        const bool desktopHelper =
            installer::FindOnPath("update-desktop-database", path).has_value();
        EXPECT_EQ(path == empty, !mimeHelper && !desktopHelper);
        EXPECT_EQ(fs::exists(data / "mime" / "globs2"), mimeHelper);
        if (mimeHelper) {
            EXPECT_NE(ReadText(data / "mime" / "globs2").find(":application/x-falbrix-depot:*.fbq"),
                      std::string::npos);
        }
        EXPECT_EQ(fs::exists(data / "applications" / "mimeinfo.cache"), desktopHelper);
        if (desktopHelper) {
            EXPECT_NE(ReadText(data / "applications" / "mimeinfo.cache")
                          .find("application/x-falbrix-depot=falbrix-Falbrix-FALBRIX.desktop;"),
                      std::string::npos);
        }
    }
}

TEST_F(InstallPlay, AStopAfterStartActsAfterTheFirstFile) {
    const ToolResult r = Play(std::string("[") + kPrompts + R"(
      {"dialog": "COPYDLG", "do": [{"press": 1}, {"press": 2}]},
      {"message": "ok", "text": "Installation abgebrochen!"},
      {"message": "ok", "text": "Installation abgebrochen!"}])");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Names(home_ / "Programme" / "Falbrix").size(), 1u);
}

TEST_F(InstallPlay, TheFirstDifferenceEndsTheRun) {
    const ToolResult r = Play(std::string("[") + kPrompts + R"(
      {"dialog": "COPYDLG", "do": [{"press": 2}]},
      {"message": "ok", "text": "Installation erfolgreich beendet!"}])");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Installation abgebrochen!"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(home_ / "Programme"));
}

}  // namespace
}  // namespace falbrix::testing
