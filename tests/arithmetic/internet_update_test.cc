// Updates over the internet on the fetcher module the programs load, against
// servers of the test on 127.0.0.1: the settings the archive holds, the
// requests planned per source and security, the answers booked as price
// files are (or named in the summary, and nothing of them booked), the
// ECB's rates with the history when the archive needs it, the test of a
// source, and a stop after the first answer.
#include "arithmetic/internet_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/real48.h"
#include "support/http_test_server.h"
#include "support/internet_answers.h"
#include "support/temp_dir.h"
#include "test_positions.h"

namespace falbrix {
namespace {

using testing::TestAnswer;
using testing::TestHttpServer;

// Short bounds, and no per-host limit to wait for in tests about something else.
FetchSettings Quick() {
    // The per-host rate of 1000 also lies just inside what the archive setting takes: a stored
    // 1001 falls back to the default in the cases below.
    FetchSettings settings;
    // Both bounds count in milliseconds, so five seconds convert to 5000 without a cast.
    settings.connectTimeout = std::chrono::seconds(5);
    settings.answerTimeout = std::chrono::seconds(5);
    settings.perHostPerSecond = 1000;
    return settings;
}

// Joins every setting the tests look at into one text, so a single comparison shows both that the
// stored value arrived and that its neighbours kept their defaults. The CA path comes last, which
// is why a text without one ends in the bare separator.
std::string Describe(const InternetSettings& s) {
    return s.ecbDaily + " | " + s.ecbHistory + " | " +
           std::to_string(s.fetch.connectTimeout.count()) + " | " +
           std::to_string(s.fetch.answerTimeout.count()) + " | " +
           std::to_string(s.fetch.perHostPerSecond) + " | " + s.fetch.caBundle;
}

// The full default text is pinned first, and the other cases are measured against it. A changed
// default therefore fails here by name instead of shifting every expectation silently.
TEST(InternetSettings, TheArchiveHoldsThemAndAnythingUnreadableIsItsDefault) {
    const std::string defaults = Describe(InternetSettings{});
    EXPECT_EQ(
        defaults,
        "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml | "
        "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-hist.zip | 10000 | 60000 | 2 | ");
    // Without an archive the settings can still be read; a null pointer gives the defaults.
    EXPECT_EQ(Describe(ReadInternetSettings(nullptr)), defaults);
    namespace key = internet_setting;
    struct Case {
        const char* key;
        const char* value;
        std::string expected;
    };
    // The common beginning of both default addresses; a case appends "daily.xml" or "hist.zip" for
    // the one it leaves alone.
    const std::string ecb = "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-";
    // The first six cases change one setting each. The other eight hold a value that must not be
    // taken: zero, a negative number, trailing letters, empty or blank text, 99999999999, which
    // does not fit in 32 bits, and 1001 requests per second. A refused value falls back to its own
    // default rather than to the nearest permitted number.
    const Case cases[] = {
        {key::kEcbDaily, "https://spiegel.test/d.xml",
         "https://spiegel.test/d.xml | " + ecb + "hist.zip | 10000 | 60000 | 2 | "},
        {key::kEcbHistory, "https://spiegel.test/h.zip",
         ecb + "daily.xml | https://spiegel.test/h.zip | 10000 | 60000 | 2 | "},
        {key::kConnectTimeoutMs, "250",
         ecb + "daily.xml | " + ecb + "hist.zip | 250 | 60000 | 2 | "},
        {key::kAnswerTimeoutMs, "1500",
         ecb + "daily.xml | " + ecb + "hist.zip | 10000 | 1500 | 2 | "},
        {key::kPerHostPerSecond, "7",
         ecb + "daily.xml | " + ecb + "hist.zip | 10000 | 60000 | 7 | "},
        {key::kCaBundle, "/etc/falbrix/ca.pem",
         ecb + "daily.xml | " + ecb + "hist.zip | 10000 | 60000 | 2 | /etc/falbrix/ca.pem"},
        {key::kConnectTimeoutMs, "0", defaults},
        {key::kConnectTimeoutMs, "-5", defaults},
        {key::kAnswerTimeoutMs, "12x", defaults},
        {key::kAnswerTimeoutMs, "", defaults},
        {key::kAnswerTimeoutMs, "99999999999", defaults},
        {key::kPerHostPerSecond, "1001", defaults},
        {key::kEcbDaily, "  ", defaults},
        {key::kCaBundle, "", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string error;
        // A new archive in each round, so a value stored by one case cannot reach the next,
        // several of which write the same key.
        const auto archive = PriceArchive::InMemory(error);
        ASSERT_NE(archive, nullptr) << error;
        ASSERT_TRUE(archive->PutSetting(c.key, c.value));
        EXPECT_EQ(Describe(ReadInternetSettings(archive.get())), c.expected);
    }
}

TEST(InternetSettings, TheEcbAddressesAreWrittenTogether) {
    std::string error;
    const auto archive = PriceArchive::InMemory(error);
    ASSERT_NE(archive, nullptr) << error;
    // The pair deliberately mixes https and http and gives the two addresses different file names,
    // so swapped or rewritten addresses would show when they are read back.
    ASSERT_TRUE(WriteEcbAddresses(*archive, "https://a.test/d.xml", "http://a.test/h.zip"));
    const InternetSettings read = ReadInternetSettings(archive.get());
    EXPECT_EQ(read.ecbDaily, "https://a.test/d.xml");
    EXPECT_EQ(read.ecbHistory, "http://a.test/h.zip");
}

TEST(InternetSettings, OnlyWebAddressesAreFetched) {
    // An address that is plain is a web address as well, so the pair false and true does not occur
    // in the table.
    struct Case {
        const char* address;
        bool web, plain;
    };
    // The scheme is matched without regard to case and after a leading blank, but it needs both
    // slashes: "http:/a.test" fails, as does an address without any scheme.
    const Case cases[] = {{"https://a.test/x", true, false}, {"HTTPS://a.test/x", true, false},
                          {"http://a.test/x", true, true},   {" Http://a.test/x", true, true},
                          {"ftp://a.test/x", false, false},  {"file:///etc/passwd", false, false},
                          {"a.test/x", false, false},        {"http:/a.test", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsWebAddress(c.address), c.web);
        EXPECT_EQ(IsPlainHttp(c.address), c.plain);
    }
}

// The position in this list is the index the plan uses for a security: 0 is Siemens, 1 BASF, 2
// Boeing. The identifiers stand in the order WKN, ISIN, symbol. BASF has only its WKN, so a source
// that asks by symbol or ISIN cannot ask for it.
std::vector<HeldSecurity> ThreeHeld() {
    return {{"Siemens", {"723610", "DE0007236101", "SIE"}},
            {"BASF", {"515100", "", ""}},
            {"Boeing", {"850471", "US0970231058", "BA"}}};
}

// Keeps the order of the round, because the plan tests compare the order of the requests too.
std::vector<std::string> Urls(const std::vector<PlannedRequest>& round) {
    std::vector<std::string> urls;
    for (const PlannedRequest& r : round) urls.push_back(r.url);
    return urls;
}

// Writes a note as source index, security index and text. The source index counts active sources
// only: in the next test "Symbole" is third in the list given to the plan but appears as 1, since
// the inactive entry before it is left out.
std::vector<std::string> NoteTexts(const std::vector<PriceRequestPlan::Note>& notes) {
    std::vector<std::string> texts;
    for (const auto& n : notes)
        texts.push_back(std::to_string(n.source) + " " + std::to_string(n.security) + " " + n.text);
    return texts;
}

// Siemens alone is marked as answered, after the first round. BASF and Boeing stay open, so Boeing
// is asked again by symbol and then by ISIN, while BASF yields a note at both sources, and the
// list at the end is asked for the two together.
TEST(PriceRequestPlan, EachActiveSourceAsksForWhatNoEarlierOneAnswered) {
    PriceRequestPlan plan({{1, "Börse", "https://kurse.test/{WKN}.csv", true},
                           {2, "Aus", "https://aus.test/{WKN}", false},
                           {3, "Symbole", "https://sym.test/q?s={SYMBOL}&f=csv", true},
                           {4, "ISIN", "https://isin.test/{ISIN}", true},
                           {5, "Liste", "https://liste.test/alle.csv", true}},
                          ThreeHeld());
    ASSERT_EQ(plan.Sources().size(), 4u);  // the inactive one is never asked
    std::vector<PriceRequestPlan::Note> notes;
    std::vector<PlannedRequest> round = plan.NextRound(notes);
    EXPECT_EQ(Urls(round), (std::vector<std::string>{"https://kurse.test/723610.csv",
                                                     "https://kurse.test/515100.csv",
                                                     "https://kurse.test/850471.csv"}));
    // A request carries the indexes of the securities it is for; the second one is for BASF, index
    // 1.
    EXPECT_EQ(round[1].securities, std::vector<std::size_t>{1});
    EXPECT_TRUE(notes.empty());

    // The answer has to be marked before the next round is planned, because NextRound decides from
    // the marks whom to ask. Without this line Siemens would be asked again by its symbol SIE.
    plan.MarkAnswered(0);
    round = plan.NextRound(notes);
    EXPECT_EQ(Urls(round), (std::vector<std::string>{"https://sym.test/q?s=BA&f=csv"}));
    EXPECT_EQ(NoteTexts(notes), std::vector<std::string>{"1 1 kein Symbol bekannt"});

    // Emptied so that the next comparison sees the notes of the coming round alone.
    notes.clear();
    round = plan.NextRound(notes);
    EXPECT_EQ(Urls(round), (std::vector<std::string>{"https://isin.test/US0970231058"}));
    EXPECT_EQ(NoteTexts(notes), std::vector<std::string>{"2 1 keine ISIN bekannt"});

    notes.clear();
    round = plan.NextRound(notes);
    ASSERT_EQ(round.size(), 1u);  // a list, once, for all that are left
    EXPECT_EQ(round[0].url, "https://liste.test/alle.csv");
    // No indexes here: an address without a placeholder is not tied to particular securities.
    EXPECT_TRUE(round[0].securities.empty());
    // After the last source the plan returns an empty round, and returns it although BASF and
    // Boeing were never marked as answered.
    EXPECT_TRUE(plan.NextRound(notes).empty());
    EXPECT_TRUE(notes.empty());
}

TEST(PriceRequestPlan, NoSourceIsAskedOnceEverySecurityIsAnswered) {
    PriceRequestPlan plan({{1, "Börse", "https://kurse.test/{WKN}.csv", true},
                           {2, "Liste", "https://liste.test/alle.csv", true}},
                          ThreeHeld());
    std::vector<PriceRequestPlan::Note> notes;
    EXPECT_EQ(plan.NextRound(notes).size(), 3u);
    // With all three marked, not even the list is planned, although its address needs no
    // identifier and could be asked at any time.
    for (std::size_t i = 0; i < 3; ++i) plan.MarkAnswered(i);
    EXPECT_TRUE(plan.NextRound(notes).empty());
}

// A source that can ask for no security is passed over, and says why.
TEST(PriceRequestPlan, ASourceWithoutAnyRequestIsPassedOverWithItsNotes) {
    // Bayer's symbol is a single blank, which counts as no symbol, just like the empty one of
    // BASF.
    PriceRequestPlan plan({{1, "Symbole", "https://sym.test/{SYMBOL}", true},
                           {2, "Liste", "https://liste.test/alle.csv", true}},
                          {{"BASF", {"515100", "", ""}}, {"Bayer", {"BAY001", "", " "}}});
    // The last source that can ask for BASF is the list at index 1, since an address without a
    // placeholder serves any security.
    EXPECT_EQ(plan.LastSourceFor(0), 1u);
    std::vector<PriceRequestPlan::Note> notes;
    // One call moves past the symbol source and returns the round of the list, yet still hands
    // over the notes of the source it skipped.
    const std::vector<PlannedRequest> round = plan.NextRound(notes);
    EXPECT_EQ(Urls(round), std::vector<std::string>{"https://liste.test/alle.csv"});
    EXPECT_EQ(NoteTexts(notes),
              (std::vector<std::string>{"0 0 kein Symbol bekannt", "0 1 kein Symbol bekannt"}));

    PriceRequestPlan symbolsOnly({{1, "Symbole", "https://sym.test/{SYMBOL}", true}},
                                 {{"BASF", {"515100", "", ""}}});
    // No source at all can ask for this security, which is told apart from an index by an empty
    // optional; 0 would name the first source.
    EXPECT_EQ(symbolsOnly.LastSourceFor(0), std::nullopt);
    notes.clear();
    // An empty round can still bring notes, so a caller that stops on an empty round has to take
    // the notes first.
    EXPECT_TRUE(symbolsOnly.NextRound(notes).empty());
    EXPECT_EQ(notes.size(), 1u);
}

TEST(HeldSecurities, OnePerWknWithTheIdentifiersOfTheFirstArchiveThatKnowsThem) {
    PortfolioFileContent content = testing::PricedPortfolio();
    // A second purchase has the same WKN and must not lead to a second request.
    Position second = content.portfolio.positions.At(1);  // BASF bought again
    testing::Add(content.portfolio.positions, second);
    Position unnamed = second;
    // Without a WKN a position cannot be asked for, so it is left out of the held securities.
    unnamed.SetSecurityNo("");
    testing::Add(content.portfolio.positions, unnamed);
    std::string error;
    auto own = PriceArchive::InMemory(error), folder = PriceArchive::InMemory(error);
    ASSERT_TRUE(own && folder) << error;
    // Each identifier is looked up on its own: both archives know a symbol and the first one wins
    // with BAS.DE, while the ISIN is known to the second alone and is taken from there. One
    // security can thus get its keys from two archives.
    ASSERT_TRUE(own->AssignSymbol("515100", "BAS.DE"));
    ASSERT_TRUE(folder->AssignSymbol("515100", "BAS"));
    ASSERT_TRUE(folder->AssignIsin("515100", "DE000BASF111"));
    // The null between the two archives is skipped and does not end the search, otherwise the ISIN
    // would be missing.
    const std::vector<HeldSecurity> held =
        HeldSecurities(content, {own.get(), nullptr, folder.get()});
    std::vector<std::string> described;
    for (const HeldSecurity& h : held)
        described.push_back(h.title + " " + h.keys.wkn + " " + h.keys.isin + " " + h.keys.symbol);
    // In the list's order, which is by title.
    EXPECT_EQ(described, (std::vector<std::string>{"BASF 515100 DE000BASF111 BAS.DE",
                                                   "Boeing 850471  ", "Siemens 723610  "}));
}

// Every test gets a fresh object of this class, and so its own folder, archive, portfolio and
// settings. Within one test they are shared: a test that loops over cases has to put back what an
// earlier case changed.
class InternetUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use archive_
        // without checking it for null.
        ASSERT_TRUE(fetcher_.Loaded()) << fetcher_.Error();
        std::string error;
        archive_ = PriceArchive::OpenOrCreate(dir_.File(kArchiveFileName), error);
        ASSERT_NE(archive_, nullptr) << error;
    }

