/*
 * Starts the program in temporary directories and checks both the data it returns and the files it
 * leaves behind. StartupData reads the settings and the currency table, creates them when they are
 * absent and repairs them when they are damaged, so a test prepares the directory first, calls it
 * once and then compares. ReadBytes and WriteBytes go past the settings and currency encoders,
 * which lets the tests pin the file format itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/file_io.h"
#include "data/startup.h"
#include "reference_images.h"
#include "support/temp_dir.h"

namespace falbrix {
namespace {

// Uses EXPECT because a failing ASSERT returns without a value and so needs a void function.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    FileBytes bytes;
    EXPECT_EQ(ReadWholeFile(path, 1 << 20, bytes), FileReadError::kNone) << path;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A failing ASSERT leaves just this helper; the calling test runs on.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
}

TEST(ConfigFiles, FirstStartInAnEmptyDirectoryCreatesBothFiles) {
    testing::TempDir dir;
    const ProgramData data = StartupData(dir.Path());
    EXPECT_EQ(ReadBytes(dir.File("Waehrung.W10")),
              testing::FromHex(testing::kDefaultCurrencyFileHex));
    EXPECT_EQ(ReadBytes(dir.File("Falkonf.cfg")), (std::vector<std::uint8_t>{0x68, 0, 0, 0, 1, 0}));
    EXPECT_EQ(data.currencies.Name(10), "Öst. Schilling");
    EXPECT_EQ(data.currencies.Code(1), "US$");
    EXPECT_EQ(data.currencies.Rate(4), RoundToReal48(0.01267));
    EXPECT_EQ(data.currencies.Name(19), "No Name");
    EXPECT_EQ(data.settings.FontSize, 0);
    EXPECT_EQ(data.settings.DataVersion, 1);
    EXPECT_EQ(data.content, PortfolioFileContent{});
}

TEST(ConfigFiles, ExistingFilesAreReadAndLeftAlone) {
    testing::TempDir dir;
    CurrencyTable table = CurrencyTable::Defaults();
    table.SetRate(1, 1.5);
    table.SetName(13, "Euro");
    ASSERT_TRUE(SaveCurrencyTable(dir.File("Waehrung.W10"), table));
    ASSERT_TRUE(SaveSettings(dir.File("Falkonf.cfg"), ProgramSettings{2, 1}));
    // Taken before the start, so that a rewrite shows even if it writes the same bytes.
    const auto modified = std::filesystem::last_write_time(dir.File("Falkonf.cfg"));
    const ProgramData data = StartupData(dir.Path());
    EXPECT_EQ(data.currencies, table);
    EXPECT_EQ(data.settings.FontSize, 2);
    EXPECT_EQ(std::filesystem::last_write_time(dir.File("Falkonf.cfg")), modified);
}

TEST(ConfigFiles, DamagedFilesAreRepaired) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> settings;
        std::vector<std::uint8_t> expectedSettings;
        std::int16_t fontSize;
    };
    // The file is three 16-bit numbers, low byte first: type 0x68, font size, data version. A
    // wrong type discards the font size 2 behind it, while a right type with the version cut off
    // keeps the 2 and gets version 1 filled in.
    const Case cases[] = {
        {"wrong type number", {0x66, 0, 2, 0, 1, 0}, {0x68, 0, 0, 0, 1, 0}, 0},
        {"ends after the font size", {0x68, 0, 2, 0}, {0x68, 0, 2, 0, 1, 0}, 2},
        {"ends inside the type", {0x68}, {0x68, 0, 0, 0, 1, 0}, 0},
        {"empty", {}, {0x68, 0, 0, 0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        WriteBytes(dir.File("Falkonf.cfg"), c.settings);
        const ProgramData data = StartupData(dir.Path());
        EXPECT_EQ(data.settings.FontSize, c.fontSize);
        EXPECT_EQ(ReadBytes(dir.File("Falkonf.cfg")), c.expectedSettings);
    }
}

TEST(ConfigFiles, ACurrencyFileThatEndsEarlyKeepsWhatWasRead) {
    testing::TempDir dir;
    CurrencyTable table = CurrencyTable::Defaults();
    table.SetName(0, "Euro");
    table.SetCode(0, "EUR");
    std::vector<std::uint8_t> bytes = EncodeCurrencyFile(table);
    // A whole file is 2 bytes and 20 rows of 27, 542 in all. Here 59 bytes remain, ending 3 bytes
    // into row 2.
    bytes.resize(2 + 27 * 2 + 3);  // two rows and a bit of the third
    WriteBytes(dir.File("Waehrung.W10"), bytes);
    const ProgramData data = StartupData(dir.Path());
    EXPECT_EQ(data.currencies.Name(0), "Euro");
    EXPECT_EQ(data.currencies.Name(1), "US-Dollar");
    EXPECT_EQ(data.currencies.Name(5), "Brit. Pfund");  // the unread part keeps the defaults
    // The full size shows that the start wrote the completed table back.
    EXPECT_EQ(ReadBytes(dir.File("Waehrung.W10")).size(), 542u);
}

TEST(ConfigFiles, AnchoredToTheDirectoryOfTheStart) {
    testing::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it has to be restored before the test
    // ends.
    std::filesystem::current_path(dir.Path());
    const ProgramData data = StartupData();
    std::filesystem::create_directory(dir.File("elsewhere"));
    std::filesystem::current_path(dir.File("elsewhere"));
    // EXPECT lets a failure still reach the line that restores the directory.
    EXPECT_TRUE(SaveSettings(data.config.SettingsFile(), ProgramSettings{1, 1}));
    std::filesystem::current_path(previous);
    EXPECT_EQ(ReadBytes(dir.File("Falkonf.cfg")), (std::vector<std::uint8_t>{0x68, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere/Falkonf.cfg")));
}

// Rows run from 0 to 19, so 19 is the last real one and -1 and 20 lie just outside.
TEST(ConfigFiles, RowsOutOfRangeReadAsTheHomeCurrency) {
    const CurrencyTable table = CurrencyTable::Defaults();
    EXPECT_EQ(table.Rate(-1), 1.0);
    EXPECT_EQ(table.Code(20), "DM");
    EXPECT_EQ(table.Code(19), "NN");
}

}  // namespace
}  // namespace falbrix
