// The sealed form of a protected portfolio: the keyed seal and open, the
// refusal of every damage, and the saves and opens that use them. A cheap
// derivation stands in for Argon2id except in the one test that needs it.
#include "arithmetic/sealed_file.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"
#include "support/cheap_derivation.h"
#include "support/child_process.h"
#include "support/largest_portfolio.h"
#include "support/temp_dir.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::CheapKeys;
using testing::GivenCode;
using testing::Held;
using testing::Session;

// Titles that must never be found in the bytes of a sealed save.
constexpr const char* kTitles[] = {"Siemens", "Mustermann"};
// "Bär€1" in cp1252, as the window's field gives it.
const std::string kUmlautCode =
    "B\xE4r\x80"
    "1";

PortfolioFileContent Protected(std::string storedCode = "ace") {
    PortfolioFileContent c;
    c.portfolio.header.SetLastName("Mustermann");
    c.portfolio.header.SetLiquidity(2500);
    c.portfolio.header.SetAccessPrompt(1);
    c.portfolio.header.SetAccessCodeBytes(storedCode);
    c.portfolio.positions.SetAddMode();
    testing::Add(c.portfolio.positions,
                 Held({.title = "Siemens", .nominal = 100, .price = 650, .currency = 1}));
    return c;
}

template <class Bytes>
bool HoldsATitle(const Bytes& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    return std::any_of(std::begin(kTitles), std::end(kTitles),
                       [&](const char* t) { return text.find(t) != std::string::npos; });
}

std::vector<std::uint8_t> Plain(const PortfolioFileContent& c = Protected()) {
    return EncodePortfolioFile(FileVersion{}, c);
}

SealParameters Fixed() {
    SealParameters p;
    p.costs = DefaultSealCosts();
    for (std::size_t i = 0; i < p.salt.size(); ++i) p.salt[i] = static_cast<std::uint8_t>(i + 1);
    return p;
}

// A key derived the cheap way.
void KeyFor(std::string_view code, const SealParameters& p, SealKey& key) {
    CheapKeys cheap;
    ASSERT_TRUE(DeriveSealKey(code, p, key));
}

FileBytes Sealed(std::span<const std::uint8_t> plain, const SealKey& key,
                 const SealParameters& p = Fixed()) {
    FileBytes sealed;
    EXPECT_TRUE(SealImage(plain, key, p, sealed));
    return sealed;
}

// A file changed as a forger would, its header checksum made to match.
void Restamp(FileBytes& sealed) {
    const auto sum = SealedHeaderChecksum(std::span<const std::uint8_t>(sealed).first<92>());
    std::copy(sum.begin(), sum.end(), sealed.begin() + 92);
}

std::uint64_t Le64(const FileBytes& b, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

TEST(Sealed, TheHeaderHoldsWhatTheOpenNeedsAndTheBodyNothingReadable) {
    SealKey key;
    KeyFor(kUmlautCode, Fixed(), key);
    const std::vector<std::uint8_t> plain = Plain();
    ASSERT_TRUE(HoldsATitle(plain));
    const FileBytes sealed = Sealed(plain, key);

    ASSERT_EQ(sealed.size(), kSealedHeaderSize + plain.size() + kSealTagBytes);
    EXPECT_TRUE(std::equal(kSealedMagic.begin(), kSealedMagic.end(), sealed.begin()));
    EXPECT_EQ(sealed[16] | sealed[17] << 8, 2);  // format version
    EXPECT_EQ(sealed[18] | sealed[19] << 8, 2);  // Argon2id 1.3
    EXPECT_EQ(Le64(sealed, 20), DefaultSealCosts().opsLimit);
    EXPECT_EQ(Le64(sealed, 28), DefaultSealCosts().memLimit);
    const SealParameters fixed = Fixed();
    EXPECT_TRUE(std::equal(fixed.salt.begin(), fixed.salt.end(), sealed.begin() + 36));
    EXPECT_TRUE(std::equal(key.check(), key.check() + kSealCheckBytes, sealed.begin() + 76));
    std::array<std::uint8_t, 32> sum{};
    crypto_generichash(sum.data(), sum.size(), sealed.data(), 92, nullptr, 0);
    EXPECT_TRUE(std::equal(sum.begin(), sum.end(), sealed.begin() + 92));
    EXPECT_FALSE(HoldsATitle(sealed));
    const auto read = ReadSealParameters(sealed);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->salt, Fixed().salt);

    // A fresh nonce each time: the same image seals differently.
    const FileBytes again = Sealed(plain, key);
    EXPECT_FALSE(std::equal(sealed.begin() + 52, sealed.begin() + 76, again.begin() + 52));
    EXPECT_NE(sealed, again);
}

