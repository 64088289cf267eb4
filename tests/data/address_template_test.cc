// The addresses of price sources, filled for one security.
#include "data/address_template.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace falbrix {
namespace {

// An empty optional means no address at all. One unknown key is enough for that even if the others
// could be filled: the row {ISIN}?wkn={WKN} has its WKN but no ISIN and yields nothing.
TEST(AddressTemplate, PlaceholdersAreFilledEncodedOrLeaveNoAddress) {
    // The keys stand in the order WKN, ISIN, symbol, as do the unnamed ones in the rows below.
    const SecurityKeys basf{"BASF11", "DE000BASF111", "BAS.DE"};
    struct Case {
        const char* pattern;
        SecurityKeys keys;
        std::optional<std::string> address;
    };
    // Escaping works on the bytes of a value, not on the pattern. The ü is two bytes in UTF-8 and
    // becomes %C3%BC, and a percent sign becomes %25 so that it cannot be read as the start of an
    // escape. The pattern's own ?, = and & stay as they are.
    const Case cases[] = {
        {"https://kurse.example/{WKN}.csv", basf, "https://kurse.example/BASF11.csv"},
        {"https://kurse.example/q?isin={ISIN}", basf, "https://kurse.example/q?isin=DE000BASF111"},
        {"https://kurse.example/q?s={SYMBOL}&f=csv", basf,
         "https://kurse.example/q?s=BAS.DE&f=csv"},
        {"https://k.example/{ISIN}/{WKN}/{ISIN}", basf,
         "https://k.example/DE000BASF111/BASF11/DE000BASF111"},
        // A value can neither end the path nor begin a query or a fragment.
        {"https://k.example/{SYMBOL}",
         {"", "", "A&B/C?D#E F"},
         "https://k.example/A%26B%2FC%3FD%23E%20F"},
        {"https://k.example/{SYMBOL}", {"", "", "^GDAXI"}, "https://k.example/%5EGDAXI"},
        {"https://k.example/{SYMBOL}", {"", "", "Mü%"}, "https://k.example/M%C3%BC%25"},
        {"https://k.example/{SYMBOL}", {"", "", "a-b_c.d~e"}, "https://k.example/a-b_c.d~e"},
        // The blanks of a record's fixed-width field are not the value.
        {"https://k.example/{WKN}", {"  515100 ", "", ""}, "https://k.example/515100"},
        // Unknown: no address, and so no request.
        {"https://k.example/{WKN}", {"", "DE0005151005", ""}, std::nullopt},
        {"https://k.example/{WKN}", {"   ", "DE0005151005", ""}, std::nullopt},
        {"https://k.example/{ISIN}?wkn={WKN}", {"515100", "", ""}, std::nullopt},
        // Only the three names in capitals are placeholders.
        {"https://k.example/{wkn}/{WKN", basf, "https://k.example/{wkn}/{WKN"},
        {"https://k.example/{{WKN}}", basf, "https://k.example/{BASF11}"},
        {"https://k.example/liste.csv", SecurityKeys{}, "https://k.example/liste.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FillAddress(c.pattern, c.keys), c.address);
    }
}

// The answer depends on the pattern alone, before any keys are known. It has to agree with the
// filling above: {wkn} and an unclosed {WKN are plain text in both.
TEST(AddressTemplate, OnlyATemplateWithAPlaceholderNamesASecurity) {
    struct Case {
        const char* pattern;
        bool placeholder;
    };
    // In {{SYMBOL} the placeholder starts at the second brace; {} and {KURS} are closed but hold
    // no known name.
    const Case cases[] = {
        {"https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml", false},
        {"https://k.example/{WKN}", true},
        {"https://k.example/x?i={ISIN}", true},
        {"{SYMBOL}", true},
        {"https://k.example/{wkn}", false},
        {"https://k.example/{WKN", false},
        {"https://k.example/{}{KURS}", false},
        {"https://k.example/{{SYMBOL}", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(HasPlaceholder(c.pattern), c.placeholder);
    }
}

}  // namespace
}  // namespace falbrix
