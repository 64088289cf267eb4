// The fetcher module, loaded as the program loads it, against servers of
// the test on 127.0.0.1. No request leaves the machine (loopback_only.h);
// the one test that uses a proxy names one of its own.
#include "data/fetch.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/fetch_module.h"
#include "support/http_test_server.h"
#include "support/loopback_only.h"
#include "support/temp_dir.h"

namespace falbrix {
namespace {

using std::chrono::milliseconds;
using testing::GeneratedBody;
using testing::TestAnswer;
using testing::TestCertificate;
using testing::TestHttpServer;

// An environment variable set for one test; only while no batch runs, as
// libcurl reads them on its worker.
class ScopedVariable {
  public:
    // The old value is copied before the variable is changed, because setenv and unsetenv may
    // invalidate the pointer getenv returned. A null value removes the variable for the lifetime
    // of the object.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // left behind as an empty one, which a reader of the environment could take for a setting.
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, and the destructor uses it again, so the name has to outlive the
    // object. The string literals passed in these tests do.
    const char* name_;
    std::optional<std::string> old_;
};

// Settings that leave the per-host limit out of tests about something else;
// a fault that lets an endless answer through ends in seconds, not in a
// minute of bytes.
FetchSettings Unthrottled() {
    FetchSettings settings;
    settings.perHostPerSecond = 1000;
    settings.answerTimeout = std::chrono::seconds(10);
    return settings;
}

// Common ground of the tests that fetch. GoogleTest builds a new fixture for each test, so each
// one gets its own Fetcher, made from the module path the build passes in. Most tests go through
// Run or RunOne, which wait for the end; a test that watches or cancels a running batch calls
// Start itself.
class FetchTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so a module that did not load is
    // reported once with its reason and not as a row of odd fetch results.
    void SetUp() override { ASSERT_TRUE(fetcher_.Loaded()) << fetcher_.Error(); }

    std::unique_ptr<FetchBatch> Start(std::vector<FetchRequest> requests,
                                      const FetchSettings& settings) {
        return fetcher_.Start(std::move(requests), settings);
    }

    // Every result of the batch, in the order of the requests.
    std::vector<FetchResult> Run(std::vector<FetchRequest> requests,
                                 const FetchSettings& settings) {
        // Counted before the move below, after which the vector can no longer be relied on to hold
        // the requests.
        const std::size_t count = requests.size();
        std::unique_ptr<FetchBatch> batch = Start(std::move(requests), settings);
        if (!batch) return {};
        // The wait is bounded so that a batch that never ends fails the test and does not hang it.
        // The failure is not fatal: whatever finished is still collected, and the count below
        // reports the gap.
        EXPECT_TRUE(batch->Wait(std::chrono::seconds(60)));
        std::vector<FetchResult> results = batch->TakeFinished();
        EXPECT_EQ(results.size(), count);
        // Requests run side by side and may finish in another order than they were given. Sorting
        // by index lets callers compare results[i] with the i-th request.
        std::sort(results.begin(), results.end(),
                  [](const FetchResult& a, const FetchResult& b) { return a.index < b.index; });
        return results;
    }

    FetchResult RunOne(const std::string& url, const FetchSettings& settings) {
        std::vector<FetchResult> results = Run({{url, "eins"}}, settings);
        return results.empty() ? FetchResult{} : results.front();
    }