TEST(Sealed, OpensWithItsKeyOnlyAndTellsAWrongCodeFromDamage) {
    const SealParameters p = Fixed();
    SealKey right, other, otherSalt;
    KeyFor(kUmlautCode, p, right);
    KeyFor(
        "b\xE4r\x80"
        "1",
        p, other);
    SealParameters salted = p;
    salted.salt[0] ^= 1;
    KeyFor(kUmlautCode, salted, otherSalt);
    const std::vector<std::uint8_t> plain = Plain();
    const FileBytes sealed = Sealed(plain, right);

    FileBytes opened;
    ASSERT_EQ(UnsealImage(sealed, right, opened), UnsealOutcome::kOpened);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), opened.begin(), opened.end()));
    for (const SealKey* wrong : {&other, &otherSalt}) {
        FileBytes untouched{1, 2, 3};
        EXPECT_EQ(UnsealImage(sealed, *wrong, untouched), UnsealOutcome::kWrongKey);
        EXPECT_EQ(untouched, (FileBytes{1, 2, 3}));
    }
    const SealKey empty;
    EXPECT_EQ(UnsealImage(sealed, empty, opened), UnsealOutcome::kDamaged);
}

// The open of a sealed file with one byte changed, by region, keyed and
// with the right code. The tag covers the header too, so all is damage but
// for the key check and the salt of a version-1 file, which read as a wrong
// key; version 2's header checksum makes them damage as well, found before
// any derivation.
TEST(Sealed, EverySingleByteChangeIsRefused) {
    using K = UnsealOutcome;
    using O = OpenOutcome;
    SealKey key;
    KeyFor(kUmlautCode, Fixed(), key);
    SealParameters first = Fixed();
    first.formatVersion = kSealedFormatVersion1;
    SealKey keyOfFirst;
    KeyFor(kUmlautCode, first, keyOfFirst);
    for (const std::uint16_t version : {kSealedFormatVersion, kSealedFormatVersion1}) {
        SCOPED_TRACE("format version " + std::to_string(version));
        const bool v2 = version == kSealedFormatVersion;
        const FileBytes sealed = v2 ? Sealed(Plain(), key) : Sealed(Plain(), keyOfFirst, first);
        const std::size_t header = v2 ? kSealedHeaderSize : kSealedHeaderSize1;
        ASSERT_EQ(sealed[16], version);
        const std::size_t tag = sealed.size() - kSealTagBytes;
        struct Row {
            const char* region;
            std::size_t at;
            K keyed;
            O opened;  // with the right code
            bool derived;
        };
        std::vector<Row> table = {
            {"magic, first byte", 0, K::kDamaged, O::kUnreadable, false},
            {"magic, last byte", 15, K::kDamaged, O::kUnreadable, false},
            {"format version", 16, K::kDamaged, O::kUnreadable, false},
            {"algorithm", 18, K::kDamaged, O::kUnreadable, false},
            {"opslimit", 20, K::kDamaged, O::kUnreadable, false},
            // Still within the bounds: another key.
            {"memlimit, low byte", 28, K::kDamaged, v2 ? O::kUnreadable : O::kWrongCode, !v2},
            {"memlimit, high byte", 35, K::kDamaged, O::kUnreadable, false},
            {"salt, first byte", 36, K::kDamaged, v2 ? O::kUnreadable : O::kWrongCode, !v2},
            {"salt, last byte", 51, K::kDamaged, v2 ? O::kUnreadable : O::kWrongCode, !v2},
            {"nonce, first byte", 52, K::kDamaged, O::kUnreadable, !v2},
            {"nonce, last byte", 75, K::kDamaged, O::kUnreadable, !v2},
            {"key check, first byte", 76, v2 ? K::kDamaged : K::kWrongKey,
             v2 ? O::kUnreadable : O::kWrongCode, !v2},
            {"key check, last byte", 91, v2 ? K::kDamaged : K::kWrongKey,
             v2 ? O::kUnreadable : O::kWrongCode, !v2},
            {"body, first byte", header, K::kDamaged, O::kUnreadable, true},
            {"body, a title's place", header + 300, K::kDamaged, O::kUnreadable, true},
            {"body, last byte", tag - 1, K::kDamaged, O::kUnreadable, true},
            {"tag, first byte", tag, K::kDamaged, O::kUnreadable, true},
            {"tag, last byte", sealed.size() - 1, K::kDamaged, O::kUnreadable, true},
        };
        if (v2) {
            table.push_back({"checksum, first byte", 92, K::kDamaged, O::kUnreadable, false});
            table.push_back({"checksum, last byte", 123, K::kDamaged, O::kUnreadable, false});
        }
        CheapKeys cheap;
        for (const Row& row : table)
            for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
                SCOPED_TRACE(std::string(row.region) + ", xor " + std::to_string(flip));
                FileBytes changed = sealed;
                changed[row.at] ^= flip;
                FileBytes plain;
                EXPECT_EQ(UnsealImage(changed, v2 ? key : keyOfFirst, plain), row.keyed);
                EXPECT_TRUE(plain.empty());
                cheap.derivation.calls = 0;
                GivenCode code(kUmlautCode);
                PortfolioFileContent loaded;
                const OpenResult r = OpenPortfolioImage(changed, {1, nullptr, &code}, loaded);
                EXPECT_EQ(r.outcome, row.opened);
                EXPECT_EQ(cheap.derivation.calls > 0, row.derived);
            }

        // And at every position, through the whole open with its code: never
        // opened, the portfolio handed in untouched.
        for (std::size_t at = 0; at < sealed.size(); ++at) {
            FileBytes changed = sealed;
            changed[at] ^= 0x01;
            GivenCode code(kUmlautCode);
            PortfolioFileContent loaded;
            loaded.portfolio.header.SetTown("vorher");
            const OpenResult r = OpenPortfolioImage(changed, {1, nullptr, &code}, loaded);
            ASSERT_FALSE(r.ok()) << "byte " << at;
            ASSERT_EQ(loaded.portfolio.header.Town(), "vorher") << "byte " << at;
        }
    }
}

