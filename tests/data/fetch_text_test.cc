// The user's texts of fetch results, for summary rows such as
// "Quelle X, WKN 515100: Zeitüberschreitung".
#include <gtest/gtest.h>

#include <string>

#include "data/fetch.h"

namespace falbrix {
namespace {

// Every case fills a FetchResult by hand, so the wording is checked without a request being made.
// Some outcomes appear more than once because their text also depends on the HTTP status, the
// settings or the URL.
TEST(FetchErrorText, EachOutcomeHasItsGermanText) {
    // A limit of 1u << 20, that is 1048576 bytes, must read "1 MB", so the text counts a megabyte
    // as 2^20 bytes.
    FetchSettings oneMegabyte;
    oneMegabyte.answerLimit = 1u << 20;
    // 1500 is no whole number of megabytes, so the text has to name the bytes instead of rounding.
    FetchSettings oddLimit;
    oddLimit.answerLimit = 1500;
    FetchSettings threeRedirects;
    threeRedirects.redirects = 3;
    struct Case {
        FetchOutcome outcome;
        int status;
        FetchSettings settings;
        const char* text;
        // Only one row overrides this URL. With the same kRedirectToHttp outcome, an https URL
        // gives the "von https auf http" text and an http URL the one about another host.
        const char* url = "https://127.0.0.1/kurse.csv";
    };
    const Case cases[] = {
        {FetchOutcome::kAnswered, 200, {}, ""},
        {FetchOutcome::kTimeout, 0, {}, "Zeitüberschreitung"},
        {FetchOutcome::kConnectionFailed, 0, {}, "Verbindung fehlgeschlagen"},
        {FetchOutcome::kTls, 0, {}, "Zertifikat nicht vertrauenswürdig"},
        {FetchOutcome::kHttpStatus, 404, {}, "HTTP-Status 404"},
        {FetchOutcome::kHttpStatus, 503, {}, "HTTP-Status 503"},
        {FetchOutcome::kTooLarge, 200, {}, "Antwort größer als 16 MB"},
        {FetchOutcome::kTooLarge, 200, oneMegabyte, "Antwort größer als 1 MB"},
        {FetchOutcome::kTooLarge, 200, oddLimit, "Antwort größer als 1500 Bytes"},
        {FetchOutcome::kRedirectToHttp, 302, {}, "Umleitung von https auf http abgelehnt"},
        {FetchOutcome::kRedirectToHttp,
         302,
         {},
         "Umleitung auf http bei einem anderen Rechner abgelehnt",
         "http://127.0.0.1/kurse.csv"},
        {FetchOutcome::kTooManyRedirects, 302, {}, "Mehr als 5 Umleitungen"},
        {FetchOutcome::kTooManyRedirects, 302, threeRedirects, "Mehr als 3 Umleitungen"},
        {FetchOutcome::kCut, 200, {}, "Antwort unvollständig, Verbindung vorzeitig beendet"},
        {FetchOutcome::kCancelled, 0, {}, "Abgebrochen"},
        {FetchOutcome::kNotAllowed, 0, {}, "Adresse nicht erlaubt (nur http und https)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FetchResult result;
        result.outcome = c.outcome;
        result.httpStatus = c.status;
        result.url = c.url;
        EXPECT_EQ(FetchErrorText(result, c.settings), c.text);
    }
}

}  // namespace
}  // namespace falbrix