    // Runs a whole update as a program would: the plan is built from the portfolio and the
    // archive, then the rounds are fetched and booked into content_ itself. Symbols and ISINs must
    // be assigned before the call, because the identifiers are read when the plan is built.
    PriceUpdateSummary Update(std::vector<PriceSourceEntry> sources, const FetchTurns& turns = {}) {
        PriceRequestPlan plan(std::move(sources), HeldSecurities(content_, {archive_.get()}));
        // The target names kImport as origin, but the prices an update archives come out as
        // kInternet, which the first test of this fixture checks row by row.
        PriceUpdateTarget target{
            &content_,
            &currencies_,
            {archive_.get(), PriceOrigin::kImport, {}, {}, nullptr, std::nullopt}};
        return UpdatePrices(fetcher_, settings_, plan, target, turns);
    }

    // Fixes the current day for the whole test. It matters where an answer has no date column: its
    // price is then dated 16.12.26. Being the first member, it is set before the others are built
    // and goes last.
    testing::Today today_{16, 12, 2026};
    testing::TempDir dir_;
    const Fetcher fetcher_{FALBRIX_FETCH_MODULE};
    // Declared after dir_, so it is destroyed first and the archive is closed while its folder is
    // still there.
    std::unique_ptr<PriceArchive> archive_;
    PortfolioFileContent content_ = testing::PricedPortfolio();
    CurrencyTable currencies_ = CurrencyTable::Defaults();
    FetchSettings settings_ = Quick();
};

// Sorted, because the requests of a round run side by side and may reach the server in any order.
std::vector<std::string> Targets(const TestHttpServer& server) {
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) targets.push_back(request.target);
    std::sort(targets.begin(), targets.end());
    return targets;
}

