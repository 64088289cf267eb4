#include "shell/access_code.h"

#include <filesystem>

#include "arithmetic/save_load.h"
#include "arithmetic/totals.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "dialogs/options_dialog.h"
#include "shell_fixture.h"
#include "support/cheap_derivation.h"

namespace falbrix::testing {
namespace {

using platform::Answer;
using platform::Window;
constexpr int kCode = shell::AccessCodeDialog::kCodeField;
constexpr int kPrompt = shell::AccessCodeDialog::kPrompt;

const platform::MessageSpec kAccepted =
    Information("Das neue Passwort wurde übernommen.", "Die Passworte stimmen überein.");
const platform::MessageSpec kWrongAtLoad =
    Stop("Der eingegebene Code war falsch !!! Das Depot wurde nicht geladen.", "Eingabe-Fehler");

std::function<void(Window&)> Prompts(std::string prompt) {
    return [prompt](Window& w) { EXPECT_EQ(w.Text(kPrompt), prompt); };
}

TEST(AccessCode, StoredForms) {
    // The old form: byte i plus i; zero stays.
    EXPECT_EQ(LegacyTransform("abc"), "ace");
    EXPECT_TRUE(AccessCodeMatches("abc", "ace"));
    EXPECT_FALSE(AccessCodeMatches("ABC", "ace"));
    EXPECT_FALSE(AccessCodeMatches("ab", "ace"));
    // A character that turns into 0 ends the old text: "abcd" + 0xFC at index 4.
    EXPECT_EQ(LegacyTransform("abcd\xFC"), std::string("aceg\0", 5));
    EXPECT_TRUE(AccessCodeMatches("abcd\xFC", "aceg"));
    EXPECT_EQ(StoredAccessCode("qomzu"), "qomzu");  // the default removes the code

    const std::string stored = StoredAccessCode("Geheim1").value();
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0x01);
    EXPECT_EQ(stored.find('\0'), std::string::npos);  // fits a zero-terminated field
    EXPECT_EQ(stored.find("Geheim"), std::string::npos);
    EXPECT_TRUE(AccessCodeMatches("Geheim1", stored));
    EXPECT_FALSE(AccessCodeMatches("geheim1", stored));
    EXPECT_FALSE(AccessCodeMatches("qomzu", stored));
    // A fresh salt each time: the same code stores differently.
    EXPECT_NE(StoredAccessCode("Geheim1"), stored);
}

// Hashing fails as when the library cannot start or Argon2 runs out of memory.
class FailingDerivation : public KeyDerivation {
  public:
    bool Derive(std::span<unsigned char>, std::string_view, std::span<const unsigned char>,
                unsigned long long, std::size_t) override {
        return false;
    }
};
class HashFailure {
  public:
    HashFailure() : scoped_(failing_) {}

