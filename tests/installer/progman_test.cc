// The desktop shell's side: whom it answers, what its commands write, and
// that the entries it writes start the program wherever it lies.
#include "installer/progman.h"

#include "installer_fixture.h"

namespace falbrix::testing {
namespace {

using namespace installer;

// A client window that keeps what reaches it.
struct Client : MessageTarget {
    std::vector<Message> received;
    void Receive(const Message& message) override { received.push_back(message); }
};

// The client's end of the conversation is window_ and client_, the shell's is server_, and
// messages_ carries what passes between them. A test opens the conversation with Initiate, sends
// commands through Execute and then reads what was written below folders_.
class ProgmanTest : public ::testing::Test {
  protected:
    ProgmanTest()
        : host_([](const std::string& failure) { ADD_FAILURE() << failure; }),
          messages_(host_),
          home_(fs::path(dir_.Path()) / "home"),
          folders_{fs::path(dir_.Path()) / "data", fs::path(dir_.Path()) / "config"},
          server_(messages_, Drives(fs::path(dir_.Path()) / "dist", home_), folders_,
                  [this](const std::string& name) {
                      // The name is noted before the answer is chosen, so a test sees the request
                      // even when helper_ is empty and the reply is that there is no helper. A set
                      // helper_ is joined with the name without a look at the disk, so the path of
                      // a missing file can be returned.
                      asked_.push_back(name);
                      return helper_ ? std::optional<fs::path>(*helper_ / name) : std::nullopt;
                  }),
          client_(messages_.CreateWindow(window_)) {
        fs::create_directories(home_);
    }

    // The conversation opened; false when the server did not answer.
    bool Initiate(const char* application = "PROGMAN", const char* topic = "PROGMAN") {
        // These two atoms are the client's own and are deleted right after the broadcast. The
        // answer is expected to have arrived by the time Broadcast returns, as no DeliverAll
        // follows.
        const Atom app = messages_.AddAtom(application), top = messages_.AddAtom(topic);
        window_.received.clear();
        messages_.Broadcast(wm_dde_Initiate, client_, MakeLong(app, top));
        messages_.DeleteAtom(app);
        messages_.DeleteAtom(top);
        // The broadcast reaches the client too; only acknowledgements count.
        int answers = 0;
        for (const Message& m : window_.received) {
            if (m.number != wm_dde_Ack) continue;
            EXPECT_EQ(m.sender, server_.Window());
            // An acknowledgement brings two more atoms in the halves of lParam, and the receiver
            // has to delete them. Otherwise AtomsInUse would not come back to 0.
            messages_.DeleteAtom(LowWord(m.lParam));
            messages_.DeleteAtom(HighWord(m.lParam));
            ++answers;
        }
        return answers == 1;
    }
    // Sends commands; the status of the acknowledgement (0x8000 positive).
    std::uint16_t Execute(const std::string& commands) {
        const Memory block = messages_.GlobalAlloc(commands.size() + 1);
        std::copy(commands.begin(), commands.end(), messages_.GlobalLock(block)->begin());
        window_.received.clear();
        EXPECT_TRUE(
            messages_.PostMessage(server_.Window(), wm_dde_Execute, client_, MakeLong(0, block)));
        // The commands are posted, so nothing has happened until the queue is run. DeliverAll has
        // to carry the commands to the server and the acknowledgement back before received is
        // examined.
        messages_.DeliverAll();
        EXPECT_EQ(window_.received.size(), 1u);
        if (window_.received.empty()) return 0xFFFF;
        EXPECT_EQ(HighWord(window_.received[0].lParam), block);
        messages_.GlobalFree(block);
        return LowWord(window_.received[0].lParam);
    }
    fs::path EntryOf(const std::string& stem) const {
        return folders_.data / "applications" / ("falbrix-Falbrix-" + stem + ".desktop");
    }
    // Helper programs in a folder of their own that note their name and
    // argument in helpers.log and answer with this exit code.
    fs::path MakeHelpers(int exitCode) const {
        const fs::path folder = fs::path(dir_.Path()) / "helpers";
        // Both scripts append to one log, so its lines show the order of the calls. The line is
        // written before the exit, so a helper that answers 3 still leaves its trace.
        for (const char* name : {"update-mime-database", "update-desktop-database"})
            WriteText(folder / name,
                      "#!/bin/sh\necho \"${0##*/} $*\" >> '" + dir_.File("helpers.log") +
                          "'\nexit " + std::to_string(exitCode) + "\n",
                      fs::perms(0755));
        return folder;
    }