// A security no earlier source answered goes to the next one: by WKN a
// German history, a 404 and an answer slower than the bound; by symbol an
// English history; a list for what is left.
TEST_F(InternetUpdateTest, EverySecurityIsAskedUntilASourceAnswersIt) {
    TestHttpServer server;
    server.Serve("/wkn/515100.csv", TestAnswer::Ok(testing::kBasfHistory));
    server.Serve("/wkn/723610.csv", TestAnswer::Status(404));
    TestAnswer slow = TestAnswer::Ok(testing::kBoeingHistory);
    // The delay of 5 seconds is far over the 300 milliseconds set below, so Boeing's request by
    // WKN runs out of time and the same history is then fetched by symbol.
    slow.delay = std::chrono::seconds(5);
    server.Serve("/wkn/850471.csv", slow);
    server.Serve("/sym/BA.csv", TestAnswer::Ok(testing::kBoeingHistory));
    server.Serve("/liste.csv", TestAnswer::Ok(testing::kPriceList));
    ASSERT_TRUE(archive_->AssignSymbol("850471", "BA"));
    settings_.answerTimeout = std::chrono::milliseconds(300);

    const PriceUpdateSummary summary =
        Update({{0, "Börse", server.Url("/wkn/{WKN}.csv"), true},
                {0, "Symbole", server.Url("/sym/{SYMBOL}.csv"), true},
                {0, "Liste", server.Url("/liste.csv"), true}});
    EXPECT_EQ(summary.error, "");
    // A position keeps its price as a Real48, so the expected double has to be rounded the same
    // way before an exact comparison can hold.
    EXPECT_EQ(testing::PriceOf(content_, "515100"), RoundToReal48(testing::kBasfClose));
    EXPECT_EQ(testing::PriceOf(content_, "850471"), RoundToReal48(testing::kBoeingClose));
    EXPECT_EQ(testing::PriceOf(content_, "723610"), RoundToReal48(testing::kSiemensListed));
    EXPECT_EQ(Targets(server),
              (std::vector<std::string>{"/liste.csv", "/sym/BA.csv", "/wkn/515100.csv",
                                        "/wkn/723610.csv", "/wkn/850471.csv"}));
    // Five requests were sent: three by WKN, one by symbol and the list. BASF, the symbol and the
    // list brought prices, which makes three answered. The missing symbol of Siemens has a row but
    // was never a request. The six archived prices are two each for BASF and Boeing and one each
    // for 723610 and 999999. Within a source the rows follow the title order, Boeing before
    // Siemens.
    EXPECT_EQ(PriceUpdateText(summary),
              (std::vector<std::string>{
                  "3 Positionen haben einen neuen Kurs.", "6 Kurse ins Kursarchiv übernommen.",
                  "3 von 5 Abfragen beantwortet.", "Quelle Börse, WKN 850471: Zeitüberschreitung",
                  "Quelle Börse, WKN 723610: HTTP-Status 404",
                  "Quelle Symbole, WKN 723610: kein Symbol bekannt"}));
    // Every row of the answers, of held securities or not, from the internet.
    for (const char* wkn : {"515100", "850471", "723610", "999999"}) {
        SCOPED_TRACE(wkn);
        const std::vector<ArchivedPrice> prices = archive_->Prices(wkn);
        EXPECT_EQ(prices.size(),
                  std::string(wkn) == "515100" || std::string(wkn) == "850471" ? 2u : 1u);
        for (const ArchivedPrice& p : prices) EXPECT_EQ(p.source, PriceOrigin::kInternet);
    }
    // Prices come back with the newest day last. The archive returns the double as it was read, so
    // 61.20 is compared without the Real48 rounding.
    EXPECT_EQ(archive_->Prices("515100").back().day, DayOfDateText("15.12.26"));
    EXPECT_EQ(archive_->Prices("515100").back().price, 61.20);
}