  private:
    FailingDerivation failing_;
    ScopedKeyDerivation scoped_;
};

TEST(AccessCode, AFailingHashIsAnAnswerNotAnException) {
    const std::string stored = StoredAccessCode("Geheim1").value();
    HashFailure failing;
    EXPECT_EQ(StoredAccessCode("Geheim1"), std::nullopt);
    EXPECT_EQ(CheckAccessCode("Geheim1", stored), CodeCheck::Unavailable);
    EXPECT_FALSE(AccessCodeMatches("Geheim1", stored));
    // The default and the old form need no hash.
    EXPECT_EQ(StoredAccessCode("qomzu"), "qomzu");
    EXPECT_EQ(CheckAccessCode("abc", "ace"), CodeCheck::Passed);
}

PortfolioFileContent Protected(std::string storedCode) {
    PortfolioFileContent c;
    c.portfolio.positions.SetAddMode();
    c.portfolio.positions.Put(Share("Siemens", 100, 650), true);
    c.portfolio.header.SetAccessPrompt(1);
    c.portfolio.header.SetAccessCodeBytes(storedCode);
    return c;
}

// The salt comes from the random source in place: zero bytes are drawn
// again (a zero would end the stored text), and no randomness, no code.
TEST(AccessCode, TheSaltComesFromTheRandomSource) {
    class Sequence : public RandomSource {
      public:
        explicit Sequence(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
        bool Fill(std::span<unsigned char> out) override {
            for (unsigned char& b : out) {
                if (next_ == bytes_.size()) return false;
                b = bytes_[next_++];
            }
            return true;
        }

      private:
        std::vector<unsigned char> bytes_;
        std::size_t next_ = 0;
    };
    Sequence drawn({0, 7, 0, 0, 9, 255});
    std::optional<std::string> stored;
    {
        ScopedRandomSource scoped(drawn);
        stored = StoredAccessCode("Geheim1");
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->substr(0, 4), "\x01\x07\x09\xff");
    EXPECT_TRUE(AccessCodeMatches("Geheim1", *stored));

    Sequence empty({});
    ScopedRandomSource scoped(empty);
    EXPECT_EQ(StoredAccessCode("Geheim1"), std::nullopt);
}

TEST_F(ShellTest, LoadAsksForTheCode) {
    struct Case {
        const char* name;
        std::string stored;
        const char* typed;  // nullptr: Escape
        bool loads;
    };
    const Case cases[] = {
        {"new code typed right", *StoredAccessCode("Geheim1"), "Geheim1", true},
        {"new code typed wrong", *StoredAccessCode("Geheim1"), "geheim1", false},
        {"old code typed right", "ace", "abc", true},
        {"old code turning a character into 0", "aceg", "abcdü", true},
        {"old code typed wrong", "ace", "ABC", false},
        {"escape", "ace", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDepot("geschuetzt.fbq", Protected(c.stored));
        ExpectMainWindow();
        auto& dialog =
            host_.ExpectDialog("PASSW").Check(Prompts("Bitte geben Sie das Passwort ein."));
        if (c.typed)
            dialog.Type(kCode, c.typed).Press(1);
        else
            dialog.Escape();
        if (!c.loads) host_.ExpectMessage(kWrongAtLoad);
        Run({path});
        EXPECT_EQ(state().data.content.portfolio.positions.Count(), c.loads ? 1 : 0);
        EXPECT_EQ(window().FileName(), c.loads ? path : "*.fbq");
        EXPECT_FALSE(window().Modified());
        for (const std::string& line : host_.Log())
            EXPECT_EQ(line.find(c.typed ? c.typed : "\x01"), std::string::npos);
    }
}

TEST_F(ShellTest, NoCodeIsAskedForWithTheDefaultOrWithoutThePrompt) {
    PortfolioFileContent defaultCode = Protected("qomzu");
    PortfolioFileContent promptOff = Protected("ace");
    promptOff.portfolio.header.SetAccessPrompt(0);
    for (const auto& content : {defaultCode, promptOff}) {
        ExpectMainWindow();
        Run({WriteDepot("d.fbq", content)});
        EXPECT_EQ(state().data.content.portfolio.positions.Count(), 1);
    }
}

TEST_F(ShellTest, ChangingTheCode) {
    const auto run = [&](const PortfolioFileContent& content) {
        ExpectMainWindow().Menu(103);
        return WriteDepot("depot.fbq", content);
    };
    const auto header = [&]() -> const PortfolioHeader& {
        return state().data.content.portfolio.header;
    };

    // The prompt is switched off.
    PortfolioFileContent off = Protected("qomzu");
    off.portfolio.header.SetAccessPrompt(0);
    std::string path = run(off);
    host_.ExpectMessage(Stop("Bitte aktivieren Sie die Passwortabfrage im \"Einstellungen-Menu\"!",
                             "Die Passwortabfrage ist nicht aktiviert."));
    Run({path});

    // No code yet: two entries that agree set it, stored hashed.
    path = run(Protected("qomzu"));
    host_.ExpectDialog("PASSW")
        .Check(Prompts("Bitte geben Sie das neue Passwort an."))
        .Type(kCode, "Geheim1")
        .Press(1);
    host_.ExpectDialog("PASSW")
        .Check(Prompts("Bitte zur Sicherheit noch einmal."))
        .Type(kCode, "Geheim1")
        .Press(1);
    host_.ExpectMessage(kAccepted);
    Run({path});
    EXPECT_TRUE(AccessCodeMatches("Geheim1", header().AccessCodeBytes()));
    EXPECT_FALSE(window().Modified());  // the command leaves the flag alone
    const std::string hashed = header().AccessCodeBytes();

    // Entries that differ change nothing.
    path = run(Protected("qomzu"));
    host_.ExpectDialog("PASSW").Type(kCode, "eins").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "zwei").Press(1);
    host_.ExpectMessage(Stop(
        "Fehler !! Es wurde kein neues Passwort übernommen. Sie müssen die Prozedur widerholen",
        "Die Passworte stimmen nicht überein !!!"));
    Run({path});
    EXPECT_EQ(header().AccessCodeBytes(), "qomzu");

    // An existing code: a wrong old one ends the command silently.
    path = run(Protected(hashed));
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim1").Press(1);  // at load
    host_.ExpectDialog("PASSW")
        .Check(Prompts("Bitte geben Sie zuerst das alte Passwort an."))
        .Type(kCode, "falsch")
        .Press(1);
    Run({path});
    EXPECT_EQ(header().AccessCodeBytes(), hashed);

    // Escape at the old-code prompt checks the default, which fails too.
    path = run(Protected("ace"));
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectDialog("PASSW").Escape();
    Run({path});
    EXPECT_EQ(header().AccessCodeBytes(), "ace");

    // The right old code, then the default twice: the code is removed.
    path = run(Protected("ace"));
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "qomzu").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "qomzu").Press(1);
    host_.ExpectMessage(kAccepted);
    Run({path});
    EXPECT_EQ(header().AccessCodeBytes(), "qomzu");
}