TEST(Sealed, ACutOrALongerFileIsRefused) {
    SealKey key;
    KeyFor(kUmlautCode, Fixed(), key);
    const FileBytes sealed = Sealed(Plain(), key);
    CheapKeys cheap;
    for (std::size_t length = 0; length < sealed.size(); ++length) {
        const std::span<const std::uint8_t> cut(sealed.data(), length);
        FileBytes plain;
        ASSERT_EQ(UnsealImage(cut, key, plain), UnsealOutcome::kDamaged) << "length " << length;
        GivenCode code(kUmlautCode);
        PortfolioFileContent loaded;
        ASSERT_FALSE(OpenPortfolioImage(cut, {1, nullptr, &code}, loaded).ok())
            << "length " << length;
    }
    FileBytes longer = sealed;
    longer.push_back(0);
    FileBytes plain;
    EXPECT_EQ(UnsealImage(longer, key, plain), UnsealOutcome::kDamaged);
}

// Costs are read from the file: too low would make a stolen file cheap to
// guess at, above what the writer gives would take the machine's memory and
// minutes before the code is even checked.
TEST(Sealed, TheCostsOfAFileAreBoundedBothWays) {
    SealKey key;
    KeyFor("abc", Fixed(), key);
    const SealCosts low = MinSealCosts(), high = MaxSealCosts();
    EXPECT_EQ(low.opsLimit, 3u);            // MODERATE
    EXPECT_EQ(low.memLimit, 256ull << 20);  // MODERATE
    EXPECT_EQ(high.opsLimit, 4u);           // SENSITIVE
    EXPECT_EQ(high.memLimit, 1ull << 30);   // SENSITIVE
    const struct {
        std::uint64_t ops, mem;
        bool read;
    } cases[] = {
        {low.opsLimit, low.memLimit, true},
        {high.opsLimit, high.memLimit, true},
        {low.opsLimit - 1, low.memLimit, false},
        {low.opsLimit, low.memLimit - 1, false},
        {high.opsLimit + 1, low.memLimit, false},
        {low.opsLimit, high.memLimit + 1, false},
        {4 * high.opsLimit, 4 * high.memLimit, false},
        {16, 4ull << 30, false},
        {0, 0, false},
        {~0ull, ~0ull, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ops) + " / " + std::to_string(c.mem));
        // Written as a file would hold them, past the writer's own check.
        FileBytes sealed = Sealed(Plain(), key);
        for (int i = 0; i < 8; ++i) {
            sealed[20 + i] = static_cast<std::uint8_t>(c.ops >> (8 * i));
            sealed[28 + i] = static_cast<std::uint8_t>(c.mem >> (8 * i));
        }
        Restamp(sealed);
        EXPECT_EQ(ReadSealParameters(sealed).has_value(), c.read);
        CheapKeys cheap;
        GivenCode code("abc");
        PortfolioFileContent loaded;
        // Other costs within the bounds are used, and give another key here;
        // costs outside them are refused before any derivation.
        const bool asSealed = c.ops == low.opsLimit && c.mem == low.memLimit;
        const OpenResult r = OpenPortfolioImage(sealed, {1, nullptr, &code}, loaded);
        EXPECT_EQ(r.outcome, asSealed ? OpenOutcome::kOpened
                             : c.read ? OpenOutcome::kWrongCode
                                      : OpenOutcome::kUnreadable);
        EXPECT_EQ(cheap.derivation.calls, c.read ? 1 : 0);
        if (c.read) {
            EXPECT_EQ(cheap.derivation.lastMem, c.mem);
        }
    }
}

// The largest image the format describes seals and opens; one byte more
// is refused on both sides.
TEST(Sealed, TheSizeBoundsTakeTheLargestPortfolio) {
    SealKey key;
    KeyFor("abc", Fixed(), key);
    std::vector<std::uint8_t> largest(kMaxPortfolioFileSize, 0x5A);
    FileBytes sealed = Sealed(largest, key);
    EXPECT_EQ(sealed.size(), kMaxSealedFileSize2);
    FileBytes plain;
    EXPECT_EQ(UnsealImage(sealed, key, plain), UnsealOutcome::kOpened);
    EXPECT_EQ(plain.size(), largest.size());

    largest.push_back(0);
    FileBytes none;
    EXPECT_FALSE(SealImage(largest, key, Fixed(), none));
    sealed.push_back(0);
    EXPECT_EQ(UnsealImage(sealed, key, plain), UnsealOutcome::kDamaged);

    // The largest portfolio itself, saved and opened through the files.
    CheapKeys cheap;
    const testing::TempDir dir;
    PortfolioFileContent content = testing::LargestContent();
    content.portfolio.header.SetAccessPrompt(1);
    content.portfolio.header.SetAccessCodeBytes("ace");
    const SessionKey code = Session("abc");
    ASSERT_TRUE(WriteStoredPortfolio(dir.File("gross.fbq"), FileVersion{}, content, &code));
    GivenCode given("abc");
    PortfolioFileContent loaded;
    ASSERT_TRUE(OpenPortfolio(dir.File("gross.fbq"), {1, nullptr, &given}, loaded).ok());
    EXPECT_TRUE(loaded == content);
}

