/*
 * Turns the bytes of a rates file into the newest date's rates plus a history of all rates read,
 * or into a German message and no rates. ReadRatesFile loads the bytes and ParseRatesImage picks
 * the form by content; a zip entry is unpacked and goes back through ParseRatesImage. The CSV and
 * XML parsers hand a state object to C callbacks that return nothing, so the first problem is kept
 * in the state's error text, later rows and elements are skipped, and the text is checked after
 * parsing. One bad date, code or rate refuses the whole file.
 */
#include "data/rates_file.h"

#include <csv.h>
#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "data/file_io.h"
#include "data/real48.h"
#include "data/zip_library.h"

namespace falbrix {

namespace {

// Leaves rates unset and the history empty, so a caller can tell failure by either the missing
// rates or the message.
RatesReadResult Refuse(std::string message) {
    return {std::nullopt, std::move(message), {}};
}

// Collects every date's rates beside the newest.
struct HistoryCollector {
    EuroRateHistory history;
    // Maps a code to its position in history.codes. std::less<> lets find take the string_view
    // without building a string for each rate.
    std::map<std::string, int, std::less<>> index;
    void Add(const std::string& date, std::string_view code, double perEuro) {
        auto found = index.find(code);
        if (found == index.end()) {
            // The size before the append is the new code's position, so index and codes must grow
            // together: the first code gets 0, the next 1.
            found = index.emplace(std::string(code), static_cast<int>(history.codes.size())).first;
            history.codes.emplace_back(code);
        }
        history.entries.push_back({date, found->second, perEuro});
    }
};

bool IsIsoCode(std::string_view s) {
    return s.size() == 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

constexpr const char* kOutOfRange = "Kurs außerhalb des darstellbaren Bereichs.";

// A rate as the files write it: a plain positive decimal number. `inRange`
// is false for one no stored 6-byte real holds, or would hold as 0.
std::optional<double> ReadRate(std::string_view s, bool& inRange) {
    double value = 0;
    inRange = true;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars reports overflow and underflow alike, with value unchanged. Only a whole,
    // non-negative number such as "1e-400" counts as out of range; "1e999x" falls through and is
    // no number at all.
    if (ec == std::errc::result_out_of_range && end == s.data() + s.size() && !s.starts_with('-')) {
        inRange = false;
        return std::nullopt;
    }
    // The end check refuses trailing characters: "1,05" stops at the comma after 1 and must not
    // pass as a rate of 1.
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan". Zero and negatives are turned away here, before the
    // range test, so they are reported as no rate rather than as out of range.
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    // A double reaches further than the stored real: 1e39 lies above its maximum of about 1.7e38,
    // and 1e-40 below its minimum of about 2.9e-39.
    if (!Real48HoldsPositive(value)) {
        inRange = false;
        return std::nullopt;
    }
    return value;
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that AllDigits accepted and that is short enough for an int; the callers pass at
// most four digits.
int Number(std::string_view s) {
    int n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

std::string IsoDate(int year, int month, int day) {
    // The year bounds also fix the length: four digits, two dashes and two pairs make 10
    // characters, which with the terminator fill the 11-byte array exactly.
    if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return {};
    std::array<char, 11> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", year, month, day);
    return text.data();
}

// "2026-12-16" (history CSV, XML) or "16 December 2026" (daily CSV) as
// "2026-12-16", which sorts as the dates do; empty for anything else.
std::string ReadDate(std::string_view s) {
    if (s.size() == 10 && s[4] == '-' && s[7] == '-' && AllDigits(s.substr(0, 4)) &&
        AllDigits(s.substr(5, 2)) && AllDigits(s.substr(8, 2)))
        return IsoDate(Number(s.substr(0, 4)), Number(s.substr(5, 2)), Number(s.substr(8, 2)));
    static constexpr std::array<std::string_view, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    // For "16 December 2026" the spaces are at 2 and 11, so the month is the 8 characters from 3
    // on. December has index 11, plus 1 gives 12. Fewer than two spaces make first equal last or
    // npos.
    const std::size_t first = s.find(' '), last = s.rfind(' ');
    if (first == std::string_view::npos || first == last) return {};
    const std::string_view day = s.substr(0, first), month = s.substr(first + 1, last - first - 1),
                           year = s.substr(last + 1);
    // The match is exact, case included; a doubled space leaves a blank in the month text and
    // finds nothing.
    const auto m = std::find(kMonths.begin(), kMonths.end(), month);
    if (!AllDigits(day) || day.size() > 2 || !AllDigits(year) || year.size() != 4 ||
        m == kMonths.end())
        return {};
    return IsoDate(Number(year), static_cast<int>(m - kMonths.begin()) + 1, Number(day));
}

// The CSV forms: a header "Date,USD,JPY,..." (a trailing empty column
// allowed), then one row per date.
struct CsvState {
    // Empty until the first row is accepted, which is how OnRowEnd recognises that row. "Date"
    // stays at index 0, so header[i] names the currency of row[i].
    std::vector<std::string> header;
    // Fields of the row being read, gathered by OnField until OnRowEnd takes them.
    std::vector<std::string> row;
    std::optional<EuroRates> newest;
    HistoryCollector all;
    std::string error;
    // Rows ended so far, header included: the first row of rates is 2 in messages.
    std::size_t line = 0;
};

void OnField(void* field, std::size_t length, void* data) {
    auto& s = *static_cast<CsvState*>(data);
    s.row.emplace_back(static_cast<const char*>(field), length);
}

void OnRowEnd(int, void* data) {
    auto& s = *static_cast<CsvState*>(data);
    ++s.line;
    std::vector<std::string> row = std::move(s.row);
    // A moved-from vector has no guaranteed content, so it is cleared before the next row's fields
    // arrive. This happens ahead of the error check, so fields do not pile up after a failure.
    s.row.clear();
    if (!s.error.empty()) return;
    const std::string where = "Zeile " + std::to_string(s.line) + ": ";
    if (s.header.empty()) {
        if (row.empty() || row[0] != "Date") {
            s.error =
                "Die Datei ist keine Kursdatei der Europäischen Zentralbank (die erste "
                "Zeile beginnt nicht mit \"Date\").";
            return;
        }
        while (row.size() > 1 && row.back().empty()) row.pop_back();
        // With the trailing empty columns gone, an empty field between two codes is still refused
        // here.
        for (std::size_t i = 1; i < row.size(); ++i)
            if (!IsIsoCode(row[i])) {
                s.error = where + "\"" + row[i].substr(0, 20) + "\" ist kein Währungscode.";
                return;
            }
        s.header = std::move(row);
        return;
    }
    while (row.size() > s.header.size() && row.back().empty()) row.pop_back();
    // Empty surplus fields were dropped just before, and only down to the header's length, so what
    // remains too long holds a value with no currency to assign it to.
    if (row.size() > s.header.size()) {
        s.error = where + "mehr Werte als Währungen in der ersten Zeile.";
        return;
    }
    EuroRates rates;
    rates.date = ReadDate(row[0]);
    if (rates.date.empty()) {
        s.error = where + "\"" + row[0].substr(0, 30) + "\" ist kein Datum.";
        return;
    }
    // Runs to the row's own length: a row shorter than the header simply has no rates for the last
    // currencies.
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i].empty() || row[i] == "N/A") continue;
        bool inRange = true;
        const std::optional<double> rate = ReadRate(row[i], inRange);
        if (!rate) {
            s.error = where + (inRange ? "\"" + row[i].substr(0, 20) + "\" ist kein Kurs."
                                       : std::string(kOutOfRange));
            return;
        }
        rates.perEuro[s.header[i]] = *rate;
        s.all.Add(rates.date, s.header[i], *rate);
    }
    // ISO dates compare as text in date order, so the rows may come in any order. With two rows of
    // one date the first stays newest, while both are in the history. The move must come after the
    // loop, which still needs rates.date.
    if (!s.newest || rates.date > s.newest->date) s.newest = std::move(rates);
}

// The XML form: <Cube time='...'> around <Cube currency='USD' rate='1.05'/>.
struct XmlState {
    // Set by a Cube with a time and kept for the rate elements that follow, until the next time
    // replaces it.
    std::string date;
    std::optional<EuroRates> newest;
    HistoryCollector all;
    std::string error;
    // Borrowed from ParseRatesXml, which creates and frees it; OnStart needs it only for line
    // numbers in messages.
    XML_Parser parser = nullptr;
};

// The parser is created without namespace handling, so a name arrives with its prefix; comparing
// after the last colon accepts both "Cube" and "x:Cube".
bool IsCube(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, "Cube") == 0;
}

void OnStart(void* data, const char* name, const char** attributes) {
    auto& s = *static_cast<XmlState*>(data);
    if (!s.error.empty() || !IsCube(name)) return;
    const char *time = nullptr, *currency = nullptr, *rate = nullptr;
    // expat passes names and values in turn, ended by a null name, hence the step of 2.
    for (const char** a = attributes; a[0]; a += 2) {
        if (std::strcmp(a[0], "time") == 0) time = a[1];
        if (std::strcmp(a[0], "currency") == 0) currency = a[1];
        if (std::strcmp(a[0], "rate") == 0) rate = a[1];
    }
    const std::string line = "Zeile " + std::to_string(XML_GetCurrentLineNumber(s.parser)) + ": ";
    if (time) {
        s.date = ReadDate(time);
        if (s.date.empty())
            s.error = line + "\"" + std::string(time).substr(0, 30) + "\" ist kein Datum.";
        return;
    }
    // A Cube with none of the three attributes is a mere container and no error.
    if (!currency && !rate) return;
    bool inRange = true;
    const std::optional<double> value = rate ? ReadRate(rate, inRange) : std::nullopt;
    if (!inRange) {
        s.error = line + kOutOfRange;
        return;
    }
    if (!currency || !IsIsoCode(currency) || !value || s.date.empty()) {
        s.error = line + "ein Kurs ohne Datum, Währungscode oder Zahl.";
        return;
    }
    const double perEuro = value.value_or(0.0);
    // A later date starts an empty set, an equal one adds to it, and an older one goes only to the
    // history. After 2026-12-15, a rate of 2026-12-16 drops the set of the 15th.
    if (!s.newest || s.date > s.newest->date) s.newest = EuroRates{s.date, {}};
    if (s.date == s.newest->date) s.newest->perEuro[currency] = perEuro;
    s.all.Add(s.date, currency, perEuro);
}

// Empties the collector by moving its history out. Refuses when no date was read and also when the
// newest date has no rate, as in a CSV row with nothing but "N/A".
RatesReadResult Finish(std::optional<EuroRates> newest, HistoryCollector& all) {
    if (!newest || newest->perEuro.empty()) return Refuse("Die Datei enthält keinen Kurs.");
    return {std::move(newest), {}, std::move(all.history)};
}

bool HasSuffix(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
        // Only the name is lowered, so the suffix must be given in lower case; "RATES.CSV" matches
        // ".csv".
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// The first .csv or .xml entry of the archive, as the ECB packs one file.
RatesReadResult ParseZip(std::span<const std::uint8_t> bytes) {
    const ZipLibraryLoad& library = SystemZipLibrary();
    if (!library.error.empty())
        return Refuse("Die ZIP-Datei kann nicht gelesen werden: " + library.error + ".");
    const ZipLibrary& zip = library.functions;
    const RatesReadResult unreadable = Refuse("Die ZIP-Datei ist beschädigt.");
    zip_error_t error;
    zip.error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from the caller's bytes, which must stay
    // valid until the archive is discarded.
    zip_source_t* source = zip.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return unreadable;
    zip_t* archive = zip.open_from_source(source, ZIP_RDONLY, &error);
    zip.error_fini(&error);
    // A successful open hands the source to the archive; after a failed one it still belongs to
    // this function and must be freed here.
    if (!archive) {
        zip.source_free(source);
        return unreadable;
    }
    // Discards the archive on every return below, and the source with it. Entry files are closed
    // by hand before that.
    struct Closer {
        decltype(ZipLibrary::discard) discard;
        zip_t* archive;
        ~Closer() { discard(archive); }
    } closer{zip.discard, archive};

    const zip_int64_t count = zip.get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip.stat_init(&stat);
        if (zip.stat_index(archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
        if (!HasSuffix(stat.name, ".csv") && !HasSuffix(stat.name, ".xml")) continue;
        // Checked before the buffer is allocated, since the announced size decides how much memory
        // is taken. An entry without a known size gets the same refusal.
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxRatesFileBytes)
            return Refuse("Die Datei in der ZIP-Datei ist zu groß (mehr als 64 MiB).");
        zip_file_t* file = zip.fopen_index(archive, i, 0);
        if (!file) return unreadable;
        // One byte more than announced: an entry that unpacks to more than
        // its directory says is damaged.
        std::vector<std::uint8_t> content(static_cast<std::size_t>(stat.size) + 1);
        std::size_t got = 0;
        // A read may deliver less than asked for, so it repeats until the end of the entry (0) or
        // a full buffer.
        while (got < content.size()) {
            const zip_int64_t n = zip.fread(file, content.data() + got, content.size() - got);
            if (n < 0) {
                zip.fclose(file);
                return unreadable;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        zip.fclose(file);
        // For 1000 announced bytes the buffer has 1001: a count of 1001 means the entry is longer,
        // 900 that it is cut short, and only 1000 passes.
        if (got != stat.size) return unreadable;
        content.resize(got);
        // Without this test ParseRatesImage would call ParseZip again, and nested archives could
        // recurse to any depth.
        if (content.size() >= 4 && std::memcmp(content.data(), "PK\3\4", 4) == 0)
            return Refuse("Die ZIP-Datei enthält eine weitere ZIP-Datei statt der Kurse.");
        return ParseRatesImage(content);
    }
    return Refuse("Die ZIP-Datei enthält keine CSV- oder XML-Datei.");
}

}  // namespace

RatesReadResult ParseRatesCsv(std::string_view text) {
    csv_parser parser;
    if (csv_init(&parser, 0) != 0) return Refuse("Die Datei kann nicht gelesen werden.");
    CsvState state;
    const std::size_t parsed =
        csv_parse(&parser, text.data(), text.size(), OnField, OnRowEnd, &state);
    // csv_fini delivers the last row when the text does not end with a line break, so it has to
    // run before the state is looked at.
    const bool ok = parsed == text.size() && csv_fini(&parser, OnField, OnRowEnd, &state) == 0;
    csv_free(&parser);
    if (!ok)
        return Refuse(
            "Die CSV-Datei ist fehlerhaft (ein Anführungszeichen ist nicht geschlossen).");
    if (!state.error.empty()) return Refuse(std::move(state.error));
    if (state.header.empty()) return Refuse("Die Datei ist leer.");
    return Finish(std::move(state.newest), state.all);
}

RatesReadResult ParseRatesXml(std::string_view text) {
    XmlState state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return Refuse("Die Datei kann nicht gelesen werden.");
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetStartElementHandler(parser, OnStart);
    // The final 1 marks the text as complete, so an unclosed element is an error. Text from
    // ParseRatesImage is at most 64 MiB, which fits the int.
    const bool ok =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_ERROR;
    // Built before the parser is freed, because line number and error code are read from it. A
    // syntax error takes precedence over a message from OnStart.
    std::string failure;
    if (!ok)
        failure = "Die XML-Datei ist fehlerhaft (Zeile " +
                  std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                  XML_ErrorString(XML_GetErrorCode(parser)) + ").";
    XML_ParserFree(parser);
    if (!ok) return Refuse(std::move(failure));
    if (!state.error.empty()) return Refuse(std::move(state.error));
    return Finish(std::move(state.newest), state.all);
}

RatesReadResult ParseRatesImage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return Refuse("Die Datei ist leer.");
    if (bytes.size() > kMaxRatesFileBytes)
        return Refuse("Die Datei ist zu groß (mehr als 64 MiB).");
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\3\4", 4) == 0) return ParseZip(bytes);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A byte order mark would otherwise become part of the first CSV field, which must be exactly
    // "Date".
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Also turns away UTF-16 text, where each ASCII character carries a zero byte.
    if (text.find('\0') != std::string_view::npos)
        return Refuse("Die Datei ist keine Textdatei und keine ZIP-Datei.");
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return Refuse("Die Datei ist leer.");
    if (text[first] == '<') return ParseRatesXml(text);
    return ParseRatesCsv(text);
}

// Only failures to open or read name the path; messages about the content come from
// ParseRatesImage without it.
RatesReadResult ReadRatesFile(const std::string& path) {
    FileBytes bytes;
    switch (ReadWholeFile(path, kMaxRatesFileBytes, bytes)) {
        case FileReadError::kNone:
            break;
        case FileReadError::kTooLarge:
            return Refuse("Die Datei " + path + " ist zu groß (mehr als 64 MiB).");
        case FileReadError::kCannotOpen:
            return Refuse("Die Datei " + path + " kann nicht geöffnet werden.");
        case FileReadError::kReadFailed:
            return Refuse("Die Datei " + path + " kann nicht gelesen werden.");
    }
    return ParseRatesImage(bytes);
}

}  // namespace falbrix