// A list asked after a per-security source leaves what that source booked
// as it is: its own row of that security only goes into the archive, and
// the count names each position once.
TEST_F(InternetUpdateTest, ALaterSourceDoesNotBookWhatAnEarlierOneAnswered) {
    TestHttpServer server;
    server.Serve("/515100", TestAnswer::Ok(testing::kBasfHistory));
    // The list prices BASF a day later and much higher than the history does, so booking it by
    // mistake would show at once.
    server.Serve("/liste.csv", TestAnswer::Ok("WKN;Kurs;Datum\r\n"
                                              "723610;701,50;15.12.2026\r\n"
                                              "515100;99,00;16.12.2026\r\n"));
    const PriceUpdateSummary summary = Update(
        {{0, "Börse", server.Url("/{WKN}"), true}, {0, "Liste", server.Url("/liste.csv"), true}});
    EXPECT_EQ(testing::PriceOf(content_, "515100"), RoundToReal48(testing::kBasfClose));
    EXPECT_EQ(testing::PriceOf(content_, "723610"), RoundToReal48(testing::kSiemensListed));
    // Boeing has neither an answer of its own nor a row in the list, and keeps the price it
    // started with.
    EXPECT_EQ(testing::PriceOf(content_, "850471"), 150);
    // BASF appears in both answers but was booked from the first only: BASF and Siemens make 2,
    // not 3.
    EXPECT_EQ(summary.positionsPriced, 2);
    EXPECT_EQ(PriceUpdateText(summary).front(), "2 Positionen haben einen neuen Kurs.");
    const std::vector<ArchivedPrice> basf = archive_->Prices("515100");
    // Two days from the history and the 16th from the list: the archive takes the later row that
    // the portfolio refuses.
    ASSERT_EQ(basf.size(), 3u);
    EXPECT_EQ(basf.back().day, DayOfDateText("16.12.26"));
    EXPECT_EQ(basf.back().price, 99.0);
}