// A header alone with costs no save writes (a quarter of a minute and four
// GiB per guess), and the same header at the costs a save writes: neither
// is a sealed file, and neither costs a derivation.
TEST(SealedOpen, BoundsAreCheckedBeforeAnyDerivation) {
    FileBytes hostile(92, 0);
    std::copy(kSealedMagic.begin(), kSealedMagic.end(), hostile.begin());
    hostile[16] = 1;  // format version 1
    hostile[18] = 2;  // Argon2id 1.3
    const auto costs = [&hostile](std::uint64_t ops, std::uint64_t mem) {
        for (int i = 0; i < 8; ++i) {
            hostile[20 + i] = static_cast<std::uint8_t>(ops >> (8 * i));
            hostile[28 + i] = static_cast<std::uint8_t>(mem >> (8 * i));
        }
    };
    CheapKeys cheap;
    const auto refused = [&cheap](const FileBytes& image) {
        GivenCode code("abc");
        PortfolioFileContent loaded;
        const OpenResult r = OpenPortfolioImage(image, {1, nullptr, &code}, loaded);
        EXPECT_EQ(r.outcome, OpenOutcome::kUnreadable);
        EXPECT_EQ(r.status.code, ReadStatus::Code::kDamaged);
        EXPECT_EQ(code.asked, 0);
        EXPECT_EQ(cheap.derivation.calls, 0);
    };
    for (const SealCosts c : {SealCosts{16, 4ull << 30}, DefaultSealCosts()}) {
        SCOPED_TRACE(std::to_string(c.opsLimit) + " / " + std::to_string(c.memLimit));
        costs(c.opsLimit, c.memLimit);
        refused(hostile);
        // The header of the current version alone, its checksum right.
        FileBytes second = hostile;
        second[16] = 2;
        second.resize(kSealedHeaderSize);
        Restamp(second);
        refused(second);
    }
}

// The key is derived when the code is had, not at every save: two saves
// derive nothing, keep the salt and draw a fresh nonce each.
TEST(SealedSave, SavesSealWithTheSessionKeyAndAFreshNonce) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    const auto code = Session("abc");
    cheap.derivation.calls = 0;
    const std::string target = dir.File("depot.fbq");
    ASSERT_TRUE(SavePortfolio(Protected(), table, FileVersion{}, target, &code).targetWritten);
    FileBytes first, second;
    ReadWholeFile(target, kMaxSealedFileSize, first);
    ASSERT_TRUE(SavePortfolio(Protected(), table, FileVersion{}, target, &code).targetWritten);
    ReadWholeFile(target, kMaxSealedFileSize, second);
    EXPECT_EQ(cheap.derivation.calls, 0);
    EXPECT_TRUE(std::equal(first.begin() + 36, first.begin() + 52, second.begin() + 36));
    EXPECT_FALSE(std::equal(first.begin() + 52, first.begin() + 76, second.begin() + 52));
    GivenCode given("abc");
    PortfolioFileContent loaded;
    EXPECT_TRUE(OpenPortfolio(target, {1, nullptr, &given}, loaded).ok());
}

// The portfolio's own price archive rides behind the portfolio image in a
// version-3 body; the archive bytes stay sealed, a portfolio without one is
// written as before, and a forged trailer is refused as damage.
TEST(SealedSave, AnOwnArchiveTravelsInsideTheSealedFile) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    const auto code = Session("abc");
    const std::string marker = "WKN-515100-im-Archiv";
    std::vector<std::uint8_t> archive(4000, 0x11);
    std::copy(marker.begin(), marker.end(), archive.begin() + 100);
    const std::string target = dir.File("depot.fbq");
    ASSERT_TRUE(
        SavePortfolio(Protected(), table, FileVersion{}, target, &code, archive).targetWritten);
    for (const char* name : {"depot.fbq", kScratchFileName}) {
        SCOPED_TRACE(name);
        FileBytes bytes;
        ASSERT_EQ(ReadWholeFile(dir.File(name), kMaxSealedFileSize, bytes), FileReadError::kNone);
        EXPECT_EQ(bytes[16], kSealedFormatVersion3);
        EXPECT_FALSE(HoldsATitle(bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find(marker), std::string::npos);
        GivenCode given("abc");
        PortfolioFileContent loaded;
        std::vector<std::uint8_t> opened = {1, 2, 3};
        OpenRequest request{1, nullptr, &given};
        request.ownArchive = &opened;
        ASSERT_TRUE(OpenPortfolioImage(bytes, request, loaded).ok());
        EXPECT_EQ(opened, archive);
        EXPECT_EQ(loaded.portfolio.positions.At(0).Title(), "Siemens");
    }
    // Without an archive: version 2, and an open empties what it is given.
    ASSERT_TRUE(SavePortfolio(Protected(), table, FileVersion{}, target, &code).targetWritten);
    FileBytes plainV2;
    ReadWholeFile(target, kMaxSealedFileSize, plainV2);
    EXPECT_EQ(plainV2[16], kSealedFormatVersion);
    GivenCode given("abc");
    PortfolioFileContent loaded;
    std::vector<std::uint8_t> opened = {1, 2, 3};
    OpenRequest request{1, nullptr, &given};
    request.ownArchive = &opened;
    ASSERT_TRUE(OpenPortfolio(target, request, loaded).ok());
    EXPECT_TRUE(opened.empty());
}