    // Members are built in this order, and later ones use earlier ones: messages_ takes host_,
    // server_ takes messages_, home_ and folders_, its lookup reads helper_ and asked_, and
    // client_ is made from window_. They are destroyed in reverse, so the temporary folder goes
    // last.
    TempDir dir_;
    platform::ScriptedHost host_;
    MessageSystem messages_;
    fs::path home_;
    ShellFolders folders_;
    std::optional<fs::path> helper_;  // the folder the helpers are looked up in
    std::vector<std::string> asked_;  // the helpers looked up
    ProgmanServer server_;
    Client window_;
    Handle client_;
};

TEST_F(ProgmanTest, AnswersOnlyAConversationWithProgmanWhenItCanWriteTheMenu) {
    EXPECT_TRUE(Initiate("progman", "PROGMAN"));  // atoms know no case
    EXPECT_FALSE(Initiate("PROGMAN", "Gruppen"));
    EXPECT_FALSE(Initiate("EXCEL", "PROGMAN"));
    // A plain file in the place of the data folder prevents anything from being created below it,
    // whatever rights the test runs with. The server then has to stay silent even for the right
    // application and topic.
    fs::remove_all(folders_.data);
    WriteText(folders_.data, "a file where the folder belongs\n", fs::perms(0644));
    EXPECT_FALSE(Initiate());
    EXPECT_EQ(messages_.AtomsInUse(), 0u);
}

// Two kinds of failure are told apart. A text that does not parse as a whole is refused before its
// first command runs, so not even the group appears. A text that parses but holds a failing
// command keeps what came before it: with [Unbekannt(1)] in the middle the group files exist, the
// acknowledgement is negative and the AddItem behind it has not run.
TEST_F(ProgmanTest, CommandsAreCarriedOutInOrderUntilOneFails) {
    struct Case {
        const char* commands;
        bool positive;
        bool group, item;  // written afterwards
    };
    // The second row needs its quotes, as the bracket in C:\P (1) would otherwise end the
    // argument. The last two rows are broken texts: one lacks its closing square bracket, the
    // other is closed early after C:\P and leaves a rest that is no command.
    const Case cases[] = {
        {"[CreateGroup(Falbrix)][AddItem(C:\\P\\FALBRIX.EXE)]", true, true, true},
        {" [CreateGroup(\"Falbrix\")] [AddItem(\"C:\\P (1)\\FALBRIX.EXE\",Falbrix)] ", true, true,
         true},
        {"[AddItem(C:\\P\\FALBRIX.EXE)]", false, false, false},  // no group yet
        {"[CreateGroup(Falbrix)][Unbekannt(1)][AddItem(C:\\P\\FALBRIX.EXE)]", false, true, false},
        {"[CreateGroup(Falbrix)][AddItem(D:\\P\\FALBRIX.EXE)]", false, true, false},  // no drive D
        // Levels that would lead off drive C: the entry would start another program.
        {"[CreateGroup(Falbrix)][AddItem(C:\\..\\P\\FALBRIX.EXE)]", false, true, false},
        {"[CreateGroup(Falbrix)][AddItem(C:\\/P\\FALBRIX.EXE)]", false, true, false},
        {"[CreateGroup(Falbrix)][AddItem(C:\\P\\\\FALBRIX.EXE)]", false, true, false},
        {"[CreateGroup(Falbrix)][AddItem(C:\\P\\..)]", false, true, false},
        // Not one command when the text is broken anywhere.
        {"[CreateGroup(Falbrix)][AddItem(C:\\P\\FALBRIX.EXE)", false, false, false},
        {"[CreateGroup(Falbrix)][AddItem(C:\\P)]\\FALBRIX.EXE)]", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        fs::remove_all(folders_.data);
        fs::remove_all(folders_.config);
        // A new server for each row, after both folders were removed, so that no group is carried
        // over. The third row depends on there being none.
        ProgmanServer server(messages_, Drives(fs::path(dir_.Path()) / "dist", home_), folders_);
        const Atom app = messages_.AddAtom("PROGMAN");
        // Sent to this server's window alone, as a broadcast would also reach the fixture's
        // server_. Application and topic have the same text, so one atom fills both halves of
        // lParam.
        messages_.SendMessage(server.Window(), wm_dde_Initiate, client_, MakeLong(app, app));
        messages_.DeleteAtom(app);
        ASSERT_EQ(window_.received.size(), 1u);
        messages_.DeleteAtom(LowWord(window_.received[0].lParam));
        messages_.DeleteAtom(HighWord(window_.received[0].lParam));

        const std::string text = c.commands;
        const Memory block = messages_.GlobalAlloc(text.size() + 1);
        std::copy(text.begin(), text.end(), messages_.GlobalLock(block)->begin());
        window_.received.clear();
        messages_.PostMessage(server.Window(), wm_dde_Execute, client_, MakeLong(0, block));
        messages_.DeliverAll();
        ASSERT_EQ(window_.received.size(), 1u);
        EXPECT_EQ(LowWord(window_.received[0].lParam) == 0x8000, c.positive);
        // The block is freed through the handle in the acknowledgement, not through the variable
        // block. A refusal that did not hand it back would show in the BlocksInUse count after the
        // loop.
        messages_.GlobalFree(HighWord(window_.received[0].lParam));
        // The opening of the next row does not empty the list itself and expects exactly one
        // message in it.
        window_.received.clear();

        EXPECT_EQ(fs::exists(folders_.data / "desktop-directories" / "falbrix-Falbrix.directory"),
                  c.group);
        EXPECT_EQ(
            fs::exists(folders_.config / "menus" / "applications-merged" / "falbrix-Falbrix.menu"),
            c.group);
        EXPECT_EQ(!Names(folders_.data / "applications").empty(), c.item);
    }
    EXPECT_EQ(messages_.BlocksInUse(), 0u);
}

// Program folders whose names the Exec line must quote or escape: the
// entries are valid and start the program in its folder.
TEST_F(ProgmanTest, EntriesStartTheProgramWhateverItsFolderIsCalled) {
    ASSERT_TRUE(Initiate());
    ASSERT_EQ(Execute("[CreateGroup(Falbrix)]"), 0x8000);
    // The entry is named after the group and the program, not the folder, so each round overwrites
    // the same file, and the check of Path shows that the new folder replaced the old one. Blank,
    // dollar sign, backtick, apostrophe and ampersand need quoting in an Exec line, while a
    // percent sign begins a field code and has to be doubled.
    for (const char* folder : {"FALBRIX", "Meine Programme", "Geld$Anlage", "100%", "O'Neil",
                               "Back`tick`", "Bücher & Börse"}) {
        SCOPED_TRACE(folder);
        const fs::path installed = home_ / folder;
        WriteText(installed / "FALBRIX.EXE", kNotingProgram, fs::perms(0755));
        ASSERT_EQ(Execute("[AddItem(\"C:\\" + std::string(folder) + "\\FALBRIX.EXE\")]"), 0x8000);
        ExpectValid(dir_, EntryOf("FALBRIX"));
        const std::string text = ReadText(EntryOf("FALBRIX"));
        EXPECT_EQ(EntryValue(text, "Path"), installed.string());
        ASSERT_EQ(Launch(text), 0);
        EXPECT_EQ(ReadText(installed / "gestartet-in.txt"), installed.string() + "\n");
        // With no file given, "%f" has to vanish entirely: the program counts 0 arguments, not one
        // empty argument.
        EXPECT_EQ(ReadText(installed / "argumente.txt"), "0\n");
        // A portfolio opened from the file manager: "%f" stands outside the
        // program's quotes and becomes one argument, blanks and all.
        const std::string depot = (installed / "Mein Depot (2024).fbq").string();
        ASSERT_EQ(Launch(text, depot), 0);
        EXPECT_EQ(ReadText(installed / "argumente.txt"), "1\n" + depot + "\n");
    }
}

// A backslash cannot come through a typed path, but a folder may hold one.
TEST_F(ProgmanTest, ABackslashInTheProgramsPathIsEscapedTwice) {
    const fs::path installed = home_ / "a\\b";
    WriteText(installed / "FALBRIX.EXE", "#!/bin/sh\npwd > gestartet-in.txt\n", fs::perms(0755));
    const std::string exec = ExecValue(installed / "FALBRIX.EXE");
    // The literal stands for four backslashes between a and b. The one in the folder's name is
    // doubled for the quoted argument of Exec, and both are doubled again because the value is a
    // string of a desktop entry: 1, 2, 4.
    EXPECT_EQ(exec, "\"" + EscapeString(home_.string()) + "/a\\\\\\\\b/FALBRIX.EXE\"");
    const std::string text = "[Desktop Entry]\nType=Application\nName=FALBRIX\nExec=" + exec +
                             "\nPath=" + EscapeString(installed.string()) + "\n";
    ASSERT_EQ(Launch(text), 0);
    EXPECT_EQ(ReadText(installed / "gestartet-in.txt"), installed.string() + "\n");
}

TEST_F(ProgmanTest, EveryItemOfTheGroupStaysInItsMenuAndTheIconIsThePictureBeside) {
    ASSERT_TRUE(Initiate());
    // The picture has to lie beside the program before AddItem runs. FALBRIX.EXE and HILFE.EXE
    // themselves are not created here, so the command succeeds without the program being present.
    WriteText(home_ / "P" / "FALBRIX.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
              fs::perms(0644));
    ASSERT_EQ(Execute("[CreateGroup(Falbrix)][AddItem(C:\\P\\FALBRIX.EXE)]"), 0x8000);
    // Creating the group again must not empty its menu: FALBRIX from the first call has to be
    // listed beside HILFE.
    ASSERT_EQ(Execute("[CreateGroup(Falbrix)][AddItem(C:\\P\\HILFE.EXE)]"), 0x8000);
    const std::string menu =
        ReadText(folders_.config / "menus" / "applications-merged" / "falbrix-Falbrix.menu");
    EXPECT_NE(menu.find("<Filename>falbrix-Falbrix-FALBRIX.desktop</Filename>"), std::string::npos);
    EXPECT_NE(menu.find("<Filename>falbrix-Falbrix-HILFE.desktop</Filename>"), std::string::npos);
    EXPECT_EQ(EntryValue(ReadText(EntryOf("FALBRIX")), "Icon"),
              (home_ / "P" / "FALBRIX.svg").string());
    EXPECT_EQ(EntryValue(ReadText(EntryOf("HILFE")), "Icon"), "application-x-executable");
    EXPECT_EQ(EntryValue(ReadText(EntryOf("HILFE")), "Name"), "HILFE");
    // Another program opens no portfolios.
    ExpectValid(dir_, EntryOf("HILFE"));
    EXPECT_EQ(EntryValue(ReadText(EntryOf("HILFE")), "Exec"), (home_ / "P" / "HILFE.EXE").string());
    EXPECT_EQ(EntryValue(ReadText(EntryOf("HILFE")), "MimeType"), "");
}

// Falbrix's entry: its kind, its place in the menu and the portfolios it
// opens, whose type the package file tells the desktop. The desktop's helpers
// update their caches where they exist; without them, or when they fail, the
// files are written all the same and the command succeeds.
TEST_F(ProgmanTest, TheProgramsEntryOpensPortfoliosWhoseTypeIsRegistered) {
    struct Case {
        const char* name;
        std::optional<int> helperExit;  // nullopt: the system has no helpers
        bool helperFileMissing;         // looked up, but gone when started
    };
    const Case cases[] = {
        {"helpers present", 0, false},
        {"helpers failing", 3, false},
        {"no helpers", std::nullopt, false},
        {"a helper that cannot be started", 0, true},
    };
    ASSERT_TRUE(Initiate());
    WriteText(home_ / "Meine Programme" / "FALBRIX.EXE", kNotingProgram, fs::perms(0755));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folders_.data / "applications");
        fs::remove_all(folders_.data / "mime");
        fs::remove(dir_.File("helpers.log"));
        asked_.clear();
        helper_.reset();
        if (c.helperExit) helper_ = MakeHelpers(*c.helperExit);
        // The folder goes after helper_ was set: the lookup still returns a path, and the failure
        // comes when the program is started.
        if (c.helperFileMissing) fs::remove_all(*helper_);

        ASSERT_EQ(Execute("[CreateGroup(Falbrix)][AddItem(C:\\Meine Programme\\FALBRIX.EXE)]"),
                  0x8000);
        ExpectValid(dir_, EntryOf("FALBRIX"));
        const std::string entry = ReadText(EntryOf("FALBRIX"));
        EXPECT_EQ(EntryValue(entry, "Name"), "FALBRIX");
        EXPECT_EQ(EntryValue(entry, "GenericName"), "Depotverwaltung");
        EXPECT_EQ(EntryValue(entry, "Comment"), "Wertpapierdepot verwalten");
        EXPECT_EQ(EntryValue(entry, "Categories"), "Office;Finance;");
        EXPECT_EQ(EntryValue(entry, "MimeType"), "application/x-falbrix-depot;");
        EXPECT_EQ(EntryValue(entry, "Exec"),
                  "\"" + (home_ / "Meine Programme" / "FALBRIX.EXE").string() + "\" %f");

        const std::string package = ReadText(folders_.data / "mime" / "packages" / "falbrix.xml");
        for (const char* part :
             {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">",
              "<mime-type type=\"application/x-falbrix-depot\">", "<glob pattern=\"*.fbq\"/>",
              "<comment>Falbrix portfolio</comment>",
              "<comment xml:lang=\"de\">Falbrix-Depot</comment>"})
            EXPECT_NE(package.find(part), std::string::npos) << part << "\n" << package;

        EXPECT_EQ(asked_,
                  (std::vector<std::string>{"update-mime-database", "update-desktop-database"}));
        const std::string data = folders_.data.string();
        // A helper that answers 3 leaves the same two lines as one that answers 0, so the second
        // runs although the first failed. One is given the mime folder, the other the applications
        // folder. In the remaining two cases nothing is logged.
        EXPECT_EQ(ReadText(dir_.File("helpers.log")), c.helperExit && !c.helperFileMissing
                                                          ? "update-mime-database " + data +
                                                                "/mime\nupdate-desktop-database " +
                                                                data + "/applications\n"
                                                          : "");
    }
}

TEST(FindOnPath, TheFirstExecutableFileOfTheNameInAnAbsoluteFolder) {
    const TempDir dir;
    const fs::path root(dir.Path());
    WriteText(root / "a" / "helper", "not executable\n", fs::perms(0644));
    fs::create_directories(root / "b" / "helper");  // a folder of that name
    WriteText(root / "c" / "helper", "#!/bin/sh\n", fs::perms(0755));
    WriteText(root / "d" / "helper", "#!/bin/sh\n", fs::perms(0755));
    struct Case {
        std::string path;
        std::optional<fs::path> found;
    };
    const std::string a = (root / "a").string(), b = (root / "b").string(),
                      c = (root / "c").string(), d = (root / "d").string();
    // In the third row a is passed over because its file is not executable and b because helper is
    // a folder there, which leaves c ahead of d. In the fourth the order is turned round and d
    // wins. The empty entries in the last row, which a shell would read as the current folder, are
    // skipped.
    const Case cases[] = {
        {"", std::nullopt},
        {a + ":" + b, std::nullopt},
        {a + ":" + b + ":" + c + ":" + d, root / "c" / "helper"},
        {d + ":" + c, root / "d" / "helper"},
        {"::" + c + ":", root / "c" / "helper"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(FindOnPath("helper", k.path), k.found);
    }
    // Relative folders are skipped, though one would hold the file from here.
    const fs::path here = fs::current_path();
    // From here c/helper can be reached by a relative path, so a search that followed relative
    // entries would find it. The current folder belongs to the whole process; the checks below are
    // EXPECT, not ASSERT, so a failure still reaches the line that restores it.
    fs::current_path(root);
    EXPECT_EQ(FindOnPath("helper", "c:d"), std::nullopt);
    EXPECT_EQ(FindOnPath("c/helper", "/:" + root.string()), std::nullopt);  // a name, no path
    fs::current_path(here);
}

TEST(ShellFolders, TheFreedesktopDefaultsUnderHome) {
    struct Case {
        const char* data;
        const char* config;
        const char* wantData;
        const char* wantConfig;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/h/.local/share", "/h/.config"},
        {"/x/data", "/x/config", "/x/data", "/x/config"},
        {"relativ", "", "/h/.local/share", "/h/.config"},  // only absolute values count
    };
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, because a change to the environment may invalidate what
    // getenv returned. Afterwards the old pointers serve just to tell a variable that was unset
    // from one that was empty.
    const std::string savedData = oldData ? oldData : "", savedConfig = oldConfig ? oldConfig : "";
    ::setenv("HOME", "/h", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data ? c.data : "unset");
        if (c.data)
            ::setenv("XDG_DATA_HOME", c.data, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        if (c.config)
            ::setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        const ShellFolders folders = ShellFolders::FromEnvironment();
        EXPECT_EQ(folders.data, fs::path(c.wantData));
        EXPECT_EQ(folders.config, fs::path(c.wantConfig));
    }
    ::setenv("HOME", home.c_str(), 1);
    if (oldData)
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace falbrix::testing