TEST(PriceUpdateText, ALongListOfRowsIsCutWithACount) {
    struct Case {
        std::size_t rows;
        std::size_t lines;  // after the three counts
        std::string last;
    };
    // The limit counts rows shown, not lines: with 21 rows, 20 are shown and a line for the one
    // left out follows, which gives 21 lines again. With 250 rows the last line names 250 - 20 =
    // 230.
    const Case cases[] = {
        {kShownUpdateRows, kShownUpdateRows, "Zeile 20"},
        {kShownUpdateRows + 1, kShownUpdateRows + 1, "… und 1 weitere Zeilen"},
        {250, kShownUpdateRows + 1, "… und 230 weitere Zeilen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        PriceUpdateSummary summary;
        // With the requests and the archive flag set, the text opens with its three count lines,
        // so the first row stands at index 3.
        summary.requests = c.rows;
        summary.archived = true;
        for (std::size_t i = 1; i <= c.rows; ++i)
            summary.rows.push_back("Zeile " + std::to_string(i));
        const std::vector<std::string> lines = PriceUpdateText(summary);
        ASSERT_EQ(lines.size(), 3 + c.lines) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[3], "Zeile 1");
        EXPECT_EQ(lines.back(), c.last);
    }
}

// What fails or arrives in part books nothing and archives nothing: the
// summary names it.
TEST_F(InternetUpdateTest, AnAnswerThatCannotBeBookedIsARowOfTheSummary) {
    TestAnswer huge;
    // 16 MiB are 16777216 bytes; this answer is 1024 bytes longer, just over the limit. The server
    // generates it, so no such text has to be kept here.
    huge.generated = (std::uint64_t{16} << 20) + 1024;
    TestAnswer cut = TestAnswer::Ok(testing::kBasfHistory);
    // The connection ends after 30 bytes of the body. What did arrive is the start of a valid
    // history, so the case shows that a partial file is not read.
    cut.cutAfter = 30;
    struct Case {
        const char* what;
        TestAnswer answer;
        std::string row;  // its beginning
    };
    const Case cases[] = {
        {"a 404", TestAnswer::Status(404), "HTTP-Status 404"},
        {"an answer over 16 MiB", huge, "Antwort größer als 16 MB"},
        {"a cut answer", cut, "Antwort unvollständig, Verbindung vorzeitig beendet"},
        {"no price list", TestAnswer::Ok("<html><body>Kein Zugriff</body></html>\n"),
         "Die Datei hat keine Spalte für die WKN (WKN oder ISIN) und den Kurs."},
        {"a list without the security",
         TestAnswer::Ok("WKN;Kurs;Datum\r\n999999;1,00;15.12.2026\r\n"),
         "kein Kurs dieses Wertpapiers in der Antwort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The portfolio is put back for each case, but the archive is not: a price of 515100
        // archived by one case would also fail the check in the ones after it.
        content_ = testing::PricedPortfolio();
        TestHttpServer server;
        server.Serve("/515100", c.answer);
        const PriceUpdateSummary summary = Update({{0, "Q", server.Url("/{WKN}"), true}});
        EXPECT_EQ(testing::PriceOf(content_, "515100"), 55);
        EXPECT_TRUE(archive_->Prices("515100").empty());
        // One row for each of the three held securities; the one for BASF comes first, by title.
        ASSERT_EQ(summary.rows.size(), 3u) << ::testing::PrintToString(summary.rows);
        // Only the beginning is compared, because a row may go on with details.
        const std::string prefix = "Quelle Q, WKN 515100: " + c.row;
        EXPECT_EQ(summary.rows[0].substr(0, prefix.size()), prefix) << summary.rows[0];
        // The other two answer 404; only the list books its own row.
        EXPECT_EQ(summary.answered, 0u);
        EXPECT_EQ(summary.requests, 3u);
    }
}

// A source over HTTPS is trusted through the CA setting; its redirect to
// http is refused, and the plain server is never asked.
TEST_F(InternetUpdateTest, HttpsIsTrustedThroughTheCaSettingAndNeverLeftForHttp) {
    const testing::TestCertificate certificate = testing::TestCertificate::ForLoopback();
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the fetcher reads it.
    std::ofstream(dir_.File("ca.pem")) << certificate.certificatePem;
    struct Case {
        const char* what;
        bool trusted;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"with the CA setting",
         true,
         {"Quelle Bank, WKN 850471: HTTP-Status 404",
          "Quelle Bank, WKN 723610: Umleitung von https auf http abgelehnt"}},
        {"without it",
         false,
         {"Quelle Bank, WKN 515100: Zertifikat nicht vertrauenswürdig",
          "Quelle Bank, WKN 850471: Zertifikat nicht vertrauenswürdig",
          "Quelle Bank, WKN 723610: Zertifikat nicht vertrauenswürdig"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content_ = testing::PricedPortfolio();
        TestHttpServer tls(certificate), plain;
        tls.Serve("/515100", TestAnswer::Ok(testing::kBasfHistory));
        plain.Serve("/723610", TestAnswer::Ok(testing::kPriceList));
        // The plain server has a valid price for Siemens ready. If the redirect were followed, the
        // position would change from 650 and the request would show in the plain server's list.
        tls.Serve("/723610", TestAnswer::Redirect(plain.Url("/723610")));
        // Stored in both cases, because the archive outlives the round and would otherwise still
        // hold the certificate path of the first case.
        ASSERT_TRUE(archive_->PutSetting(internet_setting::kCaBundle,
                                         c.trusted ? dir_.File("ca.pem") : ""));
        ASSERT_TRUE(archive_->PutSetting(internet_setting::kPerHostPerSecond, "1000"));
        // Replaces the quick settings with those of the archive. The time bounds are now the
        // defaults, and the rate had to be stored above, since the default of 2 per second would
        // slow down the three requests to one host.
        settings_ = ReadInternetSettings(archive_.get()).fetch;
        const PriceUpdateSummary summary = Update({{0, "Bank", tls.Url("/{WKN}"), true}});
        EXPECT_EQ(summary.rows, c.rows);
        EXPECT_EQ(testing::PriceOf(content_, "515100"),
                  c.trusted ? RoundToReal48(testing::kBasfClose) : 55);
        EXPECT_TRUE(plain.Requests().empty());
        EXPECT_EQ(testing::PriceOf(content_, "723610"), 650);
    }
}

// Stopped at the turn after the first answer: that one stays booked, the
// others, still on their way, are dropped without a row.
TEST_F(InternetUpdateTest, AStopAfterTheFirstAnswerKeepsIt) {
    TestHttpServer server;
    TestAnswer slow = TestAnswer::Ok(testing::kPriceList);
    // Longer than the 5 second bound of the quick settings: if the stop did not drop these two
    // requests, they would run into the time limit and each leave a row.
    slow.delay = std::chrono::seconds(10);
    server.Serve("/723610", slow);
    server.Serve("/515100", TestAnswer::Ok(testing::kBasfHistory));
    server.Serve("/850471", slow);
    std::vector<std::string> turns;
    FetchTurns stopAtSecond;
    // Called before the first answer and again after it with the count of finished requests;
    // returning false stops the update. The first call makes the list one long and returns true,
    // the second makes it two long and returns false.
    stopAtSecond.turn = [&](std::size_t done, std::size_t all, const std::string& current) {
        turns.push_back(std::to_string(done) + "/" + std::to_string(all) + " " + current);
        return turns.size() < 2;
    };
    // The symbol source after it would name the securities without a
    // symbol; after Abbrechen it is not planned at all.
    const PriceUpdateSummary summary = Update(
        {{0, "Q", server.Url("/{WKN}"), true}, {0, "Symbole", server.Url("/s/{SYMBOL}"), true}},
        stopAtSecond);
    EXPECT_TRUE(summary.cancelled);
    // Exactly two: after the false no further turn is given.
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0], "0/3 BASF");
    // Only the count is compared, not which of the two open securities is named beside it.
    EXPECT_EQ(turns[1].substr(0, 4), "1/3 ");
    EXPECT_EQ(testing::PriceOf(content_, "515100"), RoundToReal48(testing::kBasfClose));
    EXPECT_EQ(testing::PriceOf(content_, "723610"), 650);
    EXPECT_EQ(testing::PriceOf(content_, "850471"), 150);
    // Both rows of the BASF history are archived, so the archive gains 2 prices while a single
    // position changes. The two dropped requests stay in the total of 3.
    EXPECT_EQ(PriceUpdateText(summary),
              (std::vector<std::string>{
                  "1 Position hat einen neuen Kurs.", "2 Kurse ins Kursarchiv übernommen.",
                  "1 von 3 Abfragen beantwortet.",
                  "Abgebrochen; was bis dahin vollständig ankam, ist gebucht."}));
}