TEST(Sealed, AVersionThreeBodyIsSplitOnlyWhenItsTrailerHolds) {
    const std::vector<std::uint8_t> portfolio = Plain();
    const std::vector<std::uint8_t> archive = {7, 8, 9};
    const std::vector<std::uint8_t> body = SealedBody(portfolio, archive);
    ASSERT_EQ(body.size(), portfolio.size() + archive.size() + kSealedArchiveTrailerBytes);
    const auto parts = SplitSealedBody(body, kSealedFormatVersion3);
    ASSERT_TRUE(parts);
    EXPECT_TRUE(std::equal(parts->portfolio.begin(), parts->portfolio.end(), portfolio.begin(),
                           portfolio.end()));
    EXPECT_TRUE(
        std::equal(parts->archive.begin(), parts->archive.end(), archive.begin(), archive.end()));
    // Versions 1 and 2 hold the portfolio alone.
    EXPECT_EQ(SplitSealedBody(body, kSealedFormatVersion)->portfolio.size(), body.size());

    struct Case {
        const char* change;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    const Case cases[] = {
        {"mark", [](std::vector<std::uint8_t>& b) { b.back() ^= 1; }},
        {"length beyond the body",
         [](std::vector<std::uint8_t>& b) { b[b.size() - 12 + 5] = 0x7F; }},
        {"cut to the trailer",
         [](std::vector<std::uint8_t>& b) { b.erase(b.begin(), b.end() - 11); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        std::vector<std::uint8_t> changed = body;
        c.apply(changed);
        EXPECT_FALSE(SplitSealedBody(changed, kSealedFormatVersion3));
    }
    // A sealed body with a broken trailer opens as damaged, its tag intact.
    SealKey key;
    KeyFor("abc", Fixed(), key);
    SealParameters v3 = Fixed();
    v3.formatVersion = kSealedFormatVersion3;
    std::vector<std::uint8_t> broken = body;
    broken.back() ^= 1;
    const FileBytes sealed = Sealed(broken, key, v3);
    GivenCode given("abc");
    CheapKeys cheap;
    PortfolioFileContent loaded;
    EXPECT_EQ(OpenPortfolioImage(sealed, {1, nullptr, &given}, loaded).outcome,
              OpenOutcome::kUnreadable);
}

// Written in the clear, a portfolio holds no code: neither the hashed nor
// the old reversible form, in the target or the scratch file.
TEST(SealedSave, APlainFileHoldsNoCode) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    const auto code = Session("Geheim1");
    for (const std::string& stored :
         {StoredAccessCode("Geheim1").value(), LegacyTransform("Geheim1")}) {
        PortfolioFileContent promptOff = Protected(stored);
        promptOff.portfolio.header.SetAccessPrompt(0);
        ASSERT_TRUE(
            SavePortfolio(promptOff, table, FileVersion{}, dir.File("a.fbq"), &code).targetWritten);
        ASSERT_TRUE(WriteStoredPortfolio(dir.File("b.fbq"), FileVersion{}, promptOff, &code));
        for (const std::string name : {"a.fbq", "b.fbq", kScratchFileName}) {
            SCOPED_TRACE(name);
            PortfolioFileContent loaded;
            ASSERT_TRUE(OpenPortfolio(dir.File(name), {1, nullptr, nullptr}, loaded).ok());
            EXPECT_EQ(loaded.portfolio.header.AccessCodeBytes(), kDefaultAccessCode);
            EXPECT_EQ(loaded.portfolio.header.AccessPrompt(), 0);
            EXPECT_EQ(loaded.portfolio.positions.Items().at(0).Title(), "Siemens");
        }
    }
}

// While a sealed portfolio is open its plain form is in memory: no core
// dump may carry it off. In a child, whose dumps are allowed at first.
TEST(SealedOpen, OpeningASealedFileTurnsCoreDumpsOff) {
    const testing::TempDir dir;
    CheapKeys cheap;
    const auto code = Session("abc");
    ASSERT_TRUE(WriteStoredPortfolio(dir.File("depot.fbq"), FileVersion{}, Protected(), &code));
    ASSERT_TRUE(WritePortfolioFile(dir.File("offen.fbq"), FileVersion{}, PortfolioFileContent{}));
    // 0 when dumps are still on after `step`, 1 when they are off, 2 when
    // the step failed.
    const auto dumpsAfter = [](const std::function<bool()>& step) {
        return testing::RunInChild([&] {
            ::prctl(PR_SET_DUMPABLE, 1);
            rlimit core{};
            ::getrlimit(RLIMIT_CORE, &core);
            core.rlim_cur = core.rlim_max;
            ::setrlimit(RLIMIT_CORE, &core);
            if (!step()) ::_exit(2);
            ::getrlimit(RLIMIT_CORE, &core);
            return ::prctl(PR_GET_DUMPABLE) == 1 && (core.rlim_max == 0 || core.rlim_cur != 0);
        });
    };
    const auto opens = [&](const char* name) {
        return [&dir, name] {
            GivenCode given("abc");
            PortfolioFileContent loaded;
            return OpenPortfolio(dir.File(name), {1, nullptr, &given}, loaded).ok();
        };
    };
    EXPECT_EQ(dumpsAfter(opens("offen.fbq")), 0);
    EXPECT_EQ(dumpsAfter(opens("depot.fbq")), 1);
    // A code set in the window: its key is in memory from then on.
    EXPECT_EQ(dumpsAfter([] { return SessionKey().Derive("abc"); }), 1);
}

// Records every byte a write sends to a file, temporaries included.
class RecordingSteps : public WriteSteps {
  public:
    long Write(int fd, const std::uint8_t* data, std::size_t n) override {
        written.insert(written.end(), data, data + n);
        return WriteSteps::Write(fd, data, n);
    }
    std::vector<std::uint8_t> written;
};

std::map<std::string, std::string> FilesOf(const testing::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        FileBytes bytes;
        ReadWholeFile(entry.path().string(), kMaxSealedFileSize, bytes);
        files[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

TEST(SealedSave, NothingOfAProtectedPortfolioReachesTheDiskInTheClear) {
    const testing::Today today(20, 9, 1993);
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    RecordingSteps recording;
    const ScopedWriteSteps scopedSteps(recording);
    const PortfolioFileContent content = Protected();
    const SessionKey code = Session(kUmlautCode);

    const SaveResult saved =
        SavePortfolio(content, table, FileVersion{}, dir.File("depot.fbq"), &code);
    EXPECT_TRUE(saved.scratchWritten);
    ASSERT_TRUE(saved.targetWritten);
    // One derivation, the session's, at the default costs: the save needs none.
    EXPECT_EQ(cheap.derivation.calls, 1);
    EXPECT_EQ(cheap.derivation.lastOps, DefaultSealCosts().opsLimit);
    EXPECT_EQ(cheap.derivation.lastMem, DefaultSealCosts().memLimit);

    const auto files = FilesOf(dir);
    ASSERT_EQ(files.size(), 2u);  // no temporary left
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsSealedImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        EXPECT_FALSE(HoldsATitle(bytes));
    }
    ASSERT_FALSE(recording.written.empty());
    EXPECT_FALSE(HoldsATitle(recording.written)) << "a temporary held the portfolio in the clear";

    // Both open with the code: the scratch file as memory held it, the
    // target with today's snapshot.
    for (const char* name : {"depot.fbq", kScratchFileName}) {
        SCOPED_TRACE(name);
        GivenCode given(kUmlautCode);
        PortfolioFileContent loaded;
        ASSERT_TRUE(OpenPortfolio(dir.File(name), {1, nullptr, &given}, loaded).ok());
        EXPECT_EQ(given.asked, 1);
        if (std::string(name) == kScratchFileName) {
            EXPECT_TRUE(loaded == content);
        }
        EXPECT_EQ(loaded.portfolio.positions.Items().at(0).Title(), "Siemens");
    }

    // The session's salt at every save, a fresh nonce each time.
    ASSERT_TRUE(
        SavePortfolio(content, table, FileVersion{}, dir.File("depot.fbq"), &code).targetWritten);
    const auto again = FilesOf(dir);
    EXPECT_EQ(files.at("depot.fbq").substr(36, 16), again.at("depot.fbq").substr(36, 16));
    EXPECT_NE(files.at("depot.fbq").substr(52, 24), again.at("depot.fbq").substr(52, 24));
}

// A write step that fails (full disk, failing device) at any point of a
// sealed save: the target is the old sealed file or the new one, both open
// with the code, and no temporary is left.
TEST(SealedSave, AFailureAtAnyStepKeepsAWholeSealedFile) {
    class Failing : public WriteSteps {
      public:
        explicit Failing(int failAt) : failAt_(failAt) {}
        long Write(int fd, const std::uint8_t* data, std::size_t n) override {
            if (Fails()) return Refuse(ENOSPC);
            return WriteSteps::Write(fd, data, std::min<std::size_t>(n, 100));
        }
        int Sync(int fd) override { return Fails() ? Refuse(EIO) : WriteSteps::Sync(fd); }
        int Rename(const char* from, const char* to) override {
            return Fails() ? Refuse(EIO) : WriteSteps::Rename(from, to);
        }
        int steps = 0;

      private:
        bool Fails() { return ++steps == failAt_; }
        static int Refuse(int error) {
            errno = error;
            return -1;
        }
        int failAt_;
    };
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    const SessionKey code = Session("abc");
    const std::string target = dir.File("depot.fbq");
    PortfolioFileContent before = Protected(), after = Protected();
    after.portfolio.header.SetTown("Kiel");
    ASSERT_TRUE(SavePortfolio(before, table, FileVersion{}, target, &code).targetWritten);
    const auto old = FilesOf(dir);

    Failing counter(0);
    {
        const ScopedWriteSteps steps(counter);
        ASSERT_TRUE(SavePortfolio(after, table, FileVersion{}, target, &code).targetWritten);
    }
    ASSERT_GE(counter.steps, 6);
    for (int k = 1; k <= counter.steps; ++k) {
        SCOPED_TRACE("failing step " + std::to_string(k));
        for (const auto& [name, bytes] : old)
            ASSERT_TRUE(WriteFileAtomically(dir.File(name),
                                            std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        Failing failing(k);
        bool written = false;
        {
            const ScopedWriteSteps steps(failing);
            written = SavePortfolio(after, table, FileVersion{}, target, &code).targetWritten;
        }
        const auto files = FilesOf(dir);
        EXPECT_EQ(files.size(), 2u) << "a temporary was left";
        EXPECT_EQ(written, files.at("depot.fbq") != old.at("depot.fbq"));
        GivenCode given("abc");
        PortfolioFileContent loaded;
        ASSERT_TRUE(OpenPortfolio(target, {1, nullptr, &given}, loaded).ok());
        EXPECT_EQ(loaded.portfolio.header.Town(),
                  written ? "Kiel" : before.portfolio.header.Town());
    }
}

TEST(SealedSave, WithoutACodeAProtectedPortfolioIsNotWrittenAtAll) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    const SessionKey none;
    for (const SessionKey* code : {static_cast<const SessionKey*>(nullptr), &none}) {
        const SaveResult r =
            SavePortfolio(Protected(), table, FileVersion{}, dir.File("depot.fbq"), code);
        EXPECT_FALSE(r.scratchWritten);
        EXPECT_FALSE(r.targetWritten);
    }
    // Nor when the session's key could not be derived.
    cheap.derivation.fail = true;
    const SessionKey code = Session("abc");
    EXPECT_FALSE(SavePortfolio(Protected(), table, FileVersion{}, dir.File("depot.fbq"), &code)
                     .targetWritten);
    EXPECT_TRUE(FilesOf(dir).empty());
}

// Without the prompt or without a code, the plain form byte for byte, the
// session's key notwithstanding; only a code left behind is not written.
TEST(SealedSave, AnUnprotectedPortfolioKeepsThePlainForm) {
    const testing::TempDir dir;
    CheapKeys cheap;
    const SessionKey code = Session("abc");
    cheap.derivation.calls = 0;
    PortfolioFileContent promptOff = Protected("ace");
    promptOff.portfolio.header.SetAccessPrompt(0);
    PortfolioFileContent promptOffWithoutCode = promptOff;
    promptOffWithoutCode.portfolio.header.SetAccessCodeBytes(kDefaultAccessCode);
    const PortfolioFileContent noCode = Protected("qomzu");
    const struct {
        const PortfolioFileContent& content;
        const PortfolioFileContent& written;
    } cases[] = {{promptOff, promptOffWithoutCode}, {noCode, noCode}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteStoredPortfolio(dir.File("offen.fbq"), FileVersion{}, c.content, &code));
        FileBytes bytes;
        ASSERT_EQ(ReadWholeFile(dir.File("offen.fbq"), kMaxSealedFileSize, bytes),
                  FileReadError::kNone);
        const std::vector<std::uint8_t> plain = Plain(c.written);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), plain.begin(), plain.end()));
    }
    EXPECT_EQ(cheap.derivation.calls, 0);
}

