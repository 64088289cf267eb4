// The address of a price source as the user writes it: a URL that names a
// security through {WKN}, {ISIN} or {SYMBOL}, or none for a whole list
// fetched once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace falbrix {

// A security's names for an address; empty (or only blanks) when unknown.
struct SecurityKeys {
    std::string wkn;
    std::string isin;
    std::string symbol;
};

// Whether the template names a security at all.
bool HasPlaceholder(std::string_view addressTemplate);

// The template with each placeholder replaced by the security's value,
// blanks around it removed and percent-encoded as a URL component; nullopt
// when a placeholder's value is unknown. Other text stays as written.
std::optional<std::string> FillAddress(std::string_view addressTemplate, const SecurityKeys& keys);

}  // namespace falbrix
