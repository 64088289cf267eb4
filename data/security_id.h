// The identifiers of a security as lists and file names carry them: the
// German WKN (six letters and digits) and the ISIN (country, nine
// characters, check digit).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace falbrix {

// Whether a twelve-character ISIN's last digit is its check digit (Luhn
// over the letters as numbers, A = 10 ... Z = 35).
bool IsinCheckDigitValid(const std::string& isin);

// A WKN or ISIN as a user types it, blanks around it and case ignored: six
// letters and digits, or an ISIN whose check digit fits. nullopt for
// anything else.
std::optional<std::string> TypedSecurityId(std::string_view text);

// The security a file's name names, as portals name the price history of
// one security ("515100.csv", "DE0005151005_historie.csv",
// "Kurse_515100_2026.csv"): among the words of the base name (runs of
// letters and digits) an ISIN with a valid check digit, else the one WKN,
// six letters and digits of which at least one is a digit. Empty when the
// name holds none, or two different WKNs.
std::string SecurityInFileName(std::string_view path);

}  // namespace falbrix