TEST_F(InternetUpdateTest, NothingIsFetchedWithoutSourcesSecuritiesOrFetcher) {
    // A module that cannot be loaded leaves an object with an error text, which the summary then
    // quotes.
    const Fetcher missing("/nonexistent/falbrix-fetch.so");
    struct Case {
        const char* what;
        std::vector<PriceSourceEntry> sources;
        bool emptyPortfolio;
        const Fetcher* fetcher;
        std::string error;
    };
    const Case cases[] = {
        {"no active source",
         {{0, "Q", "https://q.test/{WKN}", false}},
         false,
         &fetcher_,
         "Es ist keine aktive Kursquelle eingetragen."},
        {"no security",
         {{0, "Q", "https://q.test/{WKN}", true}},
         true,
         &fetcher_,
         "Das Depot enthält kein Wertpapier mit WKN."},
        {"no fetcher",
         {{0, "Q", "https://q.test/{WKN}", true}},
         false,
         &missing,
         "Das Abrufmodul kann nicht geladen werden (" + missing.Error() + ")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, so the case without securities can use an empty portfolio and leave
        // content_ as it is.
        PortfolioFileContent content = c.emptyPortfolio ? PortfolioFileContent{} : content_;
        PriceRequestPlan plan(c.sources, HeldSecurities(content, {}));
        // No archive is given; the update ends with its error before it would have anything to
        // archive.
        PriceUpdateTarget target{&content, &currencies_, {}};
        const PriceUpdateSummary summary = UpdatePrices(*c.fetcher, settings_, plan, target);
        EXPECT_EQ(summary.error, c.error);
        EXPECT_EQ(summary.requests, 0u);
        // The error stands alone, without the lines of counts, which would all be zero.
        EXPECT_EQ(PriceUpdateText(summary), std::vector<std::string>{c.error});
    }
}

TEST_F(InternetUpdateTest, ATestOfASourceShowsThePriceItFindsOrWhyNone) {
    TestHttpServer server;
    server.Serve("/515100", TestAnswer::Ok(testing::kBasfHistory));
    server.Serve("/BA", TestAnswer::Ok(testing::kBoeingHistory));
    server.Serve("/liste", TestAnswer::Ok(testing::kPriceList));
    // "61.200" reads 61,2 or 61200; the position's price of 55 decides, as
    // it does for the update.
    server.Serve("/mehrdeutig", TestAnswer::Ok("WKN;Kurs\r\n515100;61.200\r\n"));
    // The identifiers come with the security itself, so the symbol BA works although the archive
    // holds none.
    const HeldSecurity basf{"BASF", {"515100", "", ""}}, siemens{"Siemens", {"723610", "", ""}},
        boeing{"Boeing", {"850471", "", "BA"}};
    struct Case {
        const char* address;
        HeldSecurity security;
        std::string shown;
    };
    // Siemens by WKN gets a 404 because the server has no such path, while BASF by symbol fails
    // before any request is sent. The ambiguous list has no date column, so its price is dated
    // with the fixed current day, 16.12.26.
    const Case cases[] = {
        {"/{WKN}", basf, "Quelle T, WKN 515100: Kurs 61,20 vom 15.12.26"},
        {"/{SYMBOL}", boeing, "Quelle T, WKN 850471: Kurs 182,40 vom 15.12.26"},
        {"/liste", siemens, "Quelle T, WKN 723610: Kurs 701,50 vom 15.12.26"},
        {"/liste", basf, "Quelle T, WKN 515100: kein Kurs dieses Wertpapiers in der Antwort"},
        {"/{WKN}", siemens, "Quelle T, WKN 723610: HTTP-Status 404"},
        {"/{SYMBOL}", basf, "Quelle T, WKN 515100: kein Symbol bekannt"},
        {"/mehrdeutig", basf, "Quelle T, WKN 515100: Kurs 61,20 vom 16.12.26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const PriceSourceEntry source{0, "T", server.Url(c.address), true};
        EXPECT_EQ(
            TestPriceSource(fetcher_, settings_, source, c.security, content_, currencies_, {}),
            c.shown);
    }
    EXPECT_EQ(testing::PriceOf(content_, "515100"), 55);  // only a copy was booked
}

// The ECB's files: the daily rates always, the history the first time and
// once the archive's newest rate is older than 30 days.
TEST(RateUpdate, TheHistoryIsFetchedWhenTheArchiveLacksRecentRates) {
    const Fetcher fetcher(FALBRIX_FETCH_MODULE);
    ASSERT_TRUE(fetcher.Loaded()) << fetcher.Error();
    testing::TempDir dir;
    std::string error;
    const auto archive = PriceArchive::OpenOrCreate(dir.File(kArchiveFileName), error);
    ASSERT_NE(archive, nullptr) << error;
    TestHttpServer server;
    server.Serve("/daily.xml", TestAnswer::Ok(testing::EcbDailyXml("2026-12-16", 1.0523)));
    server.Serve("/hist.zip", TestAnswer::Ok(testing::EcbHistoryZip()));
    InternetSettings settings;
    settings.ecbDaily = server.Url("/daily.xml");
    settings.ecbHistory = server.Url("/hist.zip");
    settings.fetch = Quick();
    struct Step {
        CalendarDate today;
        bool history;
        std::size_t archived;
    };
    // The newest rate is of 16.12.2026. On 15.1.2027 it is 15 + 15 = 30 days old, which is still
    // recent enough; on 16.1.2027 it is 31 days old and the history is fetched again. The daily
    // file adds 3 rates at every step, counted even when the archive already has them.
    const Step steps[] = {
        {{16, 12, 2026}, true, 3 + testing::kEcbHistoryRates},  // the first time
        {{16, 12, 2026}, false, 3},
        {{15, 1, 2027}, false, 3},  // 30 days after the newest rate
        {{16, 1, 2027}, true, 3 + testing::kEcbHistoryRates},
    };
    std::size_t histories = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.today.day) + "." + std::to_string(step.today.month));
        // The day changes from step to step, so the clock is replaced for one round of the loop
        // and put back at its end.
        ScopedClock clock(std::make_shared<FixedClock>(step.today));
        CurrencyTable table = CurrencyTable::Defaults();
        const RateUpdateSummary summary =
            UpdateRates(fetcher, settings, table, table.Code(0), archive.get());
        // The server lives through all steps and keeps every request, so its count is compared
        // with a running total: 1, 1, 1, 2.
        histories += step.history;
        EXPECT_EQ(summary.historyAsked, step.history);
        EXPECT_EQ(summary.requests, step.history ? 2u : 1u);
        EXPECT_EQ(summary.answered, summary.requests);
        EXPECT_EQ(summary.ratesArchived, step.archived);
        ASSERT_TRUE(summary.applied);
        EXPECT_EQ(summary.applied->date, "2026-12-16");
        // The file gives units per euro, the table the value of one unit in its own base currency.
        // The expected rate is therefore a quotient: 1.95583 / 1.0523, about 1.8586.
        EXPECT_NEAR(table.Rate(1), 1.95583 / 1.0523, 1e-9) << table.Code(1);
        std::size_t asked = 0;
        for (const auto& request : server.Requests()) asked += request.target == "/hist.zip";
        EXPECT_EQ(asked, histories);
    }
    // The daily file was taken four times and the history twice, yet four days are held: a day
    // that arrives again does not add a second entry.
    EXPECT_EQ(archive->Rates("USD").size(), 4u);
    EXPECT_EQ(archive->NewestRateDay(), DayOfDateText("16.12.26"));
}

