/*
 * Judges an edit field's text in two stages, switching on the rule's kind and keeping no state:
 * one test while the text is typed, one when the focus leaves. The second alone yields a message.
 * With a range of 10 to 20, "1" passes the first as a possible start of "15" and fails the second.
 */
#include "platform/input_rules.h"

#include <cmath>

#include "data/dates.h"
#include "data/numbers.h"

namespace falbrix::platform {

bool AcceptsWhileTyping(const InputRule& rule, std::string_view text) {
    switch (rule.kind) {
        case InputRule::Kind::None:
            return true;
        case InputRule::Kind::CharFilter:
        case InputRule::Kind::WholeRange:
            // An empty text holds no refused character, so the field can be cleared while typing
            // even where a range refuses it on leaving.
            return text.find_first_not_of(rule.allowed) == std::string_view::npos;
        case InputRule::Kind::DatePicture:
            return FitsDatePicture(text);
    }
    return true;
}

std::optional<MessageSpec> TestOnLeave(const InputRule& rule, std::string_view text) {
    switch (rule.kind) {
        case InputRule::Kind::None:
        case InputRule::Kind::CharFilter:
            return std::nullopt;
        case InputRule::Kind::DatePicture:
            if (IsDateShape(text)) return std::nullopt;
            return MessageSpec{"Bitte geben Sie das Datum in der Form TT.MM.JJ ein.",
                               "Datum falsch eingegeben !", Icon::Exclamation, Buttons::Ok};
        case InputRule::Kind::WholeRange: {
            const auto value = ReadNumber(text);
            // The range first: only then is the value known to be a long.
            if (value && *value >= static_cast<double>(rule.min) &&
                *value <= static_cast<double>(rule.max) && *value == std::floor(*value))
                return std::nullopt;
            return rule.failure;
        }
    }
    return std::nullopt;
}

}  // namespace falbrix::platform