// Files from before sealing: both stored code forms open with their code as
// ever, keep it for the session, and are sealed at the next save.
TEST(SealedSave, OldProtectedFilesOpenAndAreSealedAtTheirNextSave) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    CheapKeys cheap;
    const struct {
        const char* form;
        std::string stored;
        std::string typed;
    } forms[] = {
        {"old transformed code", LegacyTransform(kUmlautCode), kUmlautCode},
        {"hashed code", StoredAccessCode(kUmlautCode).value(), kUmlautCode},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        ASSERT_TRUE(WritePortfolioFile(dir.File("alt.fbq"), FileVersion{}, Protected(f.stored)));
        GivenCode wrong("falsch");
        PortfolioFileContent loaded;
        EXPECT_EQ(OpenPortfolio(dir.File("alt.fbq"), {1, nullptr, &wrong}, loaded).outcome,
                  OpenOutcome::kWrongCode);

        GivenCode right(f.typed);
        SessionKey kept;
        ASSERT_TRUE(OpenPortfolio(dir.File("alt.fbq"), {1, nullptr, &right, &kept}, loaded).ok());
        EXPECT_TRUE(testing::IsKeyOf(kept, f.typed));
        ASSERT_TRUE(
            SavePortfolio(loaded, table, FileVersion{}, dir.File("alt.fbq"), &kept).targetWritten);
        FileBytes bytes;
        ReadWholeFile(dir.File("alt.fbq"), kMaxSealedFileSize, bytes);
        EXPECT_TRUE(IsSealedImage(bytes));
        EXPECT_FALSE(HoldsATitle(bytes));
        GivenCode again(f.typed);
        PortfolioFileContent reopened;
        EXPECT_TRUE(OpenPortfolio(dir.File("alt.fbq"), {1, nullptr, &again}, reopened).ok());
    }
}