    const Fetcher fetcher_{FALBRIX_FETCH_MODULE};
};

// Builds a result that carries nothing but the outcome, to borrow the program's own error text for
// it. The number is added so that the enumerator can be found even where the text alone does not
// tell which one it is.
std::string OutcomeName(FetchOutcome outcome) {
    FetchResult result;
    result.outcome = outcome;
    return FetchErrorText(result) + " (" + std::to_string(static_cast<int>(outcome)) + ")";
}

// Not fatal, so a loop over cases goes on after a mismatch and reports the others too. The message
// adds the address and the detail text, which a bare comparison of enumerators would leave out.
void ExpectOutcome(const FetchResult& result, FetchOutcome outcome) {
    EXPECT_EQ(result.outcome, outcome)
        << "got " << OutcomeName(result.outcome) << " for " << result.url << ": " << result.detail;
}

// All cases go out in a single batch against one server, so an answer that breaks off or never
// ends must not disturb its neighbours. Only the cookie check needs a second batch, as it depends
// on an earlier answer having arrived.
TEST_F(FetchTest, AnswersAndRefusalsOfOneServer) {
    TestHttpServer server;
    struct Case {
        const char* target;
        TestAnswer answer;
        FetchOutcome outcome;
        int status;
        std::string body;
    };
    TestAnswer chunked = TestAnswer::Ok("515100;Kurs;12,34\n");
    chunked.length = TestAnswer::Length::kChunked;
    TestAnswer untilClose = TestAnswer::Ok("bis zum Ende\n");
    untilClose.length = TestAnswer::Length::kUntilClose;
    // Breaks off after 400 of 1000 bytes. With an announced length the client sees that 600 bytes
    // are missing; in the chunked copy below it is the closing chunk that never comes. Both must
    // be told apart from a complete file.
    TestAnswer cut = TestAnswer::Ok(GeneratedBody(1000));
    cut.cutAfter = 400;
    TestAnswer cutChunked = cut;
    cutChunked.length = TestAnswer::Length::kChunked;
    TestAnswer endlessNotFound = TestAnswer::Status(404);
    endlessNotFound.endless = true;
    TestAnswer cookie = TestAnswer::Ok("mit Keks");
    cookie.headers.emplace_back("Set-Cookie", "sitzung=geheim; Path=/");
    // Sets its cookie on the redirect itself, so the very next request, made within the same
    // fetch, would already carry it if cookies were kept.
    TestAnswer cookieOnTheWay = TestAnswer::Redirect("/kurse.csv");
    cookieOnTheWay.headers.emplace_back("Set-Cookie", "weg=geheim; Path=/");
    const Case cases[] = {
        {"/kurse.csv", TestAnswer::Ok("WKN;Kurs\n515100;12,34\n"), FetchOutcome::kAnswered, 200,
         "WKN;Kurs\n515100;12,34\n"},
        {"/leer", TestAnswer::Ok(""), FetchOutcome::kAnswered, 200, ""},
        {"/stueckweise", chunked, FetchOutcome::kAnswered, 200, "515100;Kurs;12,34\n"},
        // Its end is the connection's: a cut one would read the same.
        {"/bis-zum-ende", untilClose, FetchOutcome::kCut, 200, ""},
        {"/fehlt", TestAnswer::Status(404, "nicht da"), FetchOutcome::kHttpStatus, 404, ""},
        {"/kaputt", TestAnswer::Status(500, "Fehler"), FetchOutcome::kHttpStatus, 500, ""},
        // Only 200 hands a file on.
        {"/nichts", TestAnswer::Status(204), FetchOutcome::kHttpStatus, 204, ""},
        // A refusal with an endless page is stopped and still a refusal.
        {"/fehlt-endlos", endlessNotFound, FetchOutcome::kHttpStatus, 404, ""},
        {"/abgerissen", cut, FetchOutcome::kCut, 200, ""},
        {"/abgerissen-stueckweise", cutChunked, FetchOutcome::kCut, 200, ""},
        {"/ohne-ziel", TestAnswer::Status(302), FetchOutcome::kHttpStatus, 302, ""},
        {"/nach-ftp", TestAnswer::Redirect("ftp://127.0.0.1/kurse.csv"), FetchOutcome::kNotAllowed,
         302, ""},
        {"/relativ", TestAnswer::Redirect("/kurse.csv", 301), FetchOutcome::kAnswered, 200,
         "WKN;Kurs\n515100;12,34\n"},
        {"/keks", cookie, FetchOutcome::kAnswered, 200, "mit Keks"},
        {"/keks-unterwegs", cookieOnTheWay, FetchOutcome::kAnswered, 200,
         "WKN;Kurs\n515100;12,34\n"},
    };
    std::vector<FetchRequest> requests;
    for (const Case& c : cases) {
        server.Serve(c.target, c.answer);
        // The target doubles as the tag, which lets the loop below check that a result still
        // belongs to the request at its index.
        requests.push_back({server.Url(c.target), c.target});
    }
    // After the cookie's answer, so that a kept cookie would be sent.
    server.Serve("/nach-keks", TestAnswer::Ok("danach"));
    const std::vector<FetchResult> results = Run(std::move(requests), Unthrottled());
    // Fatal, because the loop below indexes results by the position of the case and would read
    // past the end if one were missing.
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.target);
        EXPECT_EQ(results[i].tag, c.target);
        ExpectOutcome(results[i], c.outcome);
        // The status is that of the last answer received: 200 after the followed redirect of
        // /relativ, but 302 for /nach-ftp, where the redirect itself was refused.
        EXPECT_EQ(results[i].httpStatus, c.status);
        // A body is handed on only with kAnswered. The 400 bytes that did arrive of a cut answer
        // are dropped, and so is the text of an error page such as "nicht da".
        EXPECT_EQ(results[i].body, c.body);
    }

    const FetchResult after = RunOne(server.Url("/nach-keks"), Unthrottled());
    ExpectOutcome(after, FetchOutcome::kAnswered);
    // Looks at every request the server saw, including those made by following redirects, and not
    // just at the last one.
    for (const testing::SeenRequest& seen : server.Requests()) {
        SCOPED_TRACE(seen.target);
        EXPECT_EQ(seen.method, "GET");
        EXPECT_EQ(seen.Header("Cookie"), "");
        EXPECT_EQ(seen.Header("Authorization"), "");
    }
}

