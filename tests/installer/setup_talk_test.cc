// Whole installations on the scripted host: the dialogs a user meets, what
// lands in the target folder, and what the desktop shell was asked for.
#include "installer_fixture.h"

namespace falbrix::testing {
namespace {

using installer::wm_dde_Execute;
using installer::wm_dde_Initiate;
using installer::wm_dde_Terminate;

// The expectations are laid down first, in the order in which a user meets the windows, and Run
// then plays the installation against them. A check inside the script runs while its dialog is
// open; the checks after Run look at what was left on disk and in the shell's records.
TEST_F(InstallerTest, FullInstallCopiesEveryFileAndPutsTheProgramIntoTheMenu) {
    MakeDistribution();
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    // Both paths typed without their closing backslash; the target has two
    // missing levels and a blank.
    ExpectPaths("A:", "C:\\Meine Programme\\Falbrix");
    host_.ExpectDialog("COPYDLG")
        .Check([](platform::Window& w) {
            EXPECT_EQ(w.Text(installer::id_FileText), "");
            EXPECT_EQ(w.Control(installer::id_Bar).maximum, 0);
        })
        .Press(installer::id_Start)
        .Idle()  // the first file
        .Check([](platform::Window& w) {
            // The files are counted after Start, so the bar's maximum goes from 0 to 4. One Idle
            // copies one file, which gives the value 1 and puts the first name of DirList into the
            // text. The ASSERT leaves this lambda, not the test, and keeps DirList()[0] from being
            // read when the list is empty.
            auto& copy = static_cast<installer::TCopyDlg&>(w);
            ASSERT_EQ(copy.FCount(), 4);
            EXPECT_EQ(w.Text(installer::id_FileText), "Installiert wird " + copy.DirList()[0]);
            EXPECT_EQ(w.Control(installer::id_Bar).value, 1);
            EXPECT_EQ(w.Control(installer::id_Bar).maximum, 4);
        });
    ExpectClosing(true);
    Run();

    EXPECT_FALSE(Failed());
    const fs::path target = home_ / "Meine Programme" / "Falbrix";
    ASSERT_EQ(Names(target), Names(medium_));
    for (const std::string& name : Names(medium_)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadText(target / name), ReadText(medium_ / name));
        // The mode has to travel with the file, because the menu entry starts the copied
        // FALBRIX.EXE directly and needs its execute bits.
        EXPECT_EQ(fs::status(target / name).permissions(),
                  fs::status(medium_ / name).permissions());
    }
    // The target was typed without a closing backslash, and one has to be added before the
    // program's name follows; otherwise the item would end in FalbrixFALBRIX.EXE.
    EXPECT_EQ(Server().Commands(),
              std::vector<std::string>{
                  "[CreateGroup(Falbrix)][AddItem(C:\\Meine Programme\\Falbrix\\FALBRIX.EXE)]"});
    // Exactly the commands and their closing zero.
    EXPECT_EQ(Server().CommandBlockSizes(),
              std::vector<std::size_t>{Server().Commands()[0].size() + 1});
    EXPECT_EQ(Server().Received(),
              (std::vector<unsigned>{wm_dde_Initiate, wm_dde_Execute, wm_dde_Terminate}));
    // The acknowledgement freed the commands; every atom was deleted.
    EXPECT_EQ(messages_->BlocksInUse(), 0u);
    EXPECT_EQ(messages_->AtomsInUse(), 0u);

    const fs::path directory = DataHome() / "desktop-directories" / "falbrix-Falbrix.directory";
    ExpectValid(dir_, directory);
    ExpectValid(dir_, Entry());
    EXPECT_EQ(EntryValue(ReadText(directory), "Name"), "Falbrix");
    const std::string entry = ReadText(Entry());
    EXPECT_EQ(EntryValue(entry, "Path"), target.string());
    EXPECT_EQ(EntryValue(entry, "Icon"), (target / "FALBRIX.svg").string());
    // The program quoted for its blank, then the file a double click opens.
    EXPECT_EQ(EntryValue(entry, "Exec"), "\"" + (target / "FALBRIX.EXE").string() + "\" %f");
    EXPECT_EQ(EntryValue(entry, "MimeType"), "application/x-falbrix-depot;");
    EXPECT_TRUE(fs::is_regular_file(DataHome() / "mime" / "packages" / "falbrix.xml"));
    const std::string menu =
        ReadText(ConfigHome() / "menus" / "applications-merged" / "falbrix-Falbrix.menu");
    EXPECT_NE(menu.find("<Directory>falbrix-Falbrix.directory</Directory>"), std::string::npos);
    EXPECT_NE(menu.find("<Filename>falbrix-Falbrix-FALBRIX.desktop</Filename>"), std::string::npos);

