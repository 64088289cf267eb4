/*
 * Encodes portfolios to the binary file format, reads them back and damages the images in many
 * ways. A good image has to return the same content and encode to the same bytes again. A bad one
 * has to give a status with a message and leave the target as it was, whether it is decoded from
 * memory or while the file is being read. Other tests write to disk and check that a failed write
 * spares the old file and that stale temporary files are removed. The damage tests rely on fixed
 * offsets into the image of Sample, so its item counts and those offsets have to change together.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "reference_images.h"
#include "support/temp_dir.h"

namespace falbrix {
namespace {

using Image = std::vector<std::uint8_t>;

// Fills fields of several kinds, so that a field lost or shifted in the file shows in the
// comparison.
Position MakePosition(std::int16_t kind, const char* title, double nominal) {
    Position p;
    p.SetKind(kind);
    p.SetTitle(title);
    p.SetTitle2("Inhaber");
    p.SetNominal(nominal);
    p.SetPurchaseDate("15.03.93");
    p.SetPurchasePrice(115.3);
    p.SetReserved1(4.25);  // carried, never read
    p.SetSpareDate("31.12.99");
    return p;
}

// Positions, sold positions and spare entries, with odd bytes behind some
// text terminators as an old file may hold them.
PortfolioFileContent Sample() {
    // The counts matter elsewhere: 4 positions, 1 sold position and 2 spare entries are built into
    // the offsets of DamagedFile and the expected file size.
    PortfolioFileContent c;
    for (const char* t : {"Siemens", "BASF", "Bayer"}) {
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(MakePosition(0, t, 40), true);
    }
    c.portfolio.positions.SetAddMode();
    c.portfolio.positions.Put(MakePosition(2, "6% Bund 93", 10000), true);
    Position sold = MakePosition(0, "Daimler", 10);
    // "Daimler" and its terminator take 8 bytes, so offset 12 lies behind the text. Such bytes
    // survive only if records are carried as raw bytes and not rebuilt from their texts.
    sold.Bytes()[Position::kTitleOffset + 12] = 0xAB;
    sold.Bytes()[Position::kBankOffset + 3] = 0x7F;
    c.transactions.SetAddMode();
    c.transactions.Put(sold, true);
    c.portfolio.header.SetLastName("Müller");
    c.portfolio.header.Bytes()[PortfolioHeader::kHeaderFileNameOffset + 60] = 0x11;
    c.portfolio.header.SetLiquidity(-1234.56);
    // Each entry has 65 bytes of its own: a one-letter name, its terminator and filler that has to
    // be carried along. With its type number it takes 67 bytes in the file.
    Image spareBytes(65, 0x5C);
    spareBytes[0] = 'Z';
    spareBytes[1] = 0;
    SpareEntry z, a;
    std::copy(spareBytes.begin(), spareBytes.end(), z.Bytes().begin());
    spareBytes[0] = 'A';
    // Restore takes the items in the order given, whereas sorting would put A before Z.
    std::copy(spareBytes.begin(), spareBytes.end(), a.Bytes().begin());
    // Stored order as a file gives it: unsorted, and kept so.
    c.spare.Restore({z, a}, 100, 10, 1, false);
    return c;
}

TEST(PortfolioFile, EmptyPortfolioIsByteExact) {
    const Image image = EncodePortfolioFile(FileVersion{}, PortfolioFileContent{});
    EXPECT_EQ(image.size(), kEmptyPortfolioFileSize);
    EXPECT_EQ(image, testing::FromHex(testing::kEmptyPortfolioHex));
}

TEST(PortfolioFile, RoundTripsByteForByte) {
    const PortfolioFileContent original = Sample();
    const Image image = EncodePortfolioFile(FileVersion{}, original);
    // The fixed part takes 545 bytes. Five positions of 294 and two spare entries of 67 bring the
    // image to 2149.
    EXPECT_EQ(image.size(), 545u + 294u * 5 + 67u * 2);
    PortfolioFileContent read;
    ASSERT_TRUE(DecodePortfolioFile(image, 1, read).ok());
    EXPECT_EQ(read, original);
    // Encoding again catches a loss that the comparison of the contents might not see.
    EXPECT_EQ(EncodePortfolioFile(FileVersion{}, read), image);
    EXPECT_EQ(read.spare.At(0).Name(), "Z");  // file order, not sorted again
    EXPECT_EQ(read.transactions.At(0).Bytes()[Position::kTitleOffset + 12], 0xAB);
}

// Reading must not sort, or a file would change its order by being opened and saved.
TEST(PortfolioFile, ListsKeepFileOrderEvenWhenUnsorted) {
    PortfolioFileContent c;
    c.portfolio.positions.Restore({MakePosition(2, "Z", 1), MakePosition(0, "A", 1)}, 100, 10, 0,
                                  false);
    PortfolioFileContent read;
    ASSERT_TRUE(DecodePortfolioFile(EncodePortfolioFile(FileVersion{}, c), 1, read).ok());
    EXPECT_EQ(read.portfolio.positions.At(0).Title(), "Z");
}

TEST(PortfolioFile, HundredAndOnePositionsWriteLimit110) {
    PortfolioFileContent c;
    // One more than the first limit of 100, so the list has to grow once, by its step of 10.
    for (int i = 0; i < 101; ++i) {
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(MakePosition(0, "S", i), true);
    }
    const Image image = EncodePortfolioFile(FileVersion{}, c);
    // Count, limit and step are 16-bit numbers at offsets 6, 8 and 10, low byte first.
    EXPECT_EQ(image[6] | image[7] << 8, 101);
    EXPECT_EQ(image[8] | image[9] << 8, 110);
    EXPECT_EQ(image[10] | image[11] << 8, 10);
}

// Damaged files, by mutation of a good image (after LevelDB's log tests).
class DamagedFile : public ::testing::Test {
  protected:
    // Runs before each test, so a test may change image_ without affecting the next.
    void SetUp() override { image_ = EncodePortfolioFile(FileVersion{}, Sample()); }

    // Writes the low byte first, as the format does; -1 becomes FF FF.
    static void SetInt16(Image& image, std::size_t at, std::int16_t v) {
        image[at] = static_cast<std::uint8_t>(v & 0xFF);
        image[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    // Skips 12 bytes up to the first position, 4 positions, 4 bytes that close the list and 505
    // bytes of header, which gives 1697.
    std::size_t TransactionsAt() const { return 12 + 294 * 4 + 4 + 505; }
    // Skips the list's 8-byte head, its one item and the 4 closing bytes, which gives 2003.
    std::size_t SpareAt() const { return TransactionsAt() + 8 + 294 * 1 + 4; }

    // Writes the bytes directly, because the regular writer takes contents and could not produce a
    // damaged file.
    static void WriteRaw(const std::string& path, const Image& image) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }

    Image image_;
};

TEST_F(DamagedFile, FailsCleanlyAndLeavesTheTargetAlone) {
    using Code = ReadStatus::Code;
    struct Case {
        const char* name;
        std::function<void(Image&)> damage;
        Code expected;
    };
    // Copied into locals so that the lambdas can capture plain numbers.
    const std::size_t t = TransactionsAt();
    const std::size_t s = SpareAt();
    // Each case breaks one rule of the good image, so that no other check refuses it first. The
    // count of 32767 therefore raises the limit too; otherwise the limit would fail as smaller
    // than the count. A changed version number has a code of its own, while the other cases count
    // as damage.
    const Case cases[] = {
        {"empty file", [](Image& i) { i.clear(); }, Code::kDamaged},
        {"one byte", [](Image& i) { i.resize(1); }, Code::kDamaged},
        {"version 2", [](Image& i) { SetInt16(i, 2, 2); }, Code::kWrongVersion},
        {"first object not FileVersion", [](Image& i) { SetInt16(i, 0, 101); }, Code::kDamaged},
        {"portfolio type wrong", [](Image& i) { SetInt16(i, 4, 103); }, Code::kDamaged},
        {"negative count", [](Image& i) { SetInt16(i, 6, -1); }, Code::kDamaged},
        {"limit below count", [](Image& i) { SetInt16(i, 8, 3); }, Code::kDamaged},
        {"count beyond the bytes left",
         [](Image& i) { SetInt16(i, 6, 32767), SetInt16(i, 8, 32767); }, Code::kDamaged},
        {"item type 0 (nil)", [](Image& i) { SetInt16(i, 12, 0); }, Code::kDamaged},
        {"item type 106 in the position list", [](Image& i) { SetInt16(i, 12 + 294, 106); },
         Code::kDamaged},
        {"unregistered item type", [](Image& i) { SetInt16(i, 12, 999); }, Code::kDamaged},
        {"transaction list type wrong", [t](Image& i) { SetInt16(i, t, 101); }, Code::kDamaged},
        {"position type in the spare list", [s](Image& i) { SetInt16(i, s + 8, 100); },
         Code::kDamaged},
        {"spare list type wrong", [s](Image& i) { SetInt16(i, s, 105); }, Code::kDamaged},
        {"cut inside a position", [](Image& i) { i.resize(12 + 294 * 2 + 100); }, Code::kDamaged},
        {"cut inside the header", [](Image& i) { i.resize(12 + 294 * 4 + 4 + 200); },
         Code::kDamaged},
        {"cut before the cursor of the spare list", [](Image& i) { i.resize(i.size() - 2); },
         Code::kDamaged},
        {"cut by one byte", [](Image& i) { i.pop_back(); }, Code::kDamaged},
        {"one byte too many", [](Image& i) { i.push_back(0); }, Code::kDamaged},
        {"a second spare list behind",
         [](Image& i) {
             // Type number 0x6B and two zero bytes behind a complete image: data after the last
             // list is refused even if it begins like a list.
             i.insert(i.end(), {0x6B, 0, 0, 0});
         },
         Code::kDamaged},
    };
    // In memory and from a file, which is decoded as it is read.
    testing::TempDir dir;
    const std::string path = dir.File("beschaedigt.fbq");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, since the next case needs the good image again.
        Image damaged = image_;
        c.damage(damaged);
        WriteRaw(path, damaged);
        PortfolioFileContent target = Sample();
        // Makes the target differ from the image's content, so that a partial overwrite shows.
        target.portfolio.header.SetTown("Unverändert");
        const PortfolioFileContent before = target;
        // Both reads run before the loop body starts, so the comparison after the loop covers the
        // two of them.
        for (const ReadStatus& status :
             {DecodePortfolioFile(damaged, 1, target), ReadPortfolioFile(path, 1, target)}) {
            EXPECT_EQ(status.code, c.expected) << status.message;
            EXPECT_FALSE(status.message.empty());
        }
        EXPECT_EQ(target, before);
    }
}

TEST_F(DamagedFile, EveryTruncationFails) {
    testing::TempDir dir;
    const std::string path = dir.File("kurz.fbq");
    // Ends before the full size, as the whole image is valid. Length 0 is included.
    for (std::size_t n = 0; n < image_.size(); ++n) {
        PortfolioFileContent target;
        Image cut(image_.begin(), image_.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(DecodePortfolioFile(cut, 1, target).ok()) << n;
        // From a file at a stride, and every cut of the last bytes.
        if (n % 17 != 0 && n + 8 < image_.size()) continue;
        WriteRaw(path, cut);
        ASSERT_FALSE(ReadPortfolioFile(path, 1, target).ok()) << n;
    }
}

TEST_F(DamagedFile, CursorOutsideTheListIsHeldAtItsEnds) {
    // The cursor lies one byte behind the last position. The list has 4 items, so 500 is brought
    // back to index 3 and the file still reads.
    SetInt16(image_, 12 + 294 * 4 + 1, 500);
    PortfolioFileContent read;
    ASSERT_TRUE(DecodePortfolioFile(image_, 1, read).ok());
    EXPECT_EQ(read.portfolio.positions.Current(), 3);
}

TEST(PortfolioFileOnDisk, WriteReadAndRefuseMissing) {
    testing::TempDir dir;
    const std::string path = dir.File("depot.fbq");
    const PortfolioFileContent original = Sample();
    ASSERT_TRUE(WritePortfolioFile(path, FileVersion{}, original));
    PortfolioFileContent read;
    ASSERT_TRUE(ReadPortfolioFile(path, 1, read).ok());
    EXPECT_EQ(read, original);
    EXPECT_EQ(ReadPortfolioFile(dir.File("missing.fbq"), 1, read).code,
              ReadStatus::Code::kCannotOpen);
    // A directory can exist and still not be read as a file; it reports the same code as a missing
    // one.
    EXPECT_EQ(ReadPortfolioFile(dir.Path(), 1, read).code, ReadStatus::Code::kCannotOpen);
}

TEST(PortfolioFileOnDisk, FailedWriteLeavesTheOldFile) {
    testing::TempDir dir;
    const std::string path = dir.File("depot.fbq");
    ASSERT_TRUE(WritePortfolioFile(path, FileVersion{}, PortfolioFileContent{}));
    const auto before = std::filesystem::file_size(path);
    // A read-only directory refuses the temporary file (root ignores modes,
    // so use a directory that is gone instead).
    EXPECT_FALSE(WritePortfolioFile(dir.File("nowhere/depot.fbq"), FileVersion{}, Sample()));
    // A directory in the target's place cannot be replaced.
    std::filesystem::create_directory(dir.File("blocked.fbq"));
    EXPECT_FALSE(WritePortfolioFile(dir.File("blocked.fbq"), FileVersion{}, Sample()));
    EXPECT_EQ(std::filesystem::file_size(path), before);
    // No temporary files are left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // The two are depot.fbq and the directory blocked.fbq; a leftover temporary file would make it
    // three.
    EXPECT_EQ(entries, 2);
}

TEST(PortfolioFileOnDisk, AWriteRemovesTheTemporariesEarlierWritesLeft) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        bool removed;
    };
    // A leftover is recognised by a dot, the target's name, another dot and exactly six letters or
    // digits. The name held00 fits that pattern too, so the lock alone protects it.
    const Case cases[] = {
        {".depot.fbq.a1B2c3", true},    // a killed write of depot.fbq left it
        {".depot.fbq.held00", false},   // a running write holds it
        {".other.fbq.a1B2c3", false},   // another file's
        {".depot.fbq.a1B2c", false},    // not a name of ours: five characters
        {".depot.fbq.a1B2c3d", false},  // seven
        {".depot.fbq.a1-2c3", false},   // not from the temporary name's alphabet
        {"depot.fbq.a1B2c3", false},    // not hidden
        {"..depot.fbq.a1B2c3", false},
    };
    for (const Case& c : cases) std::ofstream(dir.File(c.name)) << "halb";
    // A flock lock belongs to the open file and not to the process, so the writer meets it
    // although it runs in the same process. The descriptor stays open until the checks are done,
    // because closing it releases the lock.
    const int held = ::open(dir.File(".depot.fbq.held00").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(WritePortfolioFile(dir.File("depot.fbq"), FileVersion{}, Sample()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed);
    }
    ::close(held);
}

// Lists of a few read buffers each, so that records, list heads and the
// header lie across the buffer's refills.
PortfolioFileContent SeveralBuffers() {
    // Starts from Sample to keep its header, then replaces all three lists.
    PortfolioFileContent c = Sample();
    PositionList::ItemVector positions, sold;
    for (int i = 0; i < 2000; ++i) {
        Position p = MakePosition(static_cast<std::int16_t>(i % 4),
                                  ("Wertpapier " + std::to_string(i)).c_str(), i + 1);
        // Two thirds stay positions and the rest are sold: 1333 and 667.
        p.SetCurrentPrice(i * 0.25);
        (i % 3 ? positions : sold).push_back(p);
    }
    // The limits 2000, 1000 and 700 are not below the counts, as the reader refuses a list whose
    // limit is. The cursors differ between the lists, so a mix-up would show.
    c.portfolio.positions.Restore(positions, 2000, 10, 17, false);
    c.transactions.Restore(sold, 1000, 10, 3, true);
    SpareList::ItemVector spare(700);
    for (std::size_t i = 0; i < spare.size(); ++i) spare[i].Bytes()[0] = 'A' + i % 26;
    c.spare.Restore(spare, 700, 10, 0, false);
    return c;
}

TEST(PortfolioFileOnDisk, AFileOfSeveralReadBuffersReadsAsWritten) {
    testing::TempDir dir;
    const std::string path = dir.File("gross.fbq");
    const PortfolioFileContent original = SeveralBuffers();
    ASSERT_TRUE(WritePortfolioFile(path, FileVersion{}, original));
    // Guards the purpose of the test: if the buffer grew beyond half the file, the refills would
    // no longer be covered. The file has 545 + 2000 * 294 + 700 * 67 = 635445 bytes.
    ASSERT_GT(std::filesystem::file_size(path), 2 * FileStream::kBufferBytes);
    PortfolioFileContent read;
    ASSERT_TRUE(ReadPortfolioFile(path, 1, read).ok());
    EXPECT_EQ(read, original);
    EXPECT_EQ(EncodePortfolioFile(FileVersion{}, read),
              EncodePortfolioFile(FileVersion{}, original));
}

// A file cut or grown anywhere, at the buffer's edges too, is refused and
// the portfolio held stays as it was; also when that happens between the
// file's size being taken and its end being read.
TEST(PortfolioFileOnDisk, ShortOrLongFilesAreRefusedAndLeaveWhatWasHeld) {
    testing::TempDir dir;
    const std::string path = dir.File("depot.fbq");
    const Image image = EncodePortfolioFile(FileVersion{}, SeveralBuffers());
    constexpr std::size_t kBuffer = FileStream::kBufferBytes;
    // The sizes lie just before, at and just after a refill, where an end of file is easily
    // mistaken for the end of a buffer, and around the true end.
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {{"cut one byte before the first refill", kBuffer - 1},
                 {"cut at the first refill", kBuffer},
                 {"cut one byte after it", kBuffer + 1},
                 {"cut inside the second buffer", 2 * kBuffer + 7},
                 {"cut by one byte", image.size() - 1},
                 {"one byte too many", image.size() + 1},
                 {"a buffer too many", image.size() + kBuffer}};
    const PortfolioFileContent held = Sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image changed = image;
        // Cuts the image or extends it with filler, depending on the size.
        changed.resize(c.size, 0x64);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(changed.data()),
                   static_cast<std::streamsize>(changed.size()));
        PortfolioFileContent target = held;
        const ReadStatus status = ReadPortfolioFile(path, 1, target);
        EXPECT_EQ(status.code, ReadStatus::Code::kDamaged) << status.message;
        EXPECT_EQ(target, held);
    }

    // Changed by another program while being read: the size taken at the
    // start no longer holds.
    const std::function<void()> changes[] = {
        [&] { std::filesystem::resize_file(path, image.size() - 300); },
        [&] { std::ofstream(path, std::ios::binary | std::ios::app).put('x'); }};
    for (const auto& change : changes) {
        // Written anew for each change, since the previous one altered the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        FileStream file;
        // Opening has to come before the change, because the size is taken here. The file spans
        // more than two buffers, so its end is still unread when the change happens.
        ASSERT_EQ(file.Open(path, kMaxPortfolioFileSize), FileReadError::kNone);
        change();
        PortfolioFileContent target = held;
        const ReadStatus status = DecodePortfolioFile(file, 1, target);
        EXPECT_EQ(status.code, ReadStatus::Code::kDamaged) << status.message;
        EXPECT_EQ(target, held);
    }
}

TEST(PortfolioFileOnDisk, RefusesAFileLargerThanTheFormatAllows) {
    testing::TempDir dir;
    const std::string path = dir.File("huge.fbq");
    std::ofstream(path).put('i');
    // Extends the one-byte file without writing data; one byte above the limit is the smallest
    // size to be refused.
    std::filesystem::resize_file(path, kMaxPortfolioFileSize + 1);  // sparse: no disk needed
    PortfolioFileContent read;
    const ReadStatus status = ReadPortfolioFile(path, 1, read);
    EXPECT_EQ(status.code, ReadStatus::Code::kDamaged);
    // The code is shared with other damage, so the message shows that the size was the reason.
    EXPECT_NE(status.message.find("larger"), std::string::npos);
}

}  // namespace
}  // namespace falbrix