TEST_F(FetchTest, RedirectsAreFollowedFiveTimesAndNoMore) {
    TestHttpServer server;
    struct Case {
        int redirects;
        int allowed;
        FetchOutcome outcome;
    };
    // With 6 redirects and 5 allowed, /r6-5-0 to /r6-5-5 are asked for and the redirect in the
    // last of these is refused, so /r6-5-6 is never requested. With 0 allowed, the first redirect
    // already ends the fetch.
    const Case cases[] = {
        {0, 5, FetchOutcome::kAnswered},
        {5, 5, FetchOutcome::kAnswered},
        {6, 5, FetchOutcome::kTooManyRedirects},
        {1, 0, FetchOutcome::kTooManyRedirects},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.redirects) + " redirects, " + std::to_string(c.allowed) +
                     " allowed");
        // All cases share one server and its list of requests. The two numbers in the prefix keep
        // the chains apart, so that the count below takes in this case alone.
        const std::string prefix =
            "/r" + std::to_string(c.redirects) + "-" + std::to_string(c.allowed) + "-";
        // Each step points to the next one by a full address, with 302 and 307 taking turns so
        // that both kinds of redirect are covered.
        for (int i = 0; i < c.redirects; ++i)
            server.Serve(prefix + std::to_string(i),
                         TestAnswer::Redirect(server.Url(prefix + std::to_string(i + 1)),
                                              i % 2 ? 307 : 302));
        server.Serve(prefix + std::to_string(c.redirects), TestAnswer::Ok("am Ziel"));
        FetchSettings settings = Unthrottled();
        settings.redirects = c.allowed;
        const FetchResult result = RunOne(server.Url(prefix + "0"), settings);
        ExpectOutcome(result, c.outcome);
        EXPECT_EQ(result.body, c.outcome == FetchOutcome::kAnswered ? "am Ziel" : "");
        // The result names the address that was asked for, not the one at which the redirects
        // ended.
        EXPECT_EQ(result.url, server.Url(prefix + "0"));
        // No request beyond the last redirect allowed.
        const auto requests = server.Requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const testing::SeenRequest& seen) {
                                    // rfind with position 0 can match only at the start, so this
                                    // tests whether the target begins with the prefix.
                                    return seen.target.rfind(prefix, 0) == 0;
                                }),
                  std::min(c.redirects, c.allowed) + 1);
    }
}

