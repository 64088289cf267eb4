/*
 * Fills an address template in one scan from left to right. The check for a placeholder and the
 * filling share one lookup, so they agree on what counts as one. Each value is trimmed, tested for
 * emptiness and encoded; text put in is not scanned again, so a value cannot bring in a
 * placeholder.
 */
#include "data/address_template.h"

#include <array>
#include <utility>

namespace falbrix {

namespace {

struct Placeholder {
    std::string_view name;
    std::string SecurityKeys::*value;
};

constexpr std::array<Placeholder, 3> kPlaceholders{{
    {"{WKN}", &SecurityKeys::wkn},
    {"{ISIN}", &SecurityKeys::isin},
    {"{SYMBOL}", &SecurityKeys::symbol},
}};

// The placeholder that begins at `at`, or null.
const Placeholder* PlaceholderAt(std::string_view text, std::size_t at) {
    // The match is exact and case-sensitive; substr stops at the text's end, so an unfinished
    // "{WKN" just fails to match.
    for (const Placeholder& p : kPlaceholders)
        if (text.substr(at, p.name.size()) == p.name) return &p;
    return nullptr;
}

std::string_view Trimmed(std::string_view value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    return value;
}

// RFC 3986's unreserved characters stay; every other byte, UTF-8 included,
// becomes %XX, so a value can neither end the path nor start a query.
void AppendEncoded(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : value) {
        // Unsigned, since a negative char would shift to a negative index into kHex. For example,
        // '/' is 0x2F and becomes %2F.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
}

}  // namespace

bool HasPlaceholder(std::string_view addressTemplate) {
    // A brace that opens no known name does not end the search: "{x{WKN}" still matches at the
    // second.
    for (std::size_t at = addressTemplate.find('{'); at != std::string_view::npos;
         at = addressTemplate.find('{', at + 1))
        if (PlaceholderAt(addressTemplate, at)) return true;
    return false;
}

std::optional<std::string> FillAddress(std::string_view addressTemplate, const SecurityKeys& keys) {
    std::string out;
    out.reserve(addressTemplate.size());
    std::size_t at = 0;
    while (at < addressTemplate.size()) {
        const Placeholder* p =
            addressTemplate[at] == '{' ? PlaceholderAt(addressTemplate, at) : nullptr;
        if (!p) {
            out += addressTemplate[at++];
            continue;
        }
        const std::string_view value = Trimmed(keys.*(p->value));
        // Tested after trimming, so blanks alone count as unknown, and the partly built address is
        // dropped.
        if (value.empty()) return std::nullopt;
        AppendEncoded(out, value);
        at += p->name.size();
    }
    return out;
}

}  // namespace falbrix
