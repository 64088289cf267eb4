// The checks attached to edit fields: character filters refuse characters
// while typing; the date picture and the whole-number range also test the
// field when the focus leaves it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace falbrix::platform {

struct InputRule {
    enum class Kind { None, CharFilter, DatePicture, WholeRange };
    Kind kind = Kind::None;
    std::string allowed;    // CharFilter: the characters that may be typed
    long min = 0, max = 0;  // WholeRange
    MessageSpec failure;    // WholeRange: what a failed test shows

    static InputRule None() { return {}; }
    // Digits, "," and "."
    static InputRule FilterA() { return {Kind::CharFilter, "0123456789,.", 0, 0, {}}; }
    // Digits, ",", "-" and "."
    static InputRule FilterB() { return {Kind::CharFilter, "0123456789,-.", 0, 0, {}}; }
    static InputRule DigitsAndPlus() { return {Kind::CharFilter, "0123456789+", 0, 0, {}}; }
    static InputRule DatePicture() { return {Kind::DatePicture, "", 0, 0, {}}; }
    // A whole number from min to max, typed with digits and "+"; an empty text fails.
    static InputRule WholeRange(long min, long max, MessageSpec failure) {
        return {Kind::WholeRange, "0123456789+", min, max, std::move(failure)};
    }

    bool operator==(const InputRule&) const = default;
};

// Whether `text` may stand in the field while typing (every character allowed
// by a filter, a prefix of the date picture, ...). Characters without a cp1252
// form are refused by the caller in every record field.
bool AcceptsWhileTyping(const InputRule& rule, std::string_view text);

// The message box of a failed test when the focus leaves the field, or
// nullopt when the text passes.
std::optional<MessageSpec> TestOnLeave(const InputRule& rule, std::string_view text);

}  // namespace falbrix::platform