TEST_F(ShellTest, ANewCodeHoldsAfterSaveAndReload) {
    std::string path = WriteDepot("depot.fbq", Protected("qomzu"));
    ExpectMainWindow().Menu(103).Press(21);
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim1").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim1").Press(1);
    host_.ExpectMessage(kAccepted);
    host_.ExpectSaveFile("Datei speichern als...", path);
    Run({path});

    ExpectMainWindow();
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim1").Press(1);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 1);

    ExpectMainWindow();
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim2").Press(1);
    host_.ExpectMessage(kWrongAtLoad);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 0);
}

TEST_F(ShellTest, TheCodeFieldTakesTenCharactersAndHidesNothingInTheModelAfterwards) {
    const std::string path = WriteDepot("depot.fbq", Protected(*StoredAccessCode("0123456789")));
    ExpectMainWindow();
    host_.ExpectDialog("PASSW")
        .Type(kCode, "0123456789ABC")
        .Check([](Window& w) { EXPECT_EQ(w.Text(kCode), "0123456789"); })
        .Press(1);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 1);
}

TEST_F(ShellTest, ACodeThatCannotBeHashedIsNeitherSetNorPassed) {
    const platform::MessageSpec notSet =
        Stop("Der Zugangscode konnte nicht gesetzt werden.", "Zugangscode ändern");
    const std::string hashed = *StoredAccessCode("Geheim1");
    HashFailure failing;

    // Setting a first code: the entries agree, the hash fails, nothing is set.
    std::string path = WriteDepot("offen.fbq", Protected("qomzu"));
    ExpectMainWindow().Menu(103);
    host_.ExpectDialog("PASSW").Type(kCode, "Neu1").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "Neu1").Press(1);
    host_.ExpectMessage(notSet);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.header.AccessCodeBytes(), "qomzu");

    // An old code that cannot be checked is not replaced either.
    PortfolioFileContent old = Protected("ace");
    path = WriteDepot("alt.fbq", old);
    ExpectMainWindow().Menu(103);
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "abc").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "Neu1").Press(1);
    host_.ExpectDialog("PASSW").Type(kCode, "Neu1").Press(1);
    host_.ExpectMessage(notSet);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.header.AccessCodeBytes(), "ace");

    // A hashed code cannot be checked at load: the file is refused and the
    // portfolio loaded before stays, with its name.
    const std::string first = WriteDepot("erst.fbq", ThreeShares());
    const std::string locked = WriteDepot("geschuetzt.fbq", Protected(hashed));
    ExpectMainWindow().Menu(101);
    host_.ExpectOpenFile("Datei öffnen", locked);
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim1").Press(1);
    host_.ExpectMessage(
        Stop("Der Zugangscode konnte nicht geprüft werden. Das Depot wurde nicht geladen.",
             "Datei-Fehler"));
    Run({first});
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 3);
    EXPECT_EQ(window().FileName(), first);
}

