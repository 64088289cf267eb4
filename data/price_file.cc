#include "data/price_file.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/cp1252.h"
#include "data/dates.h"
#include "data/numbers.h"

namespace falbrix {

namespace {

struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// Collects libcsv's fields into records and gives each record the line its
// first field ended on.
struct Collector {
    std::vector<Record> records;
    Record current;
    bool open = false;
    int line = 0;
};

void OnField(void* field, std::size_t size, void* data) {
    auto& c = *static_cast<Collector*>(data);
    if (!c.open) {
        c.current.line = c.line;
        c.open = true;
    }
    c.current.fields.emplace_back(static_cast<const char*>(field), size);
}

void OnRowEnd(int, void* data) {
    auto& c = *static_cast<Collector*>(data);
    if (!c.open) return;
    c.records.push_back(std::move(c.current));
    c.current = Record{};
    c.open = false;
}

int IsBlank(unsigned char ch) {
    return ch == ' ';
}
int IsBlankOrTab(unsigned char ch) {
    return ch == ' ' || ch == '\t';
}

// The records of `text` with separator `sep`, fed line by line so that each
// record knows its line; `firstLine` is the number of text's first line.
std::vector<Record> Records(std::string_view text, char sep, int firstLine) {
    csv_parser parser;
    csv_init(&parser, 0);
    csv_set_delim(&parser, static_cast<unsigned char>(sep));
    // A tab separator must not be eaten as a blank around a field.
    csv_set_space_func(&parser, sep == '\t' ? IsBlank : IsBlankOrTab);
    Collector collector;
    collector.line = firstLine;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        csv_parse(&parser, text.data() + at, next - at, OnField, OnRowEnd, &collector);
        at = next;
        ++collector.line;
    }
    // What csv_fini flushes lies on the last line fed, not the one after it
    // (a last line without a line end and without a separator).
    collector.line = std::max(firstLine, collector.line - 1);
    csv_fini(&parser, OnField, OnRowEnd, &collector);
    csv_free(&parser);
    return std::move(collector.records);
}

std::string Trim(std::string_view s) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// A header name with case, blanks and dots ignored ("Akt. Kurs" -> "aktkurs").
std::string HeaderKey(std::string_view name) {
    std::string key;
    for (char ch : name) {
        if (ch == ' ' || ch == '.' || ch == '\t' || ch == '\r') continue;
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // "WÄHRUNG": the one non-ASCII letter the names hold.
    for (std::size_t at; (at = key.find("\xC3\x84")) != std::string::npos;)
        key.replace(at, 2, "\xC3\xA4");
    return key;
}

bool OneOf(const std::string& key, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

struct Columns {
    int wkn = -1, isin = -1, price = -1, date = -1, currency = -1;
    bool Complete() const { return (wkn >= 0 || isin >= 0) && price >= 0; }
};

Columns ColumnsOf(const std::vector<std::string>& fields) {
    Columns c;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const std::string key = HeaderKey(fields[static_cast<std::size_t>(i)]);
        auto take = [&](int& column) {
            if (column < 0) column = i;
        };
        if (key == "wkn")
            take(c.wkn);
        else if (key == "isin")
            take(c.isin);
        else if (OneOf(key, {"kurs", "aktkurs", "aktuellerkurs", "schlusskurs", "letzterkurs",
                             "preis", "close", "last", "price"}))
            take(c.price);
        else if (OneOf(key, {"datum", "datum/zeit", "kursdatum", "date"}))
            take(c.date);
        else if (OneOf(key, {"währung", "currency"}))
            take(c.currency);
    }
    return c;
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

bool IsMissing(const std::string& cell) {
    return cell.empty() || cell.find_first_not_of('-') == std::string::npos;
}

// The number form of a file: a cell with both marks shows it by the last
// one; a cell with one mark that is no thousands grouping ("12,5", "0.5")
// shows it by that mark. Without any such cell: German, unless the
// separator is ",", which leaves no room for a decimal comma.
bool GermanNumbers(const std::vector<std::string>& cells, char sep) {
    auto grouping = [](std::string_view s, char mark) {
        // d{1,3}(mark ddd)+ with an optional sign
        if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
        const std::size_t first = s.find(mark);
        if (first == 0 || first > 3) return false;
        for (std::size_t at = first; at < s.size(); at += 4) {
            if (s[at] != mark || at + 3 >= s.size()) return false;
            for (std::size_t k = 1; k <= 3; ++k)
                if (!std::isdigit(static_cast<unsigned char>(s[at + k]))) return false;
        }
        return true;
    };
    for (const std::string& s : cells) {
        const std::size_t comma = s.rfind(','), dot = s.rfind('.');
        if (comma != std::string::npos && dot != std::string::npos) return comma > dot;
        if (comma != std::string::npos && !grouping(s, ',')) return true;
        if (dot != std::string::npos && !grouping(s, '.')) return false;
    }
    return sep != ',';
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

std::optional<std::string> PriceDateText(std::string_view cell) {
    std::string_view s = cell;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    s = s.substr(0, s.find_first_of(" T"));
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

PriceFile ParsePriceFile(std::string_view bytes) {
    PriceFile file;
    if (bytes.size() > kMaxPriceFileBytes) {
        file.error = PriceFileError::kTooLarge;
        return file;
    }
    if (bytes.find('\0') != std::string_view::npos) {
        file.error = PriceFileError::kBinary;
        return file;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Utf8FromCp1252(bytes);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        file.error = PriceFileError::kEmpty;
        return file;
    }

    // The header: the first line that, split by one of the separators, names
    // an identifier and a price column.
    Columns columns;
    std::size_t headerStart = std::string::npos;
    std::size_t widest = 0;
    int line = 1;
    for (std::size_t at = 0; at < text.size() && headerStart == std::string::npos; ++line) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view lineText(text.data() + at, end - at);
        for (char sep : {';', ',', '\t'}) {
            const std::vector<Record> records = Records(lineText, sep, line);
            if (records.empty()) continue;
            const Columns found = ColumnsOf(records[0].fields);
            if (found.Complete()) {
                columns = found;
                file.separator = sep;
                file.headerLine = line;
                headerStart = at;
                break;
            }
            std::size_t named = 0;
            for (const std::string& f : records[0].fields) named += Trim(f).empty() ? 0 : 1;
            if (named > widest) {
                widest = named;
                file.columnsFound.clear();
                for (const std::string& f : records[0].fields)
                    if (!Trim(f).empty()) file.columnsFound.push_back(Trim(f));
            }
        }
        at = end + 1;
    }
    if (headerStart == std::string::npos) {
        file.error = PriceFileError::kNoColumns;
        return file;
    }
    file.columnsFound.clear();

    std::vector<Record> records =
        Records(std::string_view(text).substr(headerStart), file.separator, file.headerLine);
    auto cell = [](const Record& r, int column) {
        return column < 0 || column >= static_cast<int>(r.fields.size())
                   ? std::string()
                   : Trim(r.fields[static_cast<std::size_t>(column)]);
    };
    std::vector<std::string> priceCells;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        PriceRow row;
        row.line = r.line;
        row.wkn = cell(r, columns.wkn);
        row.isin = cell(r, columns.isin);
        if (row.wkn.empty() && row.isin.empty()) continue;
        row.priceText = cell(r, columns.price);
        row.currency = cell(r, columns.currency);
        row.date = cell(r, columns.date);
        if (!IsMissing(row.priceText)) priceCells.push_back(row.priceText);
        file.rows.push_back(std::move(row));
    }
    file.germanNumbers = GermanNumbers(priceCells, file.separator);
    for (PriceRow& row : file.rows) {
        if (IsMissing(row.priceText)) {
            row.problem = RowProblem::kPriceMissing;
            continue;
        }
        const std::optional<double> price = ReadPriceNumber(row.priceText, file.germanNumbers);
        if (!price) {
            row.problem = RowProblem::kPriceUnreadable;
            continue;
        }
        row.price = *price;
        // A date left out ("--") means the booking's own day; one that is
        // written but cannot be read would put a wrong date on a high or low.
        if (IsMissing(row.date)) {
            row.date.clear();
        } else if (const auto date = PriceDateText(row.date)) {
            row.date = *date;
        } else {
            row.problem = RowProblem::kDateUnreadable;
        }
    }
    return file;
}

PriceFile ReadPriceFile(const std::string& path) {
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
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        file.error = PriceFileError::kUnreadable;
        return file;
    }
    if (bytes.empty()) {
        file.error = PriceFileError::kEmpty;
        return file;
    }
    return ParsePriceFile(bytes);
}

}  // namespace falbrix