    ASSERT_EQ(Launch(entry), 0);
    EXPECT_EQ(ReadText(target / "gestartet-in.txt"), target.string() + "\n");
    EXPECT_EQ(ReadText(target / "argumente.txt"), "0\n");
    const std::string depot = (home_ / "Meine Depots" / "Depot 2024.fbq").string();
    ASSERT_EQ(Launch(entry, depot), 0);
    EXPECT_EQ(ReadText(target / "argumente.txt"), "1\n" + depot + "\n");
}

// Stop ends the copying, not the conversation. The shell is still sent its commands with the typed
// target, while Failed() and the closing message report the abort. The dialog raises no box of its
// own here, unlike after a Stop in the middle of copying.
TEST_F(InstallerTest, StopBeforeStartCopiesNothingAndStillAsksForTheGroup) {
    MakeDistribution();
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    host_.ExpectDialog("COPYDLG").Press(installer::id_Stop);
    ExpectClosing(false);
    Run();
    EXPECT_TRUE(Failed());
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_EQ(
        Server().Commands(),
        std::vector<std::string>{"[CreateGroup(Falbrix)][AddItem(C:\\FALBRIX\\FALBRIX.EXE)]"});
}

TEST_F(InstallerTest, StopDuringCopyingEndsAfterTheCurrentFile) {
    MakeDistribution();
    std::vector<std::string> order;
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    // The Stop waits until the second file is under way.
    host_.ExpectDialog("COPYDLG")
        .Press(installer::id_Start)
        .Idle()
        .Check([&](platform::Window& w) { order = static_cast<installer::TCopyDlg&>(w).DirList(); })
        .Press(installer::id_Stop);
    // This box belongs to the copy dialog; the closing message of the whole installation follows
    // it.
    host_.ExpectMessage(Plain("Installation abgebrochen!"));
    ExpectClosing(false);
    Run();
    EXPECT_TRUE(Failed());
    // Start and one Idle bring the first file over, and Stop lets the second one finish, hence the
    // first two names of the list. They are sorted because DirList has the folder's order while
    // Names gives a sorted list.
    ASSERT_EQ(order.size(), 4u);
    std::vector<std::string> two = {order[0], order[1]};
    std::sort(two.begin(), two.end());
    EXPECT_EQ(Names(Target()), two);
}

TEST_F(InstallerTest, ACancelledPromptCopiesNothingAndEndsAborted) {
    struct Case {
        const char* name;
        std::optional<std::string> source, target;
    };
    const Case cases[] = {
        {"source cancelled", std::nullopt, std::nullopt},
        {"target cancelled", "A:\\", std::nullopt},
    };
    MakeDistribution();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.ExpectDialog("100").Press(installer::id_CreateGroup);
        ExpectPaths(c.source, c.target);
        ExpectClosing(false);
        Run();
        EXPECT_TRUE(Failed());
        EXPECT_FALSE(fs::exists(Target()));
        // The group is asked for with the path as it stood.
        EXPECT_EQ(Server().Commands().back(),
                  "[CreateGroup(Falbrix)][AddItem(C:\\FALBRIX\\FALBRIX.EXE)]");
    }
}