// A history that failed is asked again the next time, though the daily
// rates it brought are recent.
TEST(RateUpdate, AHistoryThatFailedIsAskedAgain) {
    const Fetcher fetcher(FALBRIX_FETCH_MODULE);
    ASSERT_TRUE(fetcher.Loaded()) << fetcher.Error();
    testing::Today today(16, 12, 2026);
    testing::TempDir dir;
    std::string error;
    // Opened outside the loop, because what one run leaves in the archive decides whether the next
    // one asks for the history.
    const auto archive = PriceArchive::OpenOrCreate(dir.File(kArchiveFileName), error);
    ASSERT_NE(archive, nullptr) << error;
    InternetSettings settings;
    settings.fetch = Quick();
    // Run 0 asks and gets a 503, run 1 asks again and succeeds, run 2 has no need to. The age of
    // the newest rate cannot cause the second request, as the daily rates are of the current day.
    const bool asked[] = {true, true, false};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        TestHttpServer server;
        server.Serve("/d", TestAnswer::Ok(testing::EcbDailyXml("2026-12-16", 1.0523)));
        server.Serve("/h",
                     run == 0 ? TestAnswer::Status(503) : TestAnswer::Ok(testing::EcbHistoryZip()));
        settings.ecbDaily = server.Url("/d");
        settings.ecbHistory = server.Url("/h");
        CurrencyTable table = CurrencyTable::Defaults();
        const RateUpdateSummary summary =
            UpdateRates(fetcher, settings, table, table.Code(0), archive.get());
        EXPECT_EQ(summary.historyAsked, asked[run]);
        // Run 0 has the daily file alone answered, 0 + 1 = 1; run 1 has both, 1 + 1 = 2; run 2
        // asks for the daily file only, which gives 1.
        EXPECT_EQ(summary.answered, asked[run] ? static_cast<std::size_t>(run) + 1 : 1u);
    }
    EXPECT_EQ(archive->OldestRateDay(), DayOfDateText("04.01.99"));
}