TEST_F(FetchTest, AnswersAreBoundedInSize) {
    TestHttpServer server;
    constexpr std::size_t kMiB = 1u << 20;
    struct Case {
        const char* target;
        std::size_t limit;
        std::uint64_t bytes;
        bool endless;
        TestAnswer::Length length;
        FetchOutcome outcome;
    };
    // Pairs of exactly the limit and one byte more pin the bound as inclusive. The case
    // /eins-zu-viel-bis-zum-ende ends with its connection, which at a permitted size would give
    // kCut; passing the limit comes first. The 1 TiB of /riesig could not be read within the ten
    // seconds of Unthrottled, so kTooLarge has to come well before the end of the body.
    const Case cases[] = {
        {"/genau", kMiB, kMiB, false, TestAnswer::Length::kAnnounced, FetchOutcome::kAnswered},
        {"/genau-stueckweise", kMiB, kMiB, false, TestAnswer::Length::kChunked,
         FetchOutcome::kAnswered},
        {"/eins-zu-viel", kMiB, kMiB + 1, false, TestAnswer::Length::kAnnounced,
         FetchOutcome::kTooLarge},
        // Nothing announced: the bytes are counted as they come.
        {"/eins-zu-viel-stueckweise", kMiB, kMiB + 1, false, TestAnswer::Length::kChunked,
         FetchOutcome::kTooLarge},
        {"/eins-zu-viel-bis-zum-ende", kMiB, kMiB + 1, false, TestAnswer::Length::kUntilClose,
         FetchOutcome::kTooLarge},
        {"/riesig", kMiB, std::uint64_t{1} << 40, false, TestAnswer::Length::kAnnounced,
         FetchOutcome::kTooLarge},
        {"/endlos", kMiB, 0, true, TestAnswer::Length::kUntilClose, FetchOutcome::kTooLarge},
        // The program's own limit, 16 MiB.
        {"/16-mib", 16 * kMiB, 16 * kMiB, false, TestAnswer::Length::kChunked,
         FetchOutcome::kAnswered},
        {"/16-mib-und-eins", 16 * kMiB, 16 * kMiB + 1, false, TestAnswer::Length::kChunked,
         FetchOutcome::kTooLarge},
        {"/16-mib-endlos", 16 * kMiB, 0, true, TestAnswer::Length::kUntilClose,
         FetchOutcome::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TestAnswer answer;
        answer.generated = c.bytes;
        answer.endless = c.endless;
        answer.length = c.length;
        server.Serve(c.target, answer);
        FetchSettings settings = Unthrottled();
        settings.answerLimit = c.limit;
        const FetchResult result = RunOne(server.Url(c.target), settings);
        ExpectOutcome(result, c.outcome);
        if (c.outcome == FetchOutcome::kAnswered) {
            EXPECT_EQ(result.body.size(), c.bytes);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a
            // mismatch, here up to 16 MiB each. The size is checked on its own line, so a wrong
            // length still shows its numbers.
            EXPECT_TRUE(result.body == GeneratedBody(c.bytes));
        } else {
            EXPECT_EQ(result.body, "");
        }
    }
    // The loop sets the limit itself in every case, so the default needs a check of its own.
    EXPECT_EQ(FetchSettings{}.answerLimit, 16 * kMiB);
}

TEST_F(FetchTest, AnAnswerSlowerThanItsBoundTimesOut) {
    TestHttpServer server;
    TestAnswer late = TestAnswer::Ok("zu spät");
    late.delay = milliseconds(5000);
    server.Serve("/spaet", late);
    FetchSettings settings = Unthrottled();
    // The bound of 300 ms lies far below the server's delay of 5000 ms. The 4500 ms allowed
    // further down leave a slow machine ample time and still prove that the answer was not waited
    // for.
    settings.answerTimeout = milliseconds(300);
    const auto began = std::chrono::steady_clock::now();
    const FetchResult result = RunOne(server.Url("/spaet"), settings);
    ExpectOutcome(result, FetchOutcome::kTimeout);
    EXPECT_EQ(result.body, "");
    // Ended by the bound, long before the server would have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - began, milliseconds(4500));
    // The test replaces the answer bound and never reaches the connect bound, so the defaults the
    // program runs with are pinned here.
    EXPECT_EQ(FetchSettings{}.answerTimeout, std::chrono::seconds(60));
    EXPECT_EQ(FetchSettings{}.connectTimeout, std::chrono::seconds(10));
}

// A port bound but not listening: nothing else can take it while the
// test runs, and a connection to it is refused.
class ClosedPort {
  public:
    // Port 0 in the zeroed address lets the system pick a free port, and getsockname then tells
    // which one it was. If a call fails, Port() stays 0, which the test using this class checks
    // before it goes on.
    ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(socket_); }
    int Port() const { return port_; }

  private:
    int socket_;
    int port_ = 0;
};

TEST_F(FetchTest, ARefusedConnectionFails) {
    // Has to live until the fetch is over: its destructor gives the port back, and another process
    // could then listen on it.
    const ClosedPort closed;
    ASSERT_GT(closed.Port(), 0);
    const FetchResult result =
        RunOne("http://127.0.0.1:" + std::to_string(closed.Port()) + "/kurse.csv", Unthrottled());
    ExpectOutcome(result, FetchOutcome::kConnectionFailed);
    // No HTTP answer ever came, so there is no status to report and the field stays 0.
    EXPECT_EQ(result.httpStatus, 0);
}

TEST_F(FetchTest, OnlyHttpAndHttpsAddressesAreFetched) {
    TestHttpServer server;
    server.Serve("/kurse.csv", TestAnswer::Ok("ok"));
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string url;
        FetchOutcome outcome;
    };
    // The ftp and gopher addresses, and the one without a scheme, carry the port of a live server,
    // so a wrongly permitted fetch could show up there. An address without a scheme is refused
    // although libcurl by itself would guess one. The last case shows that the case of the
    // scheme's letters does not matter.
    const Case cases[] = {
        {"ftp://127.0.0.1:" + port + "/kurse.csv", FetchOutcome::kNotAllowed},
        {"file:///etc/hostname", FetchOutcome::kNotAllowed},
        {"gopher://127.0.0.1:" + port + "/kurse.csv", FetchOutcome::kNotAllowed},
        {"127.0.0.1:" + port + "/kurse.csv", FetchOutcome::kNotAllowed},
        {"", FetchOutcome::kNotAllowed},
        {"http://", FetchOutcome::kNotAllowed},
        {"HTTP://127.0.0.1:" + port + "/kurse.csv", FetchOutcome::kAnswered},
    };
    std::vector<FetchRequest> requests;
    for (const Case& c : cases) requests.push_back({c.url, c.url});
    const std::vector<FetchResult> results = Run(std::move(requests), Unthrottled());
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        ExpectOutcome(results[i], cases[i].outcome);
    }
    EXPECT_EQ(server.Requests().size(), 1u);
}

