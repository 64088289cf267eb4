// The install service: what it does to the target for each kind of source
// and target, and the bits it answers.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "installer/install_file.h"
#include "installer_fixture.h"

namespace falbrix::testing {
namespace {

using namespace installer;

// Gives the service two real folders as drives: "a" as A: with one program to install, "c" as C:
// with the empty target folder ZIEL.
class InstallFileTest : public ::testing::Test {
  protected:
    InstallFileTest()
        : source_(fs::path(dir_.Path()) / "a"),
          home_(fs::path(dir_.Path()) / "c"),
          target_(home_ / "ZIEL"),
          service_(Drives(source_, home_)) {
        fs::create_directories(source_);
        fs::create_directories(target_);
        // The length is given because the text holds a zero byte, which would otherwise end it.
        // Together with 0xff it shows up a copy that treats the file as text.
        WriteText(source_ / "PROG.EXE", std::string("neu\0\xff", 5), fs::perms(0750));
        // One hour old, so that a target aged -7200 is older than the source and one aged 60 is
        // newer.
        SetAge(source_ / "PROG.EXE", -3600);
    }
    std::uint32_t Install(std::uint32_t flags = viff_DontDeleteOld,
                          const std::string& name = "PROG.EXE", const std::string& source = "A:\\",
                          const std::string& target = "C:\\ZIEL\\") {
        // The name serves for source and target alike, and the target folder is passed twice.
        return service_.VerInstallFile(flags, name, name, source, target, target);
    }
    // Files the service left that it should not have.
    std::vector<std::string> Leftovers() const {
        // Recognises the service's temporary files by names that begin with "VER"; other strays
        // are not reported.
        std::vector<std::string> out;
        for (const std::string& name : Names(target_))
            if (name.rfind("VER", 0) == 0) out.push_back(name);
        return out;
    }

