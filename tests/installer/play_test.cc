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
    ToolResult Play(const std::string& script) {
        WriteText(fs::path(dir_.Path()) / "script.json", script, fs::perms(0644));
        return RunTool("/usr/bin/env", dir_,
                       "HOME='" + home_.string() + "' XDG_DATA_HOME='" + dir_.File("data") +
                           "' XDG_CONFIG_HOME='" + dir_.File("config") + "' '" +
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
