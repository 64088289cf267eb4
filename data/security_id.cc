/*
 * Recognises WKNs and ISINs in typed text and in file names. Both entry points convert to upper
 * case first, since the ISIN check accepts capital letters only, and then apply the same two word
 * tests. TypedSecurityId wants one identifier, while SecurityInFileName splits a name into words.
 */
#include "data/security_id.h"

#include <algorithm>
#include <cctype>

namespace falbrix {

namespace {

bool IsAlnum(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

bool IsWknWord(std::string_view word) {
    return word.size() == 6 && std::all_of(word.begin(), word.end(), IsAlnum);
}

bool IsIsinWord(const std::string& word) {
    return word.size() == 12 && std::isalpha(static_cast<unsigned char>(word[0])) &&
           std::isalpha(static_cast<unsigned char>(word[1])) && IsinCheckDigitValid(word);
}

}  // namespace

// Letters become two digits, then Luhn runs from the right, leaving the check digit itself
// undoubled. DE0005151005 expands to 13140005151005, whose sum is 30, so it passes.
bool IsinCheckDigitValid(const std::string& isin) {
    if (isin.size() != 12 || !std::isdigit(static_cast<unsigned char>(isin[11]))) return false;
    std::string digits;
    for (std::size_t i = 0; i < 11; ++i) {
        const auto ch = static_cast<unsigned char>(isin[i]);
        // A digit in the first two places fails both tests and is rejected.
        if (std::isdigit(ch) && i >= 2)
            digits += static_cast<char>(ch);
        else if (std::isupper(ch))
            digits += std::to_string(ch - 'A' + 10);
        else
            return false;
    }
    digits += isin[11];
    int sum = 0;
    bool twice = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        // A doubled 7 gives 14, which counts as its digit sum 5.
        if (twice && (d *= 2) > 9) d -= 9;
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

std::optional<std::string> TypedSecurityId(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const std::string id = Upper(text);
    if (IsWknWord(id) || IsIsinWord(id)) return id;
    return std::nullopt;
}

std::string SecurityInFileName(std::string_view path) {
    // Without a slash npos + 1 wraps to 0, which keeps the whole path.
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string wkn;
    bool severalWkns = false;
    for (std::size_t at = 0; at < name.size();) {
        if (!IsAlnum(name[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < name.size() && IsAlnum(name[end])) ++end;
        const std::string word = Upper(name.substr(at, end - at));
        at = end;
        // Returns even when two different WKNs came before, so an ISIN settles an otherwise
        // ambiguous name.
        if (IsIsinWord(word)) return word;
        // "Kurse_", "Aktien": a word of letters only names no security.
        const bool digit =
            std::any_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!IsWknWord(word) || !digit) continue;
        // The same WKN twice is no conflict; once two differ, the flag stays set.
        if (!wkn.empty() && wkn != word) severalWkns = true;
        wkn = word;
    }
    return severalWkns ? std::string() : wkn;
}

}  // namespace falbrix
