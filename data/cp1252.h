// Records hold texts in the Windows Western code page; the program works in
// UTF-8. These two functions are the only crossing between the two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace falbrix {

// Every cp1252 byte has a UTF-8 form (the five unassigned bytes map to the
// C1 control characters of the same number, so they survive a round trip).
std::string Utf8FromCp1252(std::string_view bytes);

// The cp1252 bytes of a UTF-8 text, or nullopt when the text holds a
// character without a cp1252 form or is not valid UTF-8.
std::optional<std::string> Cp1252FromUtf8(std::string_view utf8);

// Whether a single Unicode code point has a cp1252 form (the typing filter of
// every field whose text goes into a record).
bool HasCp1252Form(char32_t codePoint);

}  // namespace falbrix
