// Saves under faults: a full disk, a failing write step, a kill at any
// moment, and the temporary files that killed saves leave behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "arithmetic/totals.h"
#include "data/file_io.h"
#include "shell_fixture.h"
#include "support/cheap_derivation.h"
#include "support/child_process.h"
#include "support/largest_portfolio.h"

namespace falbrix::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
    FileBytes bytes;
    EXPECT_EQ(ReadWholeFile(path, kMaxPortfolioFileSize, bytes), FileReadError::kNone) << path;
    return Bytes(bytes.begin(), bytes.end());
}

// The hidden files of a directory: the temporaries of atomic writes.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) names.push_back(name);
    }
    return names;
}

// Which of two images the file holds (0 or 1), -1 for neither; read in
// blocks, as the kill loop compares after every kill.
int WhichImage(const std::string& path, const Bytes (&images)[2]) {
    static std::vector<std::uint8_t> block(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    bool same[2] = {true, true};
    std::size_t at = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0) break;
        for (int i = 0; i < 2; ++i)
            same[i] = same[i] && at + static_cast<std::size_t>(got) <= images[i].size() &&
                      std::equal(block.begin(), block.begin() + got, images[i].begin() + at);
        at += static_cast<std::size_t>(got);
    }
    ::close(fd);
    for (int i = 0; i < 2; ++i)
        if (same[i] && at == images[i].size()) return i;
    return -1;
}

platform::MessageSpec NotWritten(const std::string& target) {
    return Stop("Achtung, die Datei " + target +
                    " konnte nicht geschrieben werden !!! Die Daten wurden nicht gespeichert.",
                "Datei-Fehler");
}

// One program run in which `loaded`, loaded at start, is saved as `target`;
// a failed save must say so and leave the portfolio in memory and the
// window's file name as they were.
void SaveInWindow(const std::string& configDir, const std::string& loaded,
                  const std::string& target, bool fails) {
    platform::ScriptedHost host([](const std::string& failure) { ADD_FAILURE() << failure; });
    shell::ProgramState state{StartupData(configDir), 0, {}, {}};
    PortfolioFileContent before;
    host.ExpectDialog("DISPLAYK")
        .Check([&](platform::Window&) { before = state.data.content; })
        .Press(21)
        .Check([&](platform::Window& w) {
            EXPECT_TRUE(state.data.content == before);
            EXPECT_EQ(static_cast<shell::MainWindow&>(w).FileName(), fails ? loaded : target);
        });
    host.ExpectSaveFile("Datei speichern als...", target);
    if (fails) host.ExpectMessage(NotWritten(target));
    shell::MainWindow main(host, state);
    main.SetStartFile(loaded);
    host.RunMainWindow(main);
    host.Verify();
}

