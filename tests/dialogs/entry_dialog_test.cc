// The reading rules every entry dialog shares, on a small dialog of its own.
#include "dialogs/entry_dialog.h"

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "platform/input_rules.h"

namespace falbrix::testing {
namespace {

using platform::Window;

constexpr int kField = 10;  // no limit, no filter: anything can be typed
constexpr int kShort = 11;  // at most four characters
constexpr int kDate = 12;

void RegisterReaderTemplate() {
    std::string error;
    auto t = platform::ParseDialogTemplate(R"({
      "name": "LESER", "caption": "Leser", "width": 100, "height": 60,
      "controls": [
        {"id": 10, "kind": "edit", "x": 5, "y": 5, "width": 90, "height": 12},
        {"id": 11, "kind": "edit", "x": 5, "y": 20, "width": 90, "height": 12, "limit": 4},
        {"id": 12, "kind": "edit", "x": 5, "y": 35, "width": 90, "height": 12},
        {"id": 1, "kind": "button", "text": "OK", "x": 5, "y": 50, "width": 40, "height": 10}
      ]})",
                                           &error);
    ASSERT_TRUE(t) << error;
    platform::RegisterTemplate(std::move(*t));
}

class Reader : public dialogs::EntryDialog {
  public:
    explicit Reader(platform::Host& host) : EntryDialog(host, "LESER", nullptr) {}
    double Read(int id) {
        ClearErrors();
        return Number(id);
    }
    std::string ReadDate(int id) {
        ClearErrors();
        return Date(id);
    }
    bool NumberError() const { return numberError_; }
    bool DateError() const { return dateError_; }
    bool Report() { return ReportErrors(); }
};

TEST(EntryDialog, NumbersAreReadWithinTheFieldAndTheStoredRange) {
    RegisterReaderTemplate();
    platform::ScriptedHost host([](const std::string& f) { ADD_FAILURE() << f; });
    Reader r(host);
    struct Case {
        int id;
        const char* text;
        double value;
        bool error;
    };
    const Case cases[] = {
        {kField, "12,5", 12.5, false},
        {kField, "1.000", 1.0, false},
        {kField, "", 0, true},
        {kField, "1.7e38", 1.7e38, false},
        {kField, "1.8e38", 0, true},  // beyond what a stored amount holds
        {kField, "-1e39", 0, true},
        // A text the program put there is read whole: the limit binds typing.
        {kShort, "12345", 12345, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        r.SetText(c.id, c.text);
        EXPECT_EQ(r.Read(c.id), c.value);
        EXPECT_EQ(r.NumberError(), c.error);
    }
}

TEST(EntryDialog, DatesAreTestedWithReportingAndAnEmptyDateIsAnError) {
    RegisterReaderTemplate();
    platform::ScriptedHost host([](const std::string& f) { ADD_FAILURE() << f; });
    Reader r(host);
    r.SetText(kDate, "01.02.93");
    EXPECT_EQ(r.ReadDate(kDate), "01.02.93");
    EXPECT_FALSE(r.DateError());
    r.SetText(kDate, "");
    r.ReadDate(kDate);
    EXPECT_TRUE(r.DateError());
    EXPECT_TRUE(host.Messages().empty());  // no shape box for the empty text
    host.ExpectMessage(kDateShape);
    r.SetText(kDate, "1.2.93");
    r.ReadDate(kDate);
    EXPECT_TRUE(r.DateError());
    host.ExpectMessage(kDateError);
    EXPECT_TRUE(r.Report());
}

// The holding check of the sale: any text, however large, is a number
// tested against the range before anything treats it as an integer.
TEST(InputRules, AWholeRangeTestsTheRangeFirst) {
    const platform::MessageSpec tooMany{"zu viele", "Test", platform::Icon::Exclamation,
                                        platform::Buttons::Ok};
    const auto rule = platform::InputRule::WholeRange(0, 19999998, tooMany);
    const struct {
        const char* text;
        bool passes;
    } cases[] = {
        {"19999998", true}, {"0", true},       {"19999999", false},
        {"1.5", false},     {"", false},       {"9223372036854775808", false},
        {"1e300", false},   {"-1e300", false}, {"-9223372036854775808", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(!platform::TestOnLeave(rule, c.text).has_value(), c.passes);
    }
}

// Counts as the sale, edit and delete dialogs fill them in, also counts no
// integer type holds (a file may store them).
TEST(EntryDialog, NominalFieldText) {
    const struct {
        double nominal;
        const char* text;
    } cases[] = {
        {100.0, "100"},
        {12.5, "12.50000"},
        {-3.0, "-3"},
        {1e20, "100000000000000000000"},
        {-1e20, "-100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialogs::NominalFieldText(c.nominal), c.text) << c.nominal;
}

}  // namespace
}  // namespace falbrix::testing