// Adds a server with TLS and a plain one beside it, for redirects between the two. The certificate
// of the secure server also serves as the CA file, so settings that name this file trust it, while
// settings without it fall back on the default certificates and do not.
class HttpsTest : public FetchTest {
  protected:
    void SetUp() override {
        // The base part loads and checks the module. If its assertion fails, only that function
        // returns and the lines below still run, but GoogleTest then skips the test body.
        FetchTest::SetUp();
        const std::string ca = dir_.File("ca.pem");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before any fetch reads it.
        std::ofstream(ca) << certificate_.certificatePem;
        trusting_ = Unthrottled();
        trusting_.caBundle = ca;
    }

    testing::TempDir dir_;
    // Has to stay above secure_: members are initialised in the order of their declaration, and
    // the server is built from this certificate.
    const TestCertificate certificate_ = TestCertificate::ForLoopback();
    TestHttpServer secure_{certificate_};
    TestHttpServer plain_;
    FetchSettings trusting_;
};

TEST_F(HttpsTest, TheCertificateIsCheckedAndHttpsNeverFallsBackToHttp) {
    // Both servers offer /kurse.csv, with different bodies, so the body of a result tells which of
    // them answered at the end of a redirect.
    secure_.Serve("/kurse.csv", TestAnswer::Ok("sicher"));
    secure_.Serve("/weiter", TestAnswer::Redirect(secure_.Url("/kurse.csv")));
    secure_.Serve("/nach-http", TestAnswer::Redirect(plain_.Url("/kurse.csv")));
    TestAnswer cut = TestAnswer::Ok(GeneratedBody(1000));
    cut.cutAfter = 400;
    secure_.Serve("/abgerissen", cut);
    plain_.Serve("/kurse.csv", TestAnswer::Ok("unsicher"));
    plain_.Serve("/nach-https", TestAnswer::Redirect(secure_.Url("/kurse.csv")));
    // Leads to the secure server under a host name its certificate does not cover. The CA file is
    // trusted in this case, so the name alone can cause the failure.
    const std::string falseName =
        "https://falsch.localhost:" + std::to_string(secure_.Port()) + "/kurse.csv";

    struct Case {
        const char* name;
        std::string url;
        bool trusted;
        FetchOutcome outcome;
        std::string body;
    };
    const Case cases[] = {
        {"trusted", secure_.Url("/kurse.csv"), true, FetchOutcome::kAnswered, "sicher"},
        {"the system's certificates", secure_.Url("/kurse.csv"), false, FetchOutcome::kTls, ""},
        {"a name the certificate lacks", falseName, true, FetchOutcome::kTls, ""},
        {"https to https", secure_.Url("/weiter"), true, FetchOutcome::kAnswered, "sicher"},
        {"https to http", secure_.Url("/nach-http"), true, FetchOutcome::kRedirectToHttp, ""},
        {"http to https", plain_.Url("/nach-https"), true, FetchOutcome::kAnswered, "sicher"},
        {"cut", secure_.Url("/abgerissen"), true, FetchOutcome::kCut, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The untrusted case differs only in lacking the CA file; address and server are the same
        // as in the trusted one.
        FetchSettings settings = c.trusted ? trusting_ : Unthrottled();
        // The false name reaches the same server, never a name server.
        settings.fixedAddresses = {"falsch.localhost:" + std::to_string(secure_.Port()) +
                                   ":127.0.0.1"};
        const FetchResult result = RunOne(c.url, settings);
        ExpectOutcome(result, c.outcome);
        EXPECT_EQ(result.body, c.body);
    }
    // The refused redirect was not followed.
    for (const testing::SeenRequest& seen : plain_.Requests()) EXPECT_NE(seen.target, "/kurse.csv");
}

TEST_F(FetchTest, AtMostFourRequestsRunAtOnce) {
    struct Case {
        int parallel;
        int requests;
    };
    // The first case takes the default of 4, which the next line pins. Each case needs three
    // rounds, for instance 10 requests as 4 + 4 + 2, so there are always requests left waiting for
    // a free place.
    const Case cases[] = {{FetchSettings{}.parallel, 10}, {2, 5}, {1, 3}};
    EXPECT_EQ(FetchSettings{}.parallel, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parallel) + " at once");
        // A new server for each case, since MostAtOnce keeps the highest count it has seen and an
        // earlier case with more in parallel would spoil a later one.
        TestHttpServer server;
        TestAnswer slow = TestAnswer::Ok("langsam");
        // Long enough that the requests allowed are under way together
        // before the first answer comes, even on a busy machine.
        slow.delay = milliseconds(1000);
        std::vector<FetchRequest> requests;
        for (int i = 0; i < c.requests; ++i) {
            const std::string target = "/langsam-" + std::to_string(i);
            server.Serve(target, slow);
            requests.push_back({server.Url(target), target});
        }
        FetchSettings settings = Unthrottled();
        settings.parallel = c.parallel;
        const std::vector<FetchResult> results = Run(std::move(requests), settings);
        for (const FetchResult& result : results) ExpectOutcome(result, FetchOutcome::kAnswered);
        // Never more than allowed; more than one where more are allowed (how
        // many got under way together before the first answer depends on the
        // machine's load).
        EXPECT_LE(server.MostAtOnce(), c.parallel);
        // With one at a time the lower bound is 1, otherwise 2. This catches a fetcher that runs
        // everything in sequence, which the upper bound alone would let pass.
        EXPECT_GE(server.MostAtOnce(), std::min(c.parallel, 2));
    }
}

