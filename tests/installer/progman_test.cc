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

class ProgmanTest : public ::testing::Test {
  protected:
    ProgmanTest()
        : host_([](const std::string& failure) { ADD_FAILURE() << failure; }),
          messages_(host_),
          home_(fs::path(dir_.Path()) / "home"),
          folders_{fs::path(dir_.Path()) / "data", fs::path(dir_.Path()) / "config"},
          server_(messages_, Drives(fs::path(dir_.Path()) / "dist", home_), folders_),
          client_(messages_.CreateWindow(window_)) {
        fs::create_directories(home_);
    }

    // The conversation opened; false when the server did not answer.
    bool Initiate(const char* application = "PROGMAN", const char* topic = "PROGMAN") {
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

    TempDir dir_;
    platform::ScriptedHost host_;
    MessageSystem messages_;
    fs::path home_;
    ShellFolders folders_;
    ProgmanServer server_;
    Client window_;
    Handle client_;
};

TEST_F(ProgmanTest, AnswersOnlyAConversationWithProgmanWhenItCanWriteTheMenu) {
    EXPECT_TRUE(Initiate("progman", "PROGMAN"));  // atoms know no case
    EXPECT_FALSE(Initiate("PROGMAN", "Gruppen"));
    EXPECT_FALSE(Initiate("EXCEL", "PROGMAN"));
    fs::remove_all(folders_.data);
    WriteText(folders_.data, "a file where the folder belongs\n", fs::perms(0644));
    EXPECT_FALSE(Initiate());
    EXPECT_EQ(messages_.AtomsInUse(), 0u);
}

TEST_F(ProgmanTest, CommandsAreCarriedOutInOrderUntilOneFails) {
    struct Case {
        const char* commands;
        bool positive;
        bool group, item;  // written afterwards
    };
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
        ProgmanServer server(messages_, Drives(fs::path(dir_.Path()) / "dist", home_), folders_);
        const Atom app = messages_.AddAtom("PROGMAN");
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
        messages_.GlobalFree(HighWord(window_.received[0].lParam));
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
    for (const char* folder : {"FALBRIX", "Meine Programme", "Geld$Anlage", "100%", "O'Neil",
                               "Back`tick`", "Bücher & Börse"}) {
        SCOPED_TRACE(folder);
        const fs::path installed = home_ / folder;
        WriteText(installed / "FALBRIX.EXE", "#!/bin/sh\npwd > gestartet-in.txt\n",
                  fs::perms(0755));
        ASSERT_EQ(Execute("[AddItem(\"C:\\" + std::string(folder) + "\\FALBRIX.EXE\")]"), 0x8000);
        ExpectValid(dir_, EntryOf("FALBRIX"));
        const std::string text = ReadText(EntryOf("FALBRIX"));
        EXPECT_EQ(EntryValue(text, "Path"), installed.string());
        ASSERT_EQ(Launch(text), 0);
        EXPECT_EQ(ReadText(installed / "gestartet-in.txt"), installed.string() + "\n");
    }
}

// A backslash cannot come through a typed path, but a folder may hold one.
TEST_F(ProgmanTest, ABackslashInTheProgramsPathIsEscapedTwice) {
    const fs::path installed = home_ / "a\\b";
    WriteText(installed / "FALBRIX.EXE", "#!/bin/sh\npwd > gestartet-in.txt\n", fs::perms(0755));
    const std::string exec = ExecValue(installed / "FALBRIX.EXE");
    EXPECT_EQ(exec, "\"" + EscapeString(home_.string()) + "/a\\\\\\\\b/FALBRIX.EXE\"");
    const std::string text = "[Desktop Entry]\nType=Application\nName=FALBRIX\nExec=" + exec +
                             "\nPath=" + EscapeString(installed.string()) + "\n";
    ASSERT_EQ(Launch(text), 0);
    EXPECT_EQ(ReadText(installed / "gestartet-in.txt"), installed.string() + "\n");
}

TEST_F(ProgmanTest, EveryItemOfTheGroupStaysInItsMenuAndTheIconIsThePictureBeside) {
    ASSERT_TRUE(Initiate());
    WriteText(home_ / "P" / "FALBRIX.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
              fs::perms(0644));
    ASSERT_EQ(Execute("[CreateGroup(Falbrix)][AddItem(C:\\P\\FALBRIX.EXE)]"), 0x8000);
    ASSERT_EQ(Execute("[CreateGroup(Falbrix)][AddItem(C:\\P\\HILFE.EXE)]"), 0x8000);
    const std::string menu =
        ReadText(folders_.config / "menus" / "applications-merged" / "falbrix-Falbrix.menu");
    EXPECT_NE(menu.find("<Filename>falbrix-Falbrix-FALBRIX.desktop</Filename>"), std::string::npos);
    EXPECT_NE(menu.find("<Filename>falbrix-Falbrix-HILFE.desktop</Filename>"), std::string::npos);
    EXPECT_EQ(EntryValue(ReadText(EntryOf("FALBRIX")), "Icon"),
              (home_ / "P" / "FALBRIX.svg").string());
    EXPECT_EQ(EntryValue(ReadText(EntryOf("HILFE")), "Icon"), "application-x-executable");
    EXPECT_EQ(EntryValue(ReadText(EntryOf("HILFE")), "Name"), "HILFE");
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