// Targets the copy dialog refuses: its message, and the dialog stays open
// until Stop.
TEST_F(InstallerTest, ATargetThatCannotBeMadeKeepsTheCopyDialogOpen) {
    struct Case {
        const char* typed;
        const char* message;
        bool failed;  // set by the refusal itself (Stop sets it anyway)
    };
    const Case cases[] = {
        {"FALBRIX\\", "Bitte Laufwerk mit angeben!", false},
        {"C:FALBRIX\\", "Bitte Laufwerk mit angeben!", false},
        {"C:\\BLOCK\\UNTER\\", "Pfad kann nicht angelegt werden!", true},  // BLOCK is a file
        {"D:\\FALBRIX\\", "Pfad kann nicht angelegt werden!", true},       // not mapped
    };
    WriteText(home_ / "BLOCK", "a file, no folder\n", fs::perms(0644));
    MakeDistribution();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        host_.ExpectDialog("100").Press(installer::id_CreateGroup);
        ExpectPaths("A:\\", c.typed);
        host_.ExpectDialog("COPYDLG")
            .Press(installer::id_Start)
            .Check([&](platform::Window& w) {
                // Read between the refusal and Stop, since Stop sets the flag in any case and
                // would hide the difference between the rows.
                EXPECT_EQ(Failed(), c.failed);
                EXPECT_FALSE(w.Ended());
            })
            .Press(installer::id_Stop);
        host_.ExpectMessage(Plain(c.message, c.typed));
        ExpectClosing(false);
        Run();
        EXPECT_TRUE(Failed());
        EXPECT_EQ(Names(home_), std::vector<std::string>{"BLOCK"});
    }
}

// Targets whose text would add shell commands, and targets with a level that
// is no plain name of the file tree and so could lead off drive C.
TEST_F(InstallerTest, ATargetThatWouldAddShellCommandsIsRefusedBeforeAnythingHappens) {
    const std::string outside = (fs::path(dir_.Path()) / "x").string();
    // The typed path becomes part of [AddItem(...FALBRIX.EXE)]. The second row would turn that
    // into [AddItem(C:\X)][AddItem(C:\BOESE.EXE\FALBRIX.EXE)], two commands instead of one. These
    // targets are refused before the copy dialog opens, so no COPYDLG is expected, and unlike
    // after a cancelled prompt the shell is sent nothing.
    const std::string targets[] = {
        "C:\\Falbrix (neu)\\",
        "C:\\X)][AddItem(C:\\BOESE.EXE\\",
        "C:\\[Falbrix]\\",
        "C:\\\"Falbrix\"\\",
        "C:\\Falbrix,C:\\X\\",
        "C:\\..\\x\\",               // above the home folder
        "C:\\FALBRIX\\..\\..\\x\\",  // climbs back out
        "C:\\" + outside + "\\",     // a "/" level: an absolute path
        "C:\\FALBRIX/../../x\\",     // a "/" inside a level
        "C:\\.\\FALBRIX\\",          // "." is no folder of its own
        "C:\\\\FALBRIX\\",           // an empty level
        "C:\\FALBRIX\\\\",
        "C:\\Fal\tbrix\\",  // a control character
        "C:\\FALBRIX\\\x7f\\",
    };
    for (const std::string& typed : targets) {
        SCOPED_TRACE(typed);
        host_.ExpectDialog("100").Press(installer::id_CreateGroup);
        ExpectPaths("A:\\", typed);
        host_.ExpectMessage(Plain("Pfad kann nicht angelegt werden!", typed));
        ExpectClosing(false);
        Run();
        EXPECT_TRUE(Failed());
        EXPECT_TRUE(Names(home_).empty());
        // Nothing beside the home folder either: only what the test made and
        // the shell's data folder, which it checks it can write.
        EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"dist", "home", "xdg-data"}));
        EXPECT_TRUE(Server().Commands().empty());
        EXPECT_FALSE(fs::exists(DataHome() / "applications"));
    }
}