TEST(RateUpdate, WhatArrivedIsTakenAndWhatFailedIsNamed) {
    const Fetcher fetcher(FALBRIX_FETCH_MODULE);
    ASSERT_TRUE(fetcher.Loaded()) << fetcher.Error();
    testing::Today today(16, 12, 2026);
    struct Case {
        const char* what;
        TestAnswer daily, history;
        bool archive;
        std::size_t requests, answered;
        std::string date;               // of the rates the table took; empty: none
        std::vector<std::string> rows;  // their beginnings
    };
    const TestAnswer daily = TestAnswer::Ok(testing::EcbDailyXml("2026-12-16", 1.0523));
    const TestAnswer history = TestAnswer::Ok(testing::EcbHistoryZip());
    // Without the daily file the table takes the newest day of the history, 2026-12-15. The broken
    // history starts with the mark of a ZIP file, so it fails as an archive and not as an unknown
    // kind of file. When both fail, the history's row comes first. Without an archive the history
    // is not even requested, hence one request and no row.
    const Case cases[] = {
        {"the daily rates missing",
         TestAnswer::Status(404),
         history,
         true,
         2,
         1,
         "2026-12-15",
         {"EZB, Tageskurse: HTTP-Status 404"}},
        {"the history not a rate file",
         daily,
         TestAnswer::Ok("PK\3\4kaputt"),
         true,
         2,
         1,
         "2026-12-16",
         {"EZB, Kursgeschichte: Die ZIP-Datei"}},
        {"both missing",
         TestAnswer::Status(404),
         TestAnswer::Status(503),
         true,
         2,
         0,
         "",
         {"EZB, Kursgeschichte: HTTP-Status 503", "EZB, Tageskurse: HTTP-Status 404"}},
        {"no archive to keep the history", daily, history, false, 1, 1, "2026-12-16", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        std::string error;
        auto archive =
            c.archive ? PriceArchive::OpenOrCreate(dir.File(kArchiveFileName), error) : nullptr;
        TestHttpServer server;
        server.Serve("/d", c.daily);
        server.Serve("/h", c.history);
        InternetSettings settings;
        settings.ecbDaily = server.Url("/d");
        settings.ecbHistory = server.Url("/h");
        settings.fetch = Quick();
        CurrencyTable table = CurrencyTable::Defaults();
        // Kept for the case in which nothing arrives: the table must then still have exactly this
        // rate.
        const double before = table.Rate(1);
        const RateUpdateSummary summary =
            UpdateRates(fetcher, settings, table, table.Code(0), archive.get());
        EXPECT_EQ(summary.requests, c.requests);
        EXPECT_EQ(summary.answered, c.answered);
        EXPECT_EQ(summary.applied ? summary.applied->date : "", c.date);
        // The last day of the history has 1.04 units per euro, the daily file 1.0523. The rates
        // come to about 1.8806 and 1.8586, far enough apart to show which file the table was
        // filled from.
        const double perEuro = c.date == "2026-12-15" ? 1.04 : 1.0523;
        EXPECT_NEAR(table.Rate(1), c.date.empty() ? before : 1.95583 / perEuro, 1e-9);
        ASSERT_EQ(summary.rows.size(), c.rows.size()) << ::testing::PrintToString(summary.rows);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(summary.rows[i].substr(0, c.rows[i].size()), c.rows[i]) << summary.rows[i];
        // The first line says that the table is unchanged exactly when no rates were taken; a
        // failed file alone does not bring it up, as the first two cases show.
        EXPECT_EQ(RateUpdateText(summary, table)[0] == "Die Währungstabelle wurde nicht geändert.",
                  c.date.empty());
    }
}

}  // namespace
}  // namespace falbrix