TEST_F(FetchTest, AtMostTwoRequestsPerSecondGoToOneHost) {
    TestHttpServer server;
    server.Serve("/a", TestAnswer::Ok("a"));
    server.Serve("/b", TestAnswer::Ok("b"));
    // A second host name for the same server, never looked up.
    const std::string other = "zweiter.localhost:" + std::to_string(server.Port());
    std::vector<FetchRequest> requests;
    // Six requests at two per second have to spread over at least two seconds. The two for the
    // other name are queued last, so they come early only if a host that must wait does not hold
    // up the queue.
    for (int i = 0; i < 6; ++i) requests.push_back({server.Url("/a"), "a"});
    for (int i = 0; i < 2; ++i) requests.push_back({"http://" + other + "/b", "b"});
    // The plain defaults and not Unthrottled, as the limit per host is the very thing under test.
    FetchSettings settings;
    EXPECT_EQ(settings.perHostPerSecond, 2);
    settings.fixedAddresses = {other + ":127.0.0.1"};
    const std::vector<FetchResult> results = Run(std::move(requests), settings);
    for (const FetchResult& result : results) ExpectOutcome(result, FetchOutcome::kAnswered);

    std::vector<std::chrono::steady_clock::time_point> a, b;
    for (const testing::SeenRequest& seen : server.Requests())
        (seen.target == "/a" ? a : b).push_back(seen.arrived);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 2u);
    std::sort(a.begin(), a.end());
    // The client starts a third request to a host a full second after the
    // first; the server sees each start later by the time a local
    // connection takes, which the tolerance allows for.
    const milliseconds tolerance(200);
    // Checks each window of three starts, a[0] to a[2] up to a[3] to a[5], and not only the total
    // time, so a burst in the middle is caught as well. Writing i + 2 < size avoids a subtraction
    // that could wrap around in an unsigned type.
    for (std::size_t i = 0; i + 2 < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(a[i + 2] - a[i], std::chrono::seconds(1) - tolerance);
    }
    // The other host's requests did not wait behind the first host's.
    for (const auto& seen : b) EXPECT_LT(seen, a[2]);
}

// An update asks its sources one after the other, each a batch of its
// own: the host's pace holds across them.
TEST_F(FetchTest, TheHostsPaceHoldsFromOneBatchToTheNext) {
    TestHttpServer server;
    server.Serve("/a", TestAnswer::Ok("a"));
    // Whatever earlier tests asked of this host has left the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (int batch = 0; batch < 2; ++batch) {
        const std::vector<FetchResult> results =
            Run({{server.Url("/a"), "1"}, {server.Url("/a"), "2"}}, FetchSettings{});
        for (const FetchResult& result : results) ExpectOutcome(result, FetchOutcome::kAnswered);
    }
    std::vector<std::chrono::steady_clock::time_point> seen;
    for (const testing::SeenRequest& request : server.Requests()) seen.push_back(request.arrived);
    ASSERT_EQ(seen.size(), 4u);
    std::sort(seen.begin(), seen.end());
    // Each batch holds just the two requests a second permits, so neither would be slowed on its
    // own. The gap between the first and the third start can only come from a count kept across
    // batches.
    EXPECT_GE(seen[2] - seen[0], std::chrono::seconds(1) - milliseconds(200));
}