// The copy dialog's own check walks the levels of the place the install
// service copies to, and refuses the same names.
TEST_F(InstallerTest, CheckPathMakesTheFoldersTheCopyGoesTo) {
    struct Case {
        std::string path;
        std::optional<fs::path> made;  // nullopt: refused
    };
    const Case cases[] = {
        {"C:\\A\\B\\", home_ / "A" / "B"},
        {"C:\\Meine Programme\\Falbrix\\", home_ / "Meine Programme" / "Falbrix"},
        {"C:\\", home_},
        {"C:\\..\\x\\", std::nullopt},
        {"C:\\" + (fs::path(dir_.Path()) / "x").string() + "\\", std::nullopt},
        {"C:\\A\\.\\B\\", std::nullopt},
        {"C:\\\\A\\", std::nullopt},
        {"C:\\A\\B\nC\\", std::nullopt},
    };
    const installer::InstallService service(Drives());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove_all(home_);
        fs::create_directories(home_);
        bool failed = false;
        // Built without a parent window and not run, since CheckPath is called directly. The
        // dialog reports a refusal through failed, which is why the flag starts fresh in each row.
        installer::TCopyDlg copy(host_, nullptr, service, failed);
        if (!c.made) host_.ExpectMessage(Plain("Pfad kann nicht angelegt werden!", c.path));
        EXPECT_EQ(copy.CheckPath(c.path), c.made.has_value());
        host_.Verify();
        EXPECT_EQ(failed, !c.made);
        EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"dist", "home"}));
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(*c.made));
            // The install service copies into the folder the check made.
            WriteText(medium_ / "F.TXT", "f\n", fs::perms(0644));
            // The target is given in the same DOS form that CheckPath took, so both have to
            // resolve it to the same folder. The result 0 means that no error flag was raised.
            EXPECT_EQ(service.VerInstallFile(installer::viff_DontDeleteOld, "F.TXT", "F.TXT",
                                             "A:\\", c.path, c.path),
                      0u);
            EXPECT_EQ(ReadText(*c.made / "F.TXT"), "f\n");
        } else {
            EXPECT_TRUE(Names(home_).empty());
        }
    }
}

TEST_F(InstallerTest, SubfoldersAndNewerFilesAreReportedAndTheRestIsCopied) {
    MakeDistribution();
    fs::create_directories(medium_ / "HILFE");
    WriteText(Target() / "LIESMICH.TXT", "neuer\n", fs::perms(0644));
    // This makes the file in the target the newer of the two, which is answered with SRCOLD and
    // leaves its text as it was.
    SetAge(Target() / "LIESMICH.TXT", 3600);
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    host_.ExpectDialog("COPYDLG").Press(installer::id_Start);
    // One box per file, in the folder's order.
    for (const std::string& name : FolderOrder(medium_)) {
        if (name == "HILFE") host_.ExpectMessage(Plain("CANNOTREADSRC"));
        if (name == "LIESMICH.TXT") host_.ExpectMessage(Plain("SRCOLD"));
    }
    ExpectClosing(true);  // a file not installed does not fail the installation
    Run();
    EXPECT_FALSE(Failed());
    // HILFE is not in the target: a subfolder is reported and skipped, neither entered nor
    // created.
    EXPECT_EQ(Names(Target()),
              (std::vector<std::string>{"FALBRIX.EXE", "FALBRIX.svg", "LIESMICH.TXT", "install"}));
    EXPECT_EQ(ReadText(Target() / "LIESMICH.TXT"), "neuer\n");
}

TEST_F(InstallerTest, OnlyTheFirst512EntriesInFolderOrderAreCopied) {
    for (int i = 0; i < 530; ++i)
        WriteText(medium_ / ("D" + std::to_string(i) + ".DAT"), std::to_string(i), fs::perms(0644));
    std::vector<std::string> first = FolderOrder(medium_);
    // Cut in folder order and sorted afterwards; sorting first could pick a different 512. Of the
    // 530 files 18 stay behind without a box, and the installation still counts as successful.
    first.resize(512);
    std::sort(first.begin(), first.end());

    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    host_.ExpectDialog("COPYDLG").Press(installer::id_Start);
    ExpectClosing(true);
    Run();
    EXPECT_EQ(Names(Target()), first);
}

TEST_F(InstallerTest, AnEmptySourceClosesTheCopyDialogAtOnce) {
    // MakeDistribution is not called, so the source has no entries. The target folder is made all
    // the same, and the installation counts as successful.
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    host_.ExpectDialog("COPYDLG").Press(installer::id_Start);
    ExpectClosing(true);
    Run();
    EXPECT_TRUE(fs::is_directory(Target()));
    EXPECT_TRUE(Names(Target()).empty());
}

// --- the conversation