TEST_F(ShellTest, AFullDiskKeepsTheOldFileOfTheLargestPortfolio) {
    const std::string path = WriteDepot("gross.fbq", LargestContent());
    const Bytes old = ReadBytes(path);
    const int status = RunInChild([&] {
        LimitFileSize(1 << 20);
        SaveInWindow(dir_.Path(), path, path, true);
        return true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_EQ(Temporaries(dir_.Path()), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir_.File(kScratchFileName)));
}

TEST(ConfigFilesOnAFullDisk, KeepTheOldFiles) {
    struct Case {
        const char* name;
        const char* file;
        rlim_t limit;
        std::function<bool(const std::string&)> saveOld, saveNew;
    };
    CurrencyTable changed = CurrencyTable::Defaults();
    changed.SetName(13, "Euro");
    const Case cases[] = {
        {"currency table", kCurrencyFileName, 100,
         [&](const std::string& p) { return SaveCurrencyTable(p, changed); },
         [](const std::string& p) { return SaveCurrencyTable(p, CurrencyTable::Defaults()); }},
        {"settings", kSettingsFileName, 3,
         [](const std::string& p) {
             return SaveSettings(p, ProgramSettings{2, 1});
         },
         [](const std::string& p) {
             return SaveSettings(p, ProgramSettings{0, 1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(c.saveOld(path));
        const Bytes old = ReadBytes(path);
        EXPECT_EQ(RunInChild([&] {
                      LimitFileSize(c.limit);
                      return !c.saveNew(path);
                  }),
                  0);
        EXPECT_TRUE(ReadBytes(path) == old);
        EXPECT_EQ(Temporaries(dir.Path()), std::vector<std::string>{});
    }
}

// Counts the steps of writes and fails the failAt-th one (never for 0).
// With shortWrites every write takes at most 100 bytes, so a failure can
// come after part of a file was written.
class FailingSteps : public WriteSteps {
  public:
    FailingSteps(int failAt, bool shortWrites) : failAt_(failAt), shortWrites_(shortWrites) {}

    long Write(int fd, const std::uint8_t* data, std::size_t n) override {
        if (Fails()) return Refuse(ENOSPC);
        return WriteSteps::Write(fd, data, shortWrites_ ? std::min<std::size_t>(n, 100) : n);
    }
    int Sync(int fd) override { return Fails() ? Refuse(EIO) : WriteSteps::Sync(fd); }
    int Rename(const char* from, const char* to) override {
        if (Fails()) return Refuse(EIO);
        if (firstRename_ == 0) firstRename_ = steps_;
        return WriteSteps::Rename(from, to);
    }

    int Steps() const { return steps_; }
    int FirstRename() const { return firstRename_; }

  private:
    bool Fails() { return ++steps_ == failAt_; }
    static int Refuse(int error) {
        errno = error;
        return -1;
    }

    int failAt_;
    bool shortWrites_;
    int steps_ = 0;
    int firstRename_ = 0;
};

TEST_F(ShellTest, AFailureAtAnyStepOfASaveKeepsTheOldFile) {
    StartupData(dir_.Path());  // the configuration files exist: a save is all that writes
    const std::string target = WriteDepot("depot.fbq", ThreeShares());
    const std::string scratch = dir_.File(kScratchFileName);
    PortfolioFileContent other = ThreeShares();
    other.portfolio.header.SetTown("Kiel");
    ASSERT_TRUE(WritePortfolioFile(scratch, FileVersion{}, other));
    const Bytes oldTarget = ReadBytes(target), oldScratch = ReadBytes(scratch);

    for (bool shortWrites : {false, true}) {
        SCOPED_TRACE(shortWrites ? "short writes" : "whole writes");
        // A save that succeeds, for the number of its steps and its files.
        FailingSteps counter(0, shortWrites);
        {
            ScopedWriteSteps steps(counter);
            SaveInWindow(dir_.Path(), target, target, false);
        }
        const Bytes newTarget = ReadBytes(target), newScratch = ReadBytes(scratch);
        ASSERT_NE(newTarget, oldTarget);  // the save's reference date differs
        ASSERT_NE(newScratch, oldScratch);
        // Scratch file first (write, sync, rename), then the target the same way.
        ASSERT_GE(counter.Steps(), 6);
        ASSERT_GT(counter.FirstRename(), 2);

        for (int k = 1; k <= counter.Steps(); ++k) {
            SCOPED_TRACE("failing step " + std::to_string(k));
            ASSERT_TRUE(WriteFileAtomically(target, oldTarget));
            ASSERT_TRUE(WriteFileAtomically(scratch, oldScratch));
            const bool targetFails = k > counter.FirstRename();
            FailingSteps failing(k, shortWrites);
            {
                ScopedWriteSteps steps(failing);
                SaveInWindow(dir_.Path(), target, target, targetFails);
            }
            EXPECT_GE(failing.Steps(), k);
            // The scratch copy's failure is not the user's concern: the
            // portfolio in memory never depended on it.
            EXPECT_TRUE(ReadBytes(target) == (targetFails ? oldTarget : newTarget));
            EXPECT_TRUE(ReadBytes(scratch) == (targetFails ? newScratch : oldScratch));
            EXPECT_EQ(Temporaries(dir_.Path()), std::vector<std::string>{});
        }
    }
}

// How many kills the loop makes; FALBRIX_KILL_LOOP_KILLS asks for a longer
// run. The sanitizer build leaves the loop out: its children die by SIGKILL,
// so no report of theirs could surface, and a save there takes seconds.
int Kills() {
    const char* asked = std::getenv("FALBRIX_KILL_LOOP_KILLS");
    return asked ? std::max(1, std::atoi(asked)) : 200;
}

// Where the loop saves: FALBRIX_KILL_LOOP_DIR, else a memory file system when
// there is one. A kill tests the death of a process, not of the machine, so
// the disk's flush time, which dominates a save on disk, adds nothing.
std::filesystem::path KillLoopParent() {
    if (const char* asked = std::getenv("FALBRIX_KILL_LOOP_DIR")) return asked;
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// One form of file for the kill loop: how a save of it is made, and which
// of the loop's two portfolios a file holds after a kill.
struct KillLoopForm {
    std::string name;  // printed with the counts
    std::string dir, target;
    const PortfolioFileContent* portfolios[2];
    std::function<bool(const PortfolioFileContent&)> save;  // true when the target was written
    // 0 or 1 for the portfolio the file holds, -1 for neither.
    std::function<int(const std::string&)> whichTarget, whichScratch;
    // What else must hold of the folder after a kill; may be empty.
    std::function<void()> checkFolder;
};

// Kills children in the middle of their saves until enough kills landed
// inside a write and after a whole save, and checks the files after each.
void KillLoop(const KillLoopForm& form) {
    const PortfolioFileContent& first = *form.portfolios[0];
    const std::string scratch = form.dir + "/" + kScratchFileName;
    ASSERT_TRUE(form.save(first));
    // How long a child takes from its start to the end of its first save
    // (a fresh process is slower than this one: its memory is new to it).
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunInChild([&] { return form.save(first); }), 0);
    const long long firstSave = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
    // Kills land at a random moment up to `span` after the child's start.
    // Where they land depends on the machine's speed at that time, so the span
    // follows the counts: it grows while too few kills came after a whole
    // save, and shrinks while too few came inside a write.
    long long span = firstSave * 4 / 3;
    std::mt19937 random(13);

    // Each child saves the two portfolios in turn, the one not on disk
    // first, so a kill finds the file of the last whole save and a save of
    // the other one under way.
    int kills = 0, midWrite = 0, replaced = 0, onDisk = 0;
    const auto counts = [&] {
        return form.name + ": " + std::to_string(kills) + " kills, " + std::to_string(midWrite) +
               " inside a write, " + std::to_string(replaced) +
               " after a save that replaced the file; a child's first save took " +
               std::to_string(firstSave / 1000) + " ms, the last span " +
               std::to_string(span / 1000) + " ms";
    };
    const int wanted = Kills();
    const int eachKind = std::max(1, wanted / 10);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (kills < wanted || midWrite < eachKind || replaced < eachKind) {
        if (std::chrono::steady_clock::now() > bound) break;
        SCOPED_TRACE("kill " + std::to_string(kills) + ": " + counts());
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
            for (unsigned n = 1;; ++n) form.save(*form.portfolios[(onDisk + n) % 2]);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, span)(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++kills;

        const int now = form.whichTarget(form.target);
        ASSERT_NE(now, -1);
        if (now != onDisk) ++replaced;
        onDisk = now;
        ASSERT_NE(form.whichScratch(scratch), -1);
        // Each save removes what the saves before it left: at most the
        // temporaries of the two files the killed save was writing remain.
        const std::size_t left = Temporaries(form.dir).size();
        ASSERT_LE(left, 2u);
        if (left > 0) ++midWrite;
        if (form.checkFolder) {
            form.checkFolder();
            if (::testing::Test::HasFatalFailure()) return;
        }

        // Each kind should be at least a quarter of the kills.
        if (replaced * 4 < kills)
            span = std::min(span + span / 8, firstSave * 4);
        else if (midWrite * 4 < kills)
            span = std::max(span - span / 8, firstSave / 2);
    }
    ASSERT_TRUE(form.save(first));
    EXPECT_EQ(Temporaries(form.dir), std::vector<std::string>{});
    std::printf("%s\n", counts().c_str());
    // Only a machine too busy to let the kills land both ways within the
    // bound ends here; every kill that was made was checked above.
    if (midWrite < eachKind || replaced < eachKind)
        GTEST_SKIP() << "the kills did not land both ways often enough in time: " << counts();
}

// What a save writes to the target: today's snapshot, in the plain form.
Bytes PreparedImage(const PortfolioFileContent& content, const CurrencyTable& currencies) {
    PortfolioFileContent copy = content;
    PrepareSave(copy.portfolio, currencies);
    return EncodePortfolioFile(FileVersion{}, copy);
}

TEST_F(ShellTest, AKilledSaveLeavesTheOldFileOrTheNewOne) {
    const TempDir dir(KillLoopParent());
    const CurrencyTable currencies = CurrencyTable::Defaults();
    const PortfolioFileContent first = LargestContent();
    PortfolioFileContent second = first;
    second.portfolio.header.SetLiquidity(1234.5);
    // What each save writes to the target and to the scratch file.
    const Bytes targets[] = {PreparedImage(first, currencies), PreparedImage(second, currencies)};
    const Bytes scratches[] = {EncodePortfolioFile(FileVersion{}, first),
                               EncodePortfolioFile(FileVersion{}, second)};
    for (const Bytes& image : targets) {
        PortfolioFileContent read;
        ASSERT_TRUE(DecodePortfolioFile(image, 1, read).ok());
    }
    const std::string target = dir.File("gross.fbq");
    KillLoop({
        .name = "plain",
        .dir = dir.Path(),
        .target = target,
        .portfolios = {&first, &second},
        .save =
            [&](const PortfolioFileContent& c) {
                return SavePortfolio(c, currencies, FileVersion{}, target).targetWritten;
            },
        .whichTarget = [&](const std::string& path) { return WhichImage(path, targets); },
        .whichScratch = [&](const std::string& path) { return WhichImage(path, scratches); },
        .checkFolder = {},
    });
}

// The same for a protected portfolio, which every save seals with a fresh
// salt and nonce: the files are compared by what they open to.
TEST_F(ShellTest, AKilledSaveOfASealedPortfolioLeavesTheOldFileOrTheNewOne) {
    CheapKeys cheap;  // a save then costs the cipher, not Argon2id; the children inherit it
    const TempDir dir(KillLoopParent());
    const CurrencyTable currencies = CurrencyTable::Defaults();
    const std::string typed = "Geheim1";
    PortfolioFileContent first = LargestContent();
    first.portfolio.header.SetAccessPrompt(1);
    const std::optional<std::string> stored = StoredAccessCode(typed);
    ASSERT_TRUE(stored.has_value());
    first.portfolio.header.SetAccessCodeBytes(*stored);
    ASSERT_TRUE(IsProtected(first.portfolio.header));
    PortfolioFileContent second = first;
    second.portfolio.header.SetLiquidity(1234.5);
    const SessionKey code = Session(typed);
    // The plain forms of what each save seals into the target and the scratch file.
    const Bytes targets[] = {PreparedImage(first, currencies), PreparedImage(second, currencies)};
    const Bytes scratches[] = {EncodePortfolioFile(FileVersion{}, first),
                               EncodePortfolioFile(FileVersion{}, second)};
    // The first position's title: in the clear it is in every plain form.
    const std::string title = "Wertpapier 0";
    for (const Bytes* image : {&targets[0], &scratches[0]})
        ASSERT_NE(std::string_view(reinterpret_cast<const char*>(image->data()), image->size())
                      .find(title),
                  std::string_view::npos);

    // Which image the file opens to with the code; only a sealed file counts.
    const auto opensTo = [&](const std::string& path, const Bytes(&images)[2]) {
        FileBytes bytes;
        if (ReadWholeFile(path, kMaxSealedFileSize, bytes) != FileReadError::kNone ||
            !IsSealedImage(bytes))
            return -1;
        GivenCode given(typed);
        PortfolioFileContent opened;
        if (!OpenPortfolioImage(bytes, {1, nullptr, &given}, opened).ok()) return -1;
        const Bytes image = EncodePortfolioFile(FileVersion{}, opened);
        for (int i = 0; i < 2; ++i)
            if (image == images[i]) return i;
        return -1;
    };
    // No file of the folder, temporaries included, holds the title in the clear.
    const auto noTitleInTheClear = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            FileBytes bytes;
            ASSERT_EQ(ReadWholeFile(entry.path().string(), kMaxSealedFileSize, bytes),
                      FileReadError::kNone);
            ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                          .find(title),
                      std::string_view::npos)
                << entry.path().filename();
        }
    };
    const std::string target = dir.File("gross.fbq");
    KillLoop({
        .name = "sealed",
        .dir = dir.Path(),
        .target = target,
        .portfolios = {&first, &second},
        .save =
            [&](const PortfolioFileContent& c) {
                return SavePortfolio(c, currencies, FileVersion{}, target, &code).targetWritten;
            },
        .whichTarget = [&](const std::string& path) { return opensTo(path, targets); },
        .whichScratch = [&](const std::string& path) { return opensTo(path, scratches); },
        .checkFolder = noTitleInTheClear,
    });
}

}  // namespace
}  // namespace falbrix::testing
