// The window style of a template: its keys, their defaults, bad values.
#include <gtest/gtest.h>

#include <optional>

#include "platform/templates.h"

namespace falbrix::testing {
namespace {

using platform::WindowStyle;

// Builds small JSON templates that differ only in their style keys and checks that
// ParseDialogTemplate fills in the defaults or refuses the template with an error. The keys go in
// between height and controls, so a non-empty fragment has to bring its own closing comma.
std::string TemplateWith(const std::string& keys) {
    return R"({"name": "STIL", "width": 100, "height": 50, )" + keys +
           R"( "controls": [{"id": 1, "kind": "button", "text": "OK"}]})";
}

TEST(TemplateStyle, KeysDefaultsAndBadValues) {
    struct Case {
        const char* keys;
        std::optional<WindowStyle> style;  // nullopt: the template is refused
    };
    // The two keys are independent and their order is free. Text, a number and null are refused
    // rather than converted or replaced by the default.
    const Case cases[] = {
        {"", WindowStyle{.resizable = false, .titleBar = true}},
        {R"("resizable": true,)", WindowStyle{.resizable = true, .titleBar = true}},
        {R"("titleBar": false,)", WindowStyle{.resizable = false, .titleBar = false}},
        {R"("titleBar": false, "resizable": true,)",
         WindowStyle{.resizable = true, .titleBar = false}},
        {R"("resizable": false, "titleBar": true,)",
         WindowStyle{.resizable = false, .titleBar = true}},
        {R"("resizable": "ja",)", std::nullopt},
        {R"("resizable": 1,)", std::nullopt},
        {R"("titleBar": null,)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string error;
        const auto parsed = platform::ParseDialogTemplate(TemplateWith(c.keys), &error);
        // Has to be an ASSERT: going on after a mismatch could read *c.style from a nullopt.
        ASSERT_EQ(parsed.has_value(), c.style.has_value()) << error;
        if (parsed) {
            EXPECT_EQ(parsed->style, *c.style);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
}  // namespace falbrix::testing