TEST_F(InstallerTest, WithoutAnAnsweringShellNothingIsCopiedAndTheWindowStays) {
    struct Case {
        const char* name;
        int shells;
        bool dataWritable;
    };
    const Case cases[] = {{"no shell", 0, true}, {"shell cannot write its menu", 1, false}};
    MakeDistribution();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file in the place of the data folder keeps the shell from writing its menu, so it does
        // not answer and looks to the installer like no shell at all.
        if (!c.dataWritable) WriteText(DataHome(), "no folder\n", fs::perms(0644));
        host_.ExpectDialog("100")
            .Press(installer::id_CreateGroup)
            .Press(installer::id_CreateGroup)  // the prompts again
            .Escape();
        // The missing partner is reported once, while each press asks for both paths again before
        // it fails. The copy dialog does not open.
        ExpectNoPartner();
        for (int press = 0; press < 2; ++press) {
            ExpectPaths("A:\\", "C:\\FALBRIX\\");
            ExpectExecuteFailed();
        }
        Run(c.shells);
        EXPECT_TRUE(Failed());
        EXPECT_FALSE(fs::exists(Target()));
        for (auto& server : servers_) EXPECT_TRUE(server->Commands().empty());
        EXPECT_EQ(messages_->AtomsInUse(), 0u);
        fs::remove_all(DataHome());
    }
}

TEST_F(InstallerTest, ASecondAnsweringShellIsTurnedAway) {
    MakeDistribution();
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    host_.ExpectDialog("COPYDLG").Press(installer::id_Start);
    ExpectClosing(true);
    Run(2);
    EXPECT_EQ(Server(0).Received(),
              (std::vector<unsigned>{wm_dde_Initiate, wm_dde_Execute, wm_dde_Terminate}));
    // The second shell gets the opening broadcast and then the end of the conversation, with no
    // commands in between, so the menu entry comes from the first shell alone.
    EXPECT_EQ(Server(1).Received(), (std::vector<unsigned>{wm_dde_Initiate, wm_dde_Terminate}));
    EXPECT_TRUE(Server(1).Commands().empty());
    EXPECT_TRUE(fs::exists(Entry()));
    EXPECT_EQ(messages_->AtomsInUse(), 0u);
}

TEST_F(InstallerTest, CommandsThatCannotBePostedLeaveTheWindowOpen) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    // The commands take 55 characters and a closing zero, 56 bytes in all, so a limit of 8 makes
    // their allocation fail. The faults are functions so that they strike when the dialog's Check
    // calls them, with the window already open.
    const Case cases[] = {
        {"the shell has gone", [this] { Server().Vanish(); }},
        {"no memory", [this] { messages_->SetMemoryLimit(8); }},
    };
    MakeDistribution();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.ExpectDialog("100")
            .Check([&](platform::Window&) { c.fault(); })
            .Press(installer::id_CreateGroup)
            .Escape();
        ExpectPaths("A:\\", "C:\\FALBRIX\\");
        host_.ExpectDialog("COPYDLG").Press(installer::id_Start);
        // No closing message is expected after this box: the window stays open until Escape.
        ExpectExecuteFailed();
        Run();
        EXPECT_TRUE(Failed());
        EXPECT_EQ(Names(Target()), Names(medium_));  // the copy had run
        EXPECT_EQ(messages_->BlocksInUse(), 0u);     // the commands were freed
        EXPECT_FALSE(fs::exists(Entry()));
        // Without this the second row would find the files the first one copied.
        fs::remove_all(Target());
    }
}

TEST_F(InstallerTest, AnAcknowledgementAfterTheEndIsNoLeakAndTheGroupStands) {
    MakeDistribution();
    beforeRun_ = [this] { Server().HoldAcks(true); };
    host_.ExpectDialog("100").Press(installer::id_CreateGroup);
    ExpectPaths("A:\\", "C:\\FALBRIX\\");
    host_.ExpectDialog("COPYDLG").Press(installer::id_Start);
    ExpectClosing(true);
    Run();
    // The client ends the conversation without waiting for the answer: Terminate follows Execute
    // although the acknowledgement was held back, and the commands have been carried out
    // nevertheless.
    EXPECT_EQ(Server().Received(),
              (std::vector<unsigned>{wm_dde_Initiate, wm_dde_Execute, wm_dde_Terminate}));
    EXPECT_TRUE(fs::exists(Entry()));
    // The shell freed the commands whose acknowledgement it never sent.
    EXPECT_EQ(messages_->BlocksInUse(), 0u);
    EXPECT_EQ(messages_->Queued(), 0u);
}

}  // namespace
}  // namespace falbrix::testing