    // Members are built in this order: the paths need dir_, and service_ needs the paths.
    TempDir dir_;
    fs::path source_, home_, target_;
    InstallService service_;
};

TEST_F(InstallFileTest, ACopyIsTheSourceWithItsModeAndTimes) {
    EXPECT_EQ(Install(), 0u);
    const fs::path copy = target_ / "PROG.EXE";
    EXPECT_EQ(ReadText(copy), ReadText(source_ / "PROG.EXE"));
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0750));
    // SetAge sets whole seconds, so the times can be compared exactly.
    EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(source_ / "PROG.EXE"));
    // Installed again, the copy is of the same age and is replaced quietly.
    EXPECT_EQ(Install(), 0u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(InstallFileTest, TargetsAndSourcesThatAreNotInstalled) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& target)> prepare;
        std::uint32_t flags;
        std::string file, sourceDir, targetDir;
        std::uint32_t result;
        std::optional<std::string> targetAfter;  // the target file's text afterwards
    };
    // Returns a step that runs later, in the loop, so it captures its arguments by value. The age
    // is set after writing, since writing would bring the modification time back to now.
    const auto present = [](const char* text, long age, fs::perms mode) {
        return [=](const fs::path&, const fs::path& target) {
            WriteText(target / "PROG.EXE", text, mode);
            SetAge(target / "PROG.EXE", age);
        };
    };
    const auto nothing = [](const fs::path&, const fs::path&) {};
    const std::string copied("neu\0\xff", 5);
    // Results are compared as whole values, so an extra bit fails a case too. The write-protected
    // target is older than the source, which leaves its mode as the only reason to keep it.
    const Case cases[] = {
        {"an older target is replaced", present("alt", -7200, fs::perms(0644)), viff_DontDeleteOld,
         "PROG.EXE", "A:\\", "C:\\ZIEL\\", 0, copied},
        {"a newer target is kept", present("neuer", 60, fs::perms(0644)), viff_DontDeleteOld,
         "PROG.EXE", "A:\\", "C:\\ZIEL\\", vif_SrcOld, "neuer"},
        {"forced over a newer target", present("neuer", 60, fs::perms(0644)), viff_ForceInstall,
         "PROG.EXE", "A:\\", "C:\\ZIEL\\", 0, copied},
        {"a write-protected target is kept", present("alt", -7200, fs::perms(0444)),
         viff_DontDeleteOld, "PROG.EXE", "A:\\", "C:\\ZIEL\\", vif_WriteProt, "alt"},
        {"a missing source", nothing, viff_DontDeleteOld, "FEHLT.EXE", "A:\\", "C:\\ZIEL\\",
         vif_CannotReadSrc, std::nullopt},
        {"a folder as source",
         [](const fs::path& source, const fs::path&) { fs::create_directories(source / "SUB"); },
         viff_DontDeleteOld, "SUB", "A:\\", "C:\\ZIEL\\", vif_CannotReadSrc, std::nullopt},
        {"an unmapped source drive", nothing, viff_DontDeleteOld, "PROG.EXE", "B:\\", "C:\\ZIEL\\",
         vif_CannotReadSrc, std::nullopt},
        // Both folders lie where "C:\ZIEL\" and "A:\" do, but by a way off their drive.
        {"a target that climbs off drive C", nothing, viff_DontDeleteOld, "PROG.EXE", "A:\\",
         "C:\\..\\c\\ZIEL\\", vif_CannotCreate, std::nullopt},
        {"a target given as an absolute path", nothing, viff_DontDeleteOld, "PROG.EXE", "A:\\",
         "C:\\" + target_.string() + "\\", vif_CannotCreate, std::nullopt},
        {"a source that climbs off drive A", nothing, viff_DontDeleteOld, "PROG.EXE", "A:\\..\\a\\",
         "C:\\ZIEL\\", vif_CannotReadSrc, std::nullopt},
        {"a missing target folder", nothing, viff_DontDeleteOld, "PROG.EXE", "A:\\", "C:\\FEHLT\\",
         vif_CannotCreate, std::nullopt},
        {"a folder in the file's place",
         [](const fs::path&, const fs::path& target) {
             // The file inside keeps the folder from being empty, so it can't simply be removed as
             // an empty one. Its age is set back because a folder just made would be newer than
             // the source and could be refused for that instead.
             WriteText(target / "PROG.EXE" / "INHALT", "x", fs::perms(0644));
             SetAge(target / "PROG.EXE", -7200);
         },
         viff_DontDeleteOld, "PROG.EXE", "A:\\", "C:\\ZIEL\\", vif_CannotRename, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one target folder, so it is emptied before each. The source folder is
        // not: SUB stays there, which no later case uses.
        fs::remove_all(target_);
        fs::create_directories(target_);
        c.prepare(source_, target_);
        EXPECT_EQ(
            service_.VerInstallFile(c.flags, c.file, c.file, c.sourceDir, c.targetDir, c.targetDir),
            c.result);
        const fs::path file = target_ / c.file;
        if (c.targetAfter) {
            EXPECT_EQ(ReadText(file), *c.targetAfter);
        } else {
            // Holds for a missing file and for a folder in its place. In the cases that leave
            // their drive, this is also the place where the path would have led.
            EXPECT_FALSE(fs::is_regular_file(file));
        }
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(InstallFileTest, AFullDiskIsOutOfSpaceAndLeavesNoTemporaryFile) {
    WriteText(source_ / "GROSS.DAT", std::string(200000, 'x'), fs::perms(0644));
    // A file size limit stands in for a full disk; it binds the child only.
    const pid_t child = ::fork();
    // The child reports through its exit code and leaves with _exit, so it runs neither the
    // fixture's destructors nor the rest of the tests.
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write past the limit fail
        // with an error that the service can answer.
        std::signal(SIGXFSZ, SIG_IGN);
        // Half the 200000 bytes of the source, so the copy has begun when the write fails.
        const struct rlimit limit = {100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(Install(viff_DontDeleteOld, "GROSS.DAT") == vif_OutOfSpace ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code to read, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Looks at all names, not just those with "VER": a partly written GROSS.DAT must not remain
    // either.
    EXPECT_TRUE(Names(target_).empty());
}

}  // namespace
}  // namespace falbrix::testing
