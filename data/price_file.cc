#include "data/price_file.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <span>
#include <utility>

#include "data/cp1252.h"
#include "data/dates.h"
#include "data/numbers.h"

namespace falbrix {

namespace {

// Preambles of real exports are a few lines; a header further down is none.
constexpr int kHeaderSearchLines = 200;

using RecordVisit = std::function<void(int line, std::span<const std::string> fields)>;

// Hands libcsv's fields on record by record, the field strings reused, and
// gives each record the line its first field ended on.
struct Collector {
    std::vector<std::string> fields;
    std::size_t count = 0;
    bool open = false;
    int line = 0;
    int recordLine = 0;
    const RecordVisit* visit = nullptr;
    bool stop = false;
};

void OnField(void* field, std::size_t size, void* data) {
    auto& c = *static_cast<Collector*>(data);
    if (!c.open) {
        c.recordLine = c.line;
        c.open = true;
    }
    if (c.count == c.fields.size()) c.fields.emplace_back();
    c.fields[c.count++].assign(static_cast<const char*>(field), size);
}

void OnRowEnd(int, void* data) {
    auto& c = *static_cast<Collector*>(data);
    if (!c.open) return;
    if (!c.stop) (*c.visit)(c.recordLine, std::span<const std::string>(c.fields.data(), c.count));
    c.count = 0;
    c.open = false;
}

int IsBlank(unsigned char ch) {
    return ch == ' ';
}
int IsBlankOrTab(unsigned char ch) {
    return ch == ' ' || ch == '\t';
}

// The end of the line that starts at `at` and where the next one starts: CR,
// LF and CR LF each end a line.
std::pair<std::size_t, std::size_t> LineAt(std::string_view text, std::size_t at) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (end == text.size()) return {end, end};
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return {end, end + 2};
    return {end, end + 1};
}

// The records of `text` with separator `sep`, fed line by line so that each
// record knows its line; `firstLine` is the number of text's first line. At
// most `maxLines` lines are read.
void Records(std::string_view text, char sep, int firstLine, const RecordVisit& visit,
             int maxLines = -1) {
    csv_parser parser;
    csv_init(&parser, 0);
    csv_set_delim(&parser, static_cast<unsigned char>(sep));
    // A tab separator must not be eaten as a blank around a field.
    csv_set_space_func(&parser, sep == '\t' ? IsBlank : IsBlankOrTab);
    Collector collector;
    collector.visit = &visit;
    collector.line = firstLine;
    std::size_t at = 0;
    while (at < text.size() && maxLines-- != 0) {
        const std::size_t next = LineAt(text, at).second;
        csv_parse(&parser, text.data() + at, next - at, OnField, OnRowEnd, &collector);
        at = next;
        ++collector.line;
    }
    // What csv_fini flushes lies on the last line fed, not the one after it
    // (a last line without a line end and without a separator).
    collector.line = std::max(firstLine, collector.line - 1);
    csv_fini(&parser, OnField, OnRowEnd, &collector);
    csv_free(&parser);
}

// The first record of one line.
std::vector<std::string> FirstRecord(std::string_view line, char sep) {
    std::vector<std::string> first;
    bool seen = false;
    Records(line, sep, 1, [&](int, std::span<const std::string> fields) {
        if (!seen) first.assign(fields.begin(), fields.end());
        seen = true;
    });
    return first;
}

std::string_view TrimView(std::string_view s) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

// A header name with case, blanks and dots ignored ("Akt. Kurs" -> "aktkurs").
std::string HeaderKey(std::string_view name) {
    std::string key;
    for (char ch : name) {
        if (ch == ' ' || ch == '.' || ch == '\t' || ch == '\r' || ch == '\n') continue;
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // "WÄHRUNG", "RÜCKNAHMEPREIS": the non-ASCII letters the names hold.
    for (std::size_t at; (at = key.find("\xC3\x84")) != std::string::npos;)
        key.replace(at, 2, "\xC3\xA4");
    for (std::size_t at; (at = key.find("\xC3\x9C")) != std::string::npos;)
        key.replace(at, 2, "\xC3\xBC");
    return key;
}

bool OneOf(std::string_view key, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

struct HeaderColumns {
    PriceColumns columns;
    bool english = false;   // a name only an English export writes
    bool weakDate = false;  // the date column is a "Zeit": used only if it holds dates
};

// The price column names by preference: a last or closing price, then the
// redemption price of a fund before its bid, ask and issue price.
int PriceRank(const std::string& key) {
    if (OneOf(key, {"kurs", "aktkurs", "aktuellerkurs", "kursaktuell", "schlusskurs", "letzterkurs",
                    "schluss", "preis", "bewertungskurs", "close", "last", "price"}))
        return 0;
    if (key == "rücknahmepreis") return 1;
    if (OneOf(key, {"geldkurs", "aktgeldkurs"})) return 2;
    if (OneOf(key, {"briefkurs", "aktbriefkurs"})) return 3;
    if (key == "ausgabepreis") return 4;
    return -1;
}

HeaderColumns ColumnsOf(std::span<const std::string> fields) {
    HeaderColumns h;
    PriceColumns& c = h.columns;
    int priceRank = 99;
    int dateRank = 99;
    std::vector<std::string> keys;
    for (const std::string& f : fields) keys.push_back(HeaderKey(f));
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        const std::string& key = keys[static_cast<std::size_t>(i)];
        auto take = [&](int& column) {
            if (column < 0) column = i;
        };
        if (key == "wkn" || key == "isin/wkn" || key == "wkn/isin") {
            take(c.wkn);
        } else if (key == "isin") {
            take(c.isin);
        } else if (const int rank = PriceRank(key); rank >= 0) {
            if (rank < priceRank) {
                priceRank = rank;
                c.price = i;
            }
        } else if (OneOf(key, {"datum", "datum/zeit", "kursdatum", "date", "zeit", "kurszeit"})) {
            const int rank = OneOf(key, {"zeit", "kurszeit"}) ? 1 : 0;
            if (rank < dateRank) {
                dateRank = rank;
                c.date = i;
            }
        }
        if (OneOf(key, {"close", "last", "price", "date", "currency"})) h.english = true;
    }
    h.weakDate = dateRank == 1;
    // The currency: a column of its own, else the one named after the price
    // column ("Akt. Geldkurs Currency").
    for (int i = 0; i < static_cast<int>(keys.size()) && c.currency < 0; ++i)
        if (OneOf(keys[static_cast<std::size_t>(i)], {"währung", "currency"})) c.currency = i;
    for (const char* suffix : {"currency", "währung"}) {
        if (c.currency >= 0 || c.price < 0) break;
        const std::string named = keys[static_cast<std::size_t>(c.price)] + suffix;
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            if (keys[static_cast<std::size_t>(i)] == named) c.currency = i;
    }
    return h;
}

// How much a row looks like a header: its cells without digits count for
// it, those with digits against it.
int HeaderLikeness(std::span<const std::string> fields) {
    int score = 0;
    for (const std::string& f : fields) {
        const std::string_view cell = TrimView(f);
        if (cell.empty()) continue;
        const bool digits = std::any_of(cell.begin(), cell.end(), [](char ch) {
            return std::isdigit(static_cast<unsigned char>(ch));
        });
        score += digits ? -1 : 1;
    }
    return score;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t more = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            more = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + more >= s.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

int Digits(std::string_view s, std::size_t from, std::size_t count, bool& ok) {
    int value = 0;
    if (from + count > s.size()) {
        ok = false;
        return 0;
    }
    for (std::size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') ok = false;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

bool IsMissing(std::string_view cell) {
    return cell.empty() || cell.find_first_not_of('-') == std::string_view::npos;
}

// What a price cell tells of the number form.
enum class NumberHint { kNone, kGerman, kEnglish, kAmbiguous };

// d{1,3}(mark ddd)+ with an optional sign and no leading zero: a grouping.
bool IsGrouping(std::string_view s, char mark) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    const std::size_t first = s.find(mark);
    if (first == 0 || first > 3 || first == std::string_view::npos || s[0] == '0') return false;
    for (std::size_t i = 0; i < first; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    for (std::size_t at = first; at < s.size(); at += 4) {
        if (s[at] != mark || at + 3 >= s.size()) return false;
        for (std::size_t k = 1; k <= 3; ++k)
            if (!std::isdigit(static_cast<unsigned char>(s[at + k]))) return false;
    }
    return true;
}

NumberHint HintOf(std::string_view s) {
    const std::size_t comma = s.rfind(','), dot = s.rfind('.');
    const bool hasComma = comma != std::string_view::npos, hasDot = dot != std::string_view::npos;
    if (hasComma && hasDot) return comma > dot ? NumberHint::kGerman : NumberHint::kEnglish;
    if (!hasComma && !hasDot) return NumberHint::kNone;
    const char mark = hasComma ? ',' : '.';
    const bool several = s.find(mark) != s.rfind(mark);
    const NumberHint decimalForm = hasComma ? NumberHint::kGerman : NumberHint::kEnglish;
    const NumberHint groupingForm = hasComma ? NumberHint::kEnglish : NumberHint::kGerman;
    if (!IsGrouping(s, mark)) return several ? NumberHint::kNone : decimalForm;
    // "1.234.567" groups in one form only; "1.234" reads in both.
    return several ? groupingForm : NumberHint::kAmbiguous;
}

struct SlashDate {
    int first = 0, second = 0, year = 0;
};

// "4/30/19", "30/04/2019": two parts of one or two digits, a year of two or four.
std::optional<SlashDate> SlashParts(std::string_view s) {
    const std::size_t a = s.find('/');
    const std::size_t b = a == std::string_view::npos ? a : s.find('/', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const std::string_view p1 = s.substr(0, a), p2 = s.substr(a + 1, b - a - 1),
                           p3 = s.substr(b + 1);
    if (p1.empty() || p1.size() > 2 || p2.empty() || p2.size() > 2 ||
        (p3.size() != 2 && p3.size() != 4))
        return std::nullopt;
    bool ok = true;
    SlashDate d{Digits(p1, 0, p1.size(), ok), Digits(p2, 0, p2.size(), ok),
                Digits(p3, 0, p3.size(), ok)};
    if (!ok) return std::nullopt;
    if (p3.size() == 2) d.year += d.year < 80 ? 2000 : 1900;
    return d;
}

std::string_view DatePart(std::string_view cell) {
    std::string_view s = TrimView(cell);
    return s.substr(0, s.find_first_of(" T"));
}

std::string_view CellAt(std::span<const std::string> fields, int column) {
    return column < 0 || column >= static_cast<int>(fields.size())
               ? std::string_view()
               : TrimView(fields[static_cast<std::size_t>(column)]);
}

// Reads the records after the header, which are the rows.
void RawRows(const PriceFile& file, const RecordVisit& visit) {
    Records(std::string_view(file.text).substr(file.dataStart), file.separator, file.dataLine,
            visit);
}

}  // namespace

std::optional<double> ReadPriceNumber(std::string_view cell, bool german) {
    const char group = german ? '.' : ',';
    const char decimal = german ? ',' : '.';
    std::string text;
    for (char ch : cell) {
        if (ch == group || ch == ' ') continue;
        text += ch == decimal ? '.' : ch;
    }
    if (text.empty() || text.find_first_of("eE") != std::string::npos) return std::nullopt;
    return ReadNumber(text);
}

std::optional<std::string> PriceDateText(std::string_view cell, bool dayFirst) {
    const std::string_view s = DatePart(cell);
    bool ok = true;
    int day = 0, month = 0, year = 0;
    if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        year = Digits(s, 0, 4, ok);
        month = Digits(s, 5, 2, ok);
        day = Digits(s, 8, 2, ok);
    } else if ((s.size() == 10 || s.size() == 8) && s[2] == '.' && s[5] == '.') {
        day = Digits(s, 0, 2, ok);
        month = Digits(s, 3, 2, ok);
        year = Digits(s, 6, s.size() - 6, ok);
        if (s.size() == 8) year += year < 80 ? 2000 : 1900;
    } else if (const auto slash = SlashParts(s)) {
        day = dayFirst ? slash->first : slash->second;
        month = dayFirst ? slash->second : slash->first;
        year = slash->year;
    } else {
        return std::nullopt;
    }
    // Two stored digits hold 1980..2079.
    if (!ok || year < 1980 || year > 2079 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
    return DateTextOf(day, month, year);
}

namespace {

// The header and the separator: the first line that, split by one of the
// separators, names an identifier and a price column.
bool FindHeader(PriceFile& file, bool& english, bool& weakDate) {
    const std::string_view text = file.text;
    std::size_t at = 0;
    for (int line = 1; at < text.size() && line <= kHeaderSearchLines; ++line) {
        const auto [end, next] = LineAt(text, at);
        const std::string_view lineText = text.substr(at, end - at);
        for (char sep : {';', ',', '\t'}) {
            std::vector<std::string> fields = FirstRecord(lineText, sep);
            const HeaderColumns found = ColumnsOf(fields);
            if (!found.columns.Complete()) continue;
            file.columns = found.columns;
            file.separator = sep;
            file.headerLine = line;
            file.dataStart = next;
            file.dataLine = line + 1;
            file.headerCells = std::move(fields);
            english = found.english;
            weakDate = found.weakDate;
            return true;
        }
        at = next;
    }
    return false;
}

// Without a known header: the separator that splits the first lines into
// the most cells, and the row among them that looks most like a header
// (the rows after it are the data); without one the first row's cells.
// Whether that row's names are English ones.
bool ChooseLayout(PriceFile& file) {
    const std::string_view text = file.text;
    std::size_t mostCells = 0;
    for (char sep : {';', ',', '\t'}) {
        std::size_t cells = 0;
        Records(
            text, sep, 1, [&](int, std::span<const std::string> fields) { cells += fields.size(); },
            kHeaderSearchLines);
        if (cells > mostCells) {
            mostCells = cells;
            file.separator = sep;
        }
    }
    int bestScore = 0;
    bool english = false;
    std::size_t at = 0;
    for (int line = 1; at < text.size() && line <= kHeaderSearchLines; ++line) {
        const auto [end, next] = LineAt(text, at);
        std::vector<std::string> fields = FirstRecord(text.substr(at, end - at), file.separator);
        if (const int score = HeaderLikeness(fields); score > bestScore) {
            bestScore = score;
            file.headerLine = line;
            file.dataStart = next;
            file.dataLine = line + 1;
            english = ColumnsOf(fields).english;
            file.headerCells = std::move(fields);
        } else if (file.headerCells.empty() && file.headerLine == 0) {
            file.headerCells = std::move(fields);
        }
        at = next;
    }
    file.columnsFound.clear();
    if (file.headerLine > 0)
        for (const std::string& f : file.headerCells)
            if (!TrimView(f).empty()) file.columnsFound.push_back(Trim(f));
    return english;
}

// The number form and the date order as the cells tell them, and whether a
// "Zeit" column holds dates.
void ReadForms(PriceFile& file, const PriceReadOptions& options, bool englishHeader,
               bool weakDate) {
    std::optional<bool> cellsTell;
    bool ambiguous = false;
    bool dayFirstSeen = false, monthFirstSeen = false;
    std::optional<bool> holdsDates;
    const PriceColumns& c = file.columns;
    RawRows(file, [&](int, std::span<const std::string> fields) {
        if (CellAt(fields, c.wkn).empty() && CellAt(fields, c.isin).empty()) return;
        const std::string_view price = CellAt(fields, c.price);
        if (!IsMissing(price)) {
            switch (HintOf(price)) {
                case NumberHint::kGerman:
                    if (!cellsTell) cellsTell = true;
                    break;
                case NumberHint::kEnglish:
                    if (!cellsTell) cellsTell = false;
                    break;
                case NumberHint::kAmbiguous:
                    ambiguous = true;
                    break;
                case NumberHint::kNone:
                    break;
            }
        }
        const std::string_view date = CellAt(fields, c.date);
        if (IsMissing(date)) return;
        if (!holdsDates) holdsDates = PriceDateText(date, true) || PriceDateText(date, false);
        if (const auto slash = SlashParts(DatePart(date))) {
            if (slash->first > 12) dayFirstSeen = true;
            if (slash->second > 12) monthFirstSeen = true;
        }
    });
    if (weakDate && !holdsDates.value_or(false)) file.columns.date = -1;
    if (dayFirstSeen != monthFirstSeen) file.dayFirst = dayFirstSeen;
    if (options.germanNumbers)
        file.germanNumbers = options.germanNumbers;
    else if (cellsTell)
        file.germanNumbers = cellsTell;
    else if (englishHeader)
        file.germanNumbers = false;
    else if (!ambiguous)
        // No price reads differently in the two forms.
        file.germanNumbers = file.separator != ',';
}

PriceFile ParsePriceText(std::string bytes, const PriceReadOptions& options) {
    PriceFile file;
    if (bytes.size() > kMaxPriceFileBytes) {
        file.error = PriceFileError::kTooLarge;
        return file;
    }
    if (bytes.find('\0') != std::string::npos) {
        file.error = PriceFileError::kBinary;
        return file;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (IsValidUtf8(bytes)) {
        file.text = std::move(bytes);
    } else {
        // Converted piece by piece into room reserved once (a cp1252 byte
        // takes at most three in UTF-8), so that a long list never needs
        // the room of a growing copy beside its bytes.
        const auto high =
            static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](char ch) {
                return static_cast<unsigned char>(ch) >= 0x80;
            }));
        file.text.reserve(bytes.size() + 2 * high);
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t at = 0; at < bytes.size(); at += kPiece)
            file.text += Utf8FromCp1252(std::string_view(bytes).substr(at, kPiece));
        std::string().swap(bytes);
    }
    if (file.text.find_first_not_of(" \t\r\n") == std::string::npos) {
        file.error = PriceFileError::kEmpty;
        file.text.clear();
        return file;
    }
    bool english = false, weakDate = false;
    if (options.columns) {
        english = ChooseLayout(file);
        file.columns = *options.columns;
    } else if (!FindHeader(file, english, weakDate)) {
        ChooseLayout(file);
        file.error = PriceFileError::kNoColumns;
        std::string().swap(file.text);
        return file;
    }
    ReadForms(file, options, english, weakDate);
    return file;
}

}  // namespace

PriceFile ParsePriceFile(std::string_view bytes, const PriceReadOptions& options) {
    if (bytes.size() > kMaxPriceFileBytes) {
        PriceFile file;
        file.error = PriceFileError::kTooLarge;
        return file;
    }
    return ParsePriceText(std::string(bytes), options);
}

void ForEachPriceRow(const PriceFile& file, bool germanNumbers,
                     const std::function<void(const PriceRow&)>& visit) {
    if (file.error != PriceFileError::kNone) return;
    const PriceColumns& c = file.columns;
    const bool dayFirst = file.dayFirst.value_or(germanNumbers);
    PriceRow row;
    RawRows(file, [&](int line, std::span<const std::string> fields) {
        const std::string_view wkn = CellAt(fields, c.wkn), isin = CellAt(fields, c.isin);
        if (wkn.empty() && isin.empty()) return;
        row.line = line;
        row.wkn.assign(wkn);
        row.isin.assign(isin);
        row.priceText.assign(CellAt(fields, c.price));
        row.currency.assign(CellAt(fields, c.currency));
        row.dateText.assign(CellAt(fields, c.date));
        row.date.clear();
        row.price = 0;
        row.problem = RowProblem::kNone;
        if (IsMissing(row.priceText)) {
            row.problem = RowProblem::kPriceMissing;
        } else if (const auto price = ReadPriceNumber(row.priceText, germanNumbers)) {
            row.price = *price;
            // A date left out ("--") means the booking's own day; one that
            // is written but cannot be read would put a wrong date on a
            // high or low.
            if (!IsMissing(row.dateText)) {
                if (const auto date = PriceDateText(row.dateText, dayFirst))
                    row.date = *date;
                else
                    row.problem = RowProblem::kDateUnreadable;
            }
        } else {
            row.problem = RowProblem::kPriceUnreadable;
        }
        visit(row);
    });
}

void ForEachPriceRow(const PriceFile& file, const std::function<void(const PriceRow&)>& visit) {
    ForEachPriceRow(file, file.germanNumbers.value_or(true), visit);
}

std::vector<PriceRow> PriceRows(const PriceFile& file) {
    std::vector<PriceRow> rows;
    ForEachPriceRow(file, [&](const PriceRow& row) { rows.push_back(row); });
    return rows;
}

PriceFile ReadPriceFile(const std::string& path, const PriceReadOptions& options) {
    PriceFile file;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        file.error = PriceFileError::kUnreadable;
        return file;
    }
    if (size > kMaxPriceFileBytes) {
        file.error = PriceFileError::kTooLarge;
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        file.error = PriceFileError::kUnreadable;
        return file;
    }
    // One block of the size the file had a moment ago; a file that shrank
    // meanwhile is read as far as it goes.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        file.error = PriceFileError::kUnreadable;
        return file;
    }
    if (bytes.empty()) {
        file.error = PriceFileError::kEmpty;
        return file;
    }
    return ParsePriceText(std::move(bytes), options);
}

}  // namespace falbrix