// Every file in the test folder that holds the title, by name.
std::vector<std::string> FilesHolding(const TempDir& dir, const std::string& title) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        FileBytes bytes;
        ReadWholeFile(entry.path().string(), kMaxSealedFileSize, bytes);
        if (std::string(bytes.begin(), bytes.end()).find(title) != std::string::npos)
            found.push_back(entry.path().filename().string());
    }
    return found;
}

bool SealedOnDisk(const std::string& path) {
    FileBytes bytes;
    ReadWholeFile(path, kMaxSealedFileSize, bytes);
    return IsSealedImage(bytes);
}

// The change of code (menu 103) answered: the old code when there is one,
// the new one twice, and its acceptance.
void ExpectCodeChange(platform::ScriptedHost& host, const char* old, const char* fresh) {
    if (old) host.ExpectDialog("PASSW").Type(kCode, old).Press(1);
    host.ExpectDialog("PASSW").Type(kCode, fresh).Press(1);
    host.ExpectDialog("PASSW").Type(kCode, fresh).Press(1);
    host.ExpectMessage(kAccepted);
}

// A code set in the window seals the file at the save, the scratch copy
// too; removing the code or switching the prompt off writes the plain form
// again. The session's code follows the portfolio in memory.
TEST_F(ShellTest, AProtectedPortfolioIsSavedSealedUntilItsCodeGoes) {
    CheapKeys cheap;                     // Argon2id at every save and load would take seconds
    const std::string code = "B\xE4r1";  // "Bär1" as the field gives it
    const std::string path = WriteDepot("depot.fbq", Protected("qomzu"));
    ExpectMainWindow().Menu(103).Press(21);
    ExpectCodeChange(host_, nullptr, "Bär1");
    host_.ExpectSaveFile("Datei speichern als...", path);
    Run({path});
    EXPECT_TRUE(IsKeyOf(state().key, code));
    EXPECT_TRUE(SealedOnDisk(path));
    EXPECT_TRUE(SealedOnDisk(dir_.File(kScratchFileName)));
    EXPECT_EQ(FilesHolding(dir_, "Siemens"), std::vector<std::string>{});

    // Opened with its code, whatever the prompt inside; a wrong one keeps
    // nothing, not even the code.
    ExpectMainWindow();
    host_.ExpectDialog("PASSW")
        .Check(Prompts("Bitte geben Sie das Passwort ein."))
        .Type(kCode, "Bär2")
        .Press(1);
    host_.ExpectMessage(kWrongAtLoad);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 0);
    EXPECT_TRUE(state().key.empty());

    // A new code replaces the old one at the next save.
    ExpectMainWindow().Menu(103).Press(21);
    host_.ExpectDialog("PASSW").Type(kCode, "Bär1").Press(1);  // at load
    ExpectCodeChange(host_, "Bär1", "Neu1");
    host_.ExpectSaveFile("Datei speichern als...", path);
    Run({path});
    EXPECT_TRUE(IsKeyOf(state().key, "Neu1"));
    ExpectMainWindow();
    host_.ExpectDialog("PASSW").Type(kCode, "Bär1").Press(1);
    host_.ExpectMessage(kWrongAtLoad);
    Run({path});
    ExpectMainWindow().Menu(103).Press(21);
    host_.ExpectDialog("PASSW").Type(kCode, "Neu1").Press(1);  // at load
    ExpectCodeChange(host_, "Neu1", "Bär1");
    host_.ExpectSaveFile("Datei speichern als...", path);
    Run({path});
    EXPECT_TRUE(IsKeyOf(state().key, code));

    // A new portfolio drops the code.
    ExpectMainWindow().Menu(104);
    host_.ExpectDialog("PASSW").Type(kCode, "Bär1").Press(1);
    host_.ExpectMessage(EuroTableOffer("1,95583 DM"), Answer::No);
    host_.ExpectMessage(
        Information("Es wurde soeben ein neues Depot angelegt.", "Depot neu anlegen"));
    Run({path});
    EXPECT_TRUE(state().key.empty());

    // The code removed: the plain form, byte for byte what it was before sealing.
    ExpectMainWindow().Menu(103).Press(21);
    host_.ExpectDialog("PASSW").Type(kCode, "Bär1").Press(1);  // at load
    ExpectCodeChange(host_, "Bär1", "qomzu");
    host_.ExpectSaveFile("Datei speichern als...", path);
    Run({path});
    EXPECT_EQ(state().data.content.portfolio.positions.Count(), 1);
    EXPECT_TRUE(state().key.empty());
    EXPECT_FALSE(SealedOnDisk(path));
    FileBytes plain;
    ReadWholeFile(path, kMaxSealedFileSize, plain);
    PortfolioFileContent prepared = state().data.content;
    PrepareSave(prepared.portfolio, state().data.currencies);
    const std::vector<std::uint8_t> expected = EncodePortfolioFile(FileVersion{}, prepared);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), expected.begin(), expected.end()));

    // The prompt switched off: the plain form too.
    PortfolioFileContent sealed = Protected(LegacyTransform(code));
    const SessionKey session = Session(code);
    ASSERT_TRUE(WriteStoredPortfolio(path, FileVersion{}, sealed, &session));
    ExpectMainWindow().Menu(502).Press(21);
    host_.ExpectDialog("PASSW").Type(kCode, "Bär1").Press(1);
    host_.ExpectDialog("OPTIONEN").Press(dialogs::options::kPromptOff).Press(1);
    host_.ExpectSaveFile("Datei speichern als...", path);
    Run({path});
    EXPECT_FALSE(SealedOnDisk(path));
    EXPECT_FALSE(SealedOnDisk(dir_.File(kScratchFileName)));
    // Nor does the plain form keep the code, which would open older sealed copies.
    for (const std::string& written : {path, dir_.File(kScratchFileName)}) {
        PortfolioFileContent reread;
        ASSERT_TRUE(OpenPortfolio(written, {1, nullptr, nullptr}, reread).ok());
        EXPECT_EQ(reread.portfolio.header.AccessCodeBytes(), kDefaultAccessCode);
    }
}

// An empty code protects nothing: the first entry of a new code refuses it
// and stays open for another; the change then goes on as ever.
TEST_F(ShellTest, AnEmptyNewCodeIsRefused) {
    CheapKeys cheap;
    const std::string path = WriteDepot("depot.fbq", Protected("qomzu"));
    ExpectMainWindow().Menu(103);
    host_.ExpectDialog("PASSW")
        .Check(Prompts("Bitte geben Sie das neue Passwort an."))
        .Press(1)
        .Type(kCode, "Geheim1")
        .Press(1);
    host_.ExpectMessage(Stop("Der Code darf nicht leer sein.", "Eingabe-Fehler"));
    host_.ExpectDialog("PASSW").Type(kCode, "Geheim1").Press(1);
    host_.ExpectMessage(kAccepted);
    Run({path});
    EXPECT_TRUE(
        AccessCodeMatches("Geheim1", state().data.content.portfolio.header.AccessCodeBytes()));
}

}  // namespace
}  // namespace falbrix::testing