// What the open makes of the code source's answer for a sealed file, and
// what it keeps: the code is asked whatever the prompt inside says.
TEST(SealedOpen, TheCodeIsAskedFirstAndKeptOnlyWhenItOpened) {
    const testing::TempDir dir;
    CheapKeys cheap;
    const SessionKey code = Session(kUmlautCode);
    PortfolioFileContent promptOffInside = Protected();
    ASSERT_TRUE(WriteStoredPortfolio(dir.File("depot.fbq"), FileVersion{}, promptOffInside, &code));

    struct Case {
        const char* what;
        std::optional<std::string> code;
        bool withSource;
        bool derivationFails;
        OpenOutcome outcome;
        int derivations;
    };
    // The default text ("qomzu", what PASSW gives on Cancel) is no code: no
    // sealed file has it, and deriving a key for it would cost a second.
    const Case cases[] = {
        {"the right code", kUmlautCode, true, false, OpenOutcome::kOpened, 1},
        {"a wrong code", "bar1", true, false, OpenOutcome::kWrongCode, 1},
        {"cancelled", std::nullopt, true, false, OpenOutcome::kWrongCode, 0},
        {"the default text", "qomzu", true, false, OpenOutcome::kWrongCode, 0},
        {"no source", std::nullopt, false, false, OpenOutcome::kWrongCode, 0},
        {"no key", kUmlautCode, true, true, OpenOutcome::kCodeUnavailable, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionKey kept = Session("vorher");
        cheap.derivation.fail = c.derivationFails;
        cheap.derivation.calls = 0;
        GivenCode source(c.code);
        PortfolioFileContent loaded;
        loaded.portfolio.header.SetTown("vorher");
        const OpenResult r = OpenPortfolio(
            dir.File("depot.fbq"), {1, nullptr, c.withSource ? &source : nullptr, &kept}, loaded);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(cheap.derivation.calls, c.derivations);
        EXPECT_EQ(source.asked, c.withSource ? 1 : 0);
        EXPECT_EQ(loaded.portfolio.header.Town() == "vorher", !r.ok());
        EXPECT_TRUE(testing::IsKeyOf(kept, r.ok() ? std::string_view(kUmlautCode) : "vorher"));
    }
    cheap.derivation.fail = false;
    // A plain file without a code clears what the session held.
    ASSERT_TRUE(WritePortfolioFile(dir.File("offen.fbq"), FileVersion{}, PortfolioFileContent{}));
    SessionKey kept = Session("vorher");
    PortfolioFileContent loaded;
    ASSERT_TRUE(OpenPortfolio(dir.File("offen.fbq"), {1, nullptr, nullptr, &kept}, loaded).ok());
    EXPECT_TRUE(kept.empty());
}

TEST(GuardedText, HoldsACopyUntilClearedOrReplaced) {
    GuardedText code;
    EXPECT_TRUE(code.empty());
    ASSERT_TRUE(code.Set(kUmlautCode));
    EXPECT_EQ(code.View(), kUmlautCode);
    ASSERT_TRUE(code.Set(""));
    EXPECT_FALSE(code.empty());  // an empty text is held
    GuardedText moved = std::move(code);
    EXPECT_TRUE(code.empty());
    EXPECT_FALSE(moved.empty());
    moved.Clear();
    EXPECT_TRUE(moved.empty());
}

// The one round trip through the real Argon2id (a second and a quarter of a
// GiB per derivation): a cp1252 code with umlauts, and a wrong one.
TEST(SealedSave, RealKeyDerivationRoundTrip) {
    const testing::TempDir dir;
    const CurrencyTable table = CurrencyTable::Defaults();
    const SessionKey code = Session(kUmlautCode);
    ASSERT_TRUE(SavePortfolio(Protected(), table, FileVersion{}, dir.File("depot.fbq"), &code)
                    .targetWritten);
    GivenCode right(kUmlautCode), wrong(
                                      "B\xC4r\x80"
                                      "1");
    PortfolioFileContent loaded;
    EXPECT_EQ(OpenPortfolio(dir.File("depot.fbq"), {1, nullptr, &wrong}, loaded).outcome,
              OpenOutcome::kWrongCode);
    ASSERT_TRUE(OpenPortfolio(dir.File("depot.fbq"), {1, nullptr, &right}, loaded).ok());
    EXPECT_EQ(loaded.portfolio.header.LastName(), "Mustermann");
}

}  // namespace
}  // namespace falbrix