// Plain http only where the user wrote it: a redirect from an http address
// to http on another host is refused, to https it is followed.
TEST_F(FetchTest, AnHttpAddressIsNotRedirectedToAnotherHostInTheClear) {
    TestHttpServer server;
    const std::string other = "zweiter.localhost:" + std::to_string(server.Port());
    // The other name leads to the same server, where /ziel does exist. The refusal therefore
    // depends on the change of host name and not on a target that cannot be reached.
    server.Serve("/weg", TestAnswer::Redirect("http://" + other + "/ziel"));
    // A redirect without a host stays on the host the request named, so plain http is still
    // allowed here.
    server.Serve("/hier", TestAnswer::Redirect("/ziel"));
    server.Serve("/ziel", TestAnswer::Ok("ziel"));
    FetchSettings settings = Unthrottled();
    settings.fixedAddresses = {other + ":127.0.0.1"};
    const std::vector<FetchResult> results =
        Run({{server.Url("/weg"), "weg"}, {server.Url("/hier"), "hier"}}, settings);
    ASSERT_EQ(results.size(), 2u);
    ExpectOutcome(results[0], FetchOutcome::kRedirectToHttp);
    ExpectOutcome(results[1], FetchOutcome::kAnswered);
}

TEST_F(FetchTest, ACancelKeepsWhatFinishedAndEndsTheRest) {
    TestHttpServer server;
    server.Serve("/schnell", TestAnswer::Ok("schnell"));
    TestAnswer slow = TestAnswer::Ok("langsam");
    slow.delay = milliseconds(20'000);
    server.Serve("/langsam", slow);
    std::vector<FetchRequest> requests = {{server.Url("/schnell"), "0"}};
    // With four places, the fast request and three slow ones can start together; once the fast one
    // is done a fourth follows and the fifth still waits. The cancel thus meets requests in flight
    // as well as one not yet begun.
    for (int i = 1; i <= 5; ++i) requests.push_back({server.Url("/langsam"), std::to_string(i)});
    std::unique_ptr<FetchBatch> batch = Start(requests, Unthrottled());
    ASSERT_TRUE(batch);

    std::vector<FetchResult> results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Polls in short steps because Wait is for the whole batch, which the slow answers keep open.
    // The deadline turns a first result that never comes into a failed assertion instead of an
    // endless loop.
    while (results.empty() && std::chrono::steady_clock::now() < deadline) {
        batch->Wait(milliseconds(20));
        results = batch->TakeFinished();
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].index, 0u);
    ExpectOutcome(results[0], FetchOutcome::kAnswered);
    EXPECT_EQ(results[0].body, "schnell");
    FetchProgress progress = batch->Progress();
    // The finished result has already been taken, yet it still counts: progress follows what has
    // ended, not what is waiting to be collected.
    EXPECT_EQ(progress.done, 1u);
    EXPECT_EQ(progress.total, 6u);
    EXPECT_EQ(progress.current, "1");  // the oldest still in flight
    EXPECT_FALSE(progress.finished);

    batch->Cancel();
    // Far sooner than the server would answer.
    ASSERT_TRUE(batch->Wait(std::chrono::seconds(10)));
    std::vector<FetchResult> rest = batch->TakeFinished();
    ASSERT_EQ(rest.size(), 5u);
    for (const FetchResult& result : rest) {
        SCOPED_TRACE(result.tag);
        ExpectOutcome(result, FetchOutcome::kCancelled);
        EXPECT_EQ(result.body, "");
        // These results come straight from TakeFinished and are not sorted, so each is checked
        // against its own index. The tags were set to the request numbers above for this purpose.
        EXPECT_EQ(result.tag, std::to_string(result.index));
    }
    // Each result is handed out once; a second call does not repeat it.
    EXPECT_TRUE(batch->TakeFinished().empty());
    progress = batch->Progress();
    EXPECT_EQ(progress.done, 6u);
    EXPECT_EQ(progress.current, "");
    EXPECT_TRUE(progress.finished);
}

// The guard of every test: a host outside the machine is asked of the dead
// proxy on 127.0.0.1, never looked up or reached.
TEST_F(FetchTest, AHostElsewhereIsNeverReachedFromATest) {
    for (const char* address : {"http://kurse.example.org/liste.csv",
                                "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml"}) {
        SCOPED_TRACE(address);
        const std::vector<FetchResult> results = Run({{address, "x"}}, FetchSettings{});
        ASSERT_EQ(results.size(), 1u);
        ExpectOutcome(results[0], FetchOutcome::kConnectionFailed);
        // The outcome alone would also fit a direct attempt that failed. Only the proxy's address
        // in the detail text shows that the request was sent there.
        EXPECT_NE(results[0].detail.find("127.0.0.1 port 9"), std::string::npos)
            << results[0].detail;
    }
}

TEST_F(FetchTest, TheEnvironmentsProxyCarriesTheRequest) {
    TestHttpServer proxy, direct;
    // Should the proxy be passed by, the name still reaches a server of
    // the test, and the test sees it there.
    const std::string name = "kurse.invalid:" + std::to_string(direct.Port());
    // A client sends the full address in the request line when it talks to a proxy for plain http,
    // so the proxy has to serve that address as its target.
    proxy.Serve("http://" + name + "/liste.csv", TestAnswer::Ok("vom Proxy"));
    direct.Serve("/liste.csv", TestAnswer::Ok("am Proxy vorbei"));
    FetchSettings settings = Unthrottled();
    settings.fixedAddresses = {name + ":127.0.0.1"};
    FetchResult result;
    {
        // The block puts the environment back before the checks. RunOne returns only after waiting
        // for its batch, so the variables are normally in place for as long as the worker reads
        // them.
        const ScopedVariable proxyVariable("http_proxy", proxy.Url("").c_str());
        // Removed in both spellings, since a list inherited from the surroundings that covers this
        // host would lead the request past the proxy.
        const ScopedVariable noProxy("no_proxy", nullptr), noProxyUpper("NO_PROXY", nullptr);
        result = RunOne("http://" + name + "/liste.csv", settings);
    }
    ExpectOutcome(result, FetchOutcome::kAnswered);
    EXPECT_EQ(result.body, "vom Proxy");
    EXPECT_TRUE(direct.Requests().empty());
}

TEST_F(FetchTest, NoCredentialsComeFromNetrc) {
    TestHttpServer server;
    server.Serve("/kurse.csv", TestAnswer::Ok("ok"));
    testing::TempDir home;
    // The entry names exactly the host that is fetched. If the file were consulted, its login
    // would turn up as an Authorization header in the request checked below.
    std::ofstream(home.File(".netrc")) << "machine 127.0.0.1 login anleger password geheim\n";
    FetchResult result;
    {
        // HOME and NETRC both lead to the same file, so neither way of finding it goes untested.
        const ScopedVariable homeVariable("HOME", home.Path().c_str());
        const ScopedVariable netrc("NETRC", home.File(".netrc").c_str());
        result = RunOne(server.Url("/kurse.csv"), Unthrottled());
    }
    ExpectOutcome(result, FetchOutcome::kAnswered);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), "");
}

TEST(FetchModule, AModuleThatIsMissingOrOfAnotherKindIsRefused) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", dir.File(kFetchModuleFile), "No such file"},
        {"not a module", dir.File("leer.so"), ""},
        {"no entry point", FALBRIX_FETCH_NO_ENTRY, "has no entry point falbrix_fetch_module"},
        {"another version", FALBRIX_FETCH_OTHER_VERSION,
         "is of version 2, this program needs version 1"},
        {"no path", "", "the program's own folder is unknown"},
    };
    // The table above holds only the path; the empty file itself has to exist before the loop
    // tries to load it.
    std::ofstream(dir.File("leer.so")) << "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed load does not throw. The object remains usable, reports the reason through
        // Error() and answers Start with null, which is the case Run guards against.
        const Fetcher fetcher(c.path);
        EXPECT_FALSE(fetcher.Loaded());
        // Each reason follows the same opening words, and a result of 0 from rfind means that the
        // text begins with them.
        EXPECT_EQ(fetcher.Error().rfind("the internet fetcher cannot be loaded: ", 0), 0u)
            << fetcher.Error();
        EXPECT_NE(fetcher.Error().find(c.reason), std::string::npos) << fetcher.Error();
        EXPECT_EQ(fetcher.Start({{"http://127.0.0.1:1/", "x"}}), nullptr);
    }
    // Nothing lies beside the test program.
    EXPECT_FALSE(Fetcher::OfProgram().Loaded());
    // On Linux /proc/self/exe is a link to the running program, so the path expected in the
    // message is worked out here independently of OfProgram.
    EXPECT_NE(Fetcher::OfProgram().Error().find(
                  FetchModuleBeside(std::filesystem::read_symlink("/proc/self/exe").string())),
              std::string::npos)
        << Fetcher::OfProgram().Error();
}

TEST(FetchModule, LiesBesideEveryProgramThatFetches) {
    for (const std::string& program : {std::string(FALBRIX_CLI), std::string(FALBRIX_PROGRAM),
                                       std::string(FALBRIX_DIST_DIR) + "/FALBRIX.EXE"}) {
        SCOPED_TRACE(program);
        // Checked first and fatally, so that a program that was not built is not mistaken for a
        // module missing beside it.
        ASSERT_TRUE(std::filesystem::exists(program));
        const Fetcher fetcher(FetchModuleBeside(program));
        EXPECT_TRUE(fetcher.Loaded()) << fetcher.Error();
    }
}

}  // namespace
}  // namespace falbrix
