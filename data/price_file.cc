#include "data/price_file.h"

#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "data/cp1252.h"
#include "data/dates.h"
#include "data/numbers.h"
#include "data/security_id.h"

namespace falbrix {

namespace {

// Preambles of real exports are a few lines; a header further down is none.
constexpr int kHeaderSearchLines = 200;

// What a record keeps of its cells: the first kMaxKeptFields cells, each cut
// after kMaxCellBytes. No identifier, price, date or header name is that
// long, and the notes of a long list keep a bounded text of each row.
constexpr std::size_t kMaxKeptFields = 1024;
constexpr std::size_t kMaxCellBytes = 1024;
constexpr std::string_view kCut = "\xE2\x80\xA6";  // "…" after a cut cell

// ---- Pieces: the bytes of one pass through a bounded buffer -----------------

std::int64_t ModifiedNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Reads a source from byte `from` up to byte `end` in pieces. A file is
// opened anew for every pass; with `check` it is compared with what the
// first pass saw, at the start and at the end of the pass.
class PieceReader {
  public:
    PieceReader(const PriceSource& source, std::uint64_t from, std::uint64_t end, bool check)
        : source_(source), offset_(from), end_(end), check_(check) {
        if (source.path.empty()) {
            end_ = std::min<std::uint64_t>(end_, source.bytes ? source.bytes->size() : 0);
            opened_ = source.bytes != nullptr;
            return;
        }
        fd_ = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::fstat(fd_, &opened_stat_) != 0) return;
        opened_ = true;
        if (check_ && Differs(opened_stat_)) changed_ = true;
        buffer_.reset(new char[source.pieceBytes]);
    }
    ~PieceReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    bool Opened() const { return opened_; }
    const struct stat& OpenedStat() const { return opened_stat_; }
    // Reads no further than `end` from now on (the first pass: the size at open).
    void Limit(std::uint64_t end) { end_ = std::min(end_, end); }

    // The next piece, empty at the end or when a read failed.
    std::string_view Next() {
        if (!opened_ || offset_ >= end_) return Finish();
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(source_.pieceBytes, end_ - offset_));
        if (source_.path.empty()) {
            const std::string_view piece = std::string_view(*source_.bytes).substr(offset_, want);
            offset_ += piece.size();
            return piece;
        }
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n =
                ::pread(fd_, buffer_.get() + got, want - got, static_cast<off_t>(offset_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed_ = true;
                return {};
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        offset_ += got;
        // Ended before the bytes the first pass read: cut short meanwhile.
        if (got < want) {
            if (check_) changed_ = true;
            end_ = offset_;
        }
        if (got == 0) return Finish();
        return {buffer_.get(), got};
    }

    bool Failed() const { return failed_; }
    bool Changed() const { return changed_; }

  private:
    bool Differs(const struct stat& st) const {
        return static_cast<std::uint64_t>(st.st_size) != source_.size ||
               ModifiedNs(st) != source_.modifiedNs ||
               static_cast<std::uint64_t>(st.st_dev) != source_.device ||
               static_cast<std::uint64_t>(st.st_ino) != source_.inode;
    }
    // At the end of a pass: a file written to while it was read.
    std::string_view Finish() {
        struct stat now {};
        if (check_ && !finished_ && fd_ >= 0 && ::fstat(fd_, &now) == 0 && Differs(now))
            changed_ = true;
        finished_ = true;
        return {};
    }

    const PriceSource& source_;
    std::uint64_t offset_;
    std::uint64_t end_;
    bool check_;
    int fd_ = -1;
    struct stat opened_stat_ {};
    std::unique_ptr<char[]> buffer_;
    bool opened_ = false;
    bool failed_ = false;
    bool changed_ = false;
    bool finished_ = false;
};

// Whether bytes fed piece by piece are valid UTF-8; a sequence may be split
// between two pieces.
class Utf8Check {
  public:
    void Feed(std::string_view s) {
        std::size_t i = 0;
        while (valid_ && i < s.size()) {
            if (need_ == 0) {
                // Runs of ASCII, eight bytes at a time.
                while (i + 8 <= s.size()) {
                    std::uint64_t word;
                    std::memcpy(&word, s.data() + i, 8);
                    if (word & 0x8080808080808080u) break;
                    i += 8;
                }
                if (i == s.size()) break;
                const auto b = static_cast<unsigned char>(s[i++]);
                if (b < 0x80) continue;
                if ((b & 0xE0) == 0xC0) {
                    more_ = need_ = 1;
                    cp_ = b & 0x1F;
                } else if ((b & 0xF0) == 0xE0) {
                    more_ = need_ = 2;
                    cp_ = b & 0x0F;
                } else if ((b & 0xF8) == 0xF0) {
                    more_ = need_ = 3;
                    cp_ = b & 0x07;
                } else {
                    valid_ = false;
                }
                continue;
            }
            const auto c = static_cast<unsigned char>(s[i++]);
            if ((c & 0xC0) != 0x80) {
                valid_ = false;
                break;
            }
            cp_ = (cp_ << 6) | (c & 0x3F);
            if (--need_ > 0) continue;
            static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
            if (cp_ < kLeast[more_] || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF))
                valid_ = false;
        }
    }
    // A sequence cut off by the end of the bytes is invalid.
    bool Valid() const { return valid_ && need_ == 0; }

  private:
    bool valid_ = true;
    int need_ = 0;
    int more_ = 0;
    char32_t cp_ = 0;
};

// The UTF-8 form of every cp1252 byte from 0x80.
const std::array<std::string, 128>& Cp1252High() {
    static const std::array<std::string, 128> table = [] {
        std::array<std::string, 128> t;
        for (int b = 0x80; b < 0x100; ++b)
            t[static_cast<std::size_t>(b - 0x80)] =
                Utf8FromCp1252(std::string(1, static_cast<char>(b)));
        return t;
    }();
    return table;
}

// `raw` as UTF-8: itself, or of a cp1252 file its conversion into `scratch`.
std::string_view AsUtf8(std::string_view raw, bool cp1252, std::string& scratch) {
    if (!cp1252) return raw;
    const auto& high = Cp1252High();
    scratch.clear();
    std::size_t at = 0;
    while (at < raw.size()) {
        std::size_t run = at;
        while (run < raw.size() && static_cast<unsigned char>(raw[run]) < 0x80) ++run;
        scratch.append(raw, at, run - at);
        if (run == raw.size()) break;
        scratch += high[static_cast<unsigned char>(raw[run]) - 0x80];
        at = run + 1;
    }
    return scratch;
}

// ---- Lines: CR, LF and CR LF each end one ----------------------------------

// Splits pieces into lines for a consumer with Bytes(text) for what a line
// holds (in as many calls as pieces cut it into) and LineEnd(ends) after
// each line with its end ("\r", "\n", "\r\n", or "" at the end of the
// bytes); LineEnd returns false to stop. A CR at the end of a piece waits
// for the next piece's first byte. Offset() is where the next line begins.
template <class Consumer>
class LineSplitter {
  public:
    LineSplitter(Consumer& consumer, std::uint64_t offset) : consumer_(consumer), offset_(offset) {}

    bool Feed(std::string_view piece) {
        std::size_t at = 0;
        if (pendingCr_) {
            pendingCr_ = false;
            const bool lf = !piece.empty() && piece[0] == '\n';
            at = lf ? 1 : 0;
            offset_ += at;
            if (!End(lf ? "\r\n" : "\r")) return false;
        }
        std::size_t nextLf = 0, nextCr = 0;
        bool lfKnown = false, crKnown = false;
        while (at < piece.size()) {
            if (!lfKnown || nextLf < at) {
                nextLf = Find(piece, at, '\n');
                lfKnown = true;
            }
            if (!crKnown || nextCr < at) {
                nextCr = Find(piece, at, '\r');
                crKnown = true;
            }
            const std::size_t end = std::min(nextLf, nextCr);
            if (end > at) {
                consumer_.Bytes(piece.substr(at, end - at));
                open_ = true;
                offset_ += end - at;
            }
            if (end == piece.size()) break;
            if (piece[end] == '\n') {
                at = end + 1;
                offset_ += 1;
                if (!End("\n")) return false;
            } else if (end + 1 == piece.size()) {
                at = end + 1;
                offset_ += 1;
                pendingCr_ = true;
            } else {
                const bool lf = piece[end + 1] == '\n';
                at = end + (lf ? 2 : 1);
                offset_ += lf ? 2 : 1;
                if (!End(lf ? "\r\n" : "\r")) return false;
            }
        }
        return true;
    }

    // After the last piece: the line a CR or the bytes without line end left open.
    void Finish() {
        if (pendingCr_) {
            pendingCr_ = false;
            End("\r");
        } else if (open_) {
            End("");
        }
    }

    std::uint64_t Offset() const { return offset_; }

  private:
    static std::size_t Find(std::string_view piece, std::size_t at, char ch) {
        const void* p = std::memchr(piece.data() + at, ch, piece.size() - at);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - piece.data())
                 : piece.size();
    }
    bool End(std::string_view ends) {
        open_ = false;
        return consumer_.LineEnd(ends);
    }

    Consumer& consumer_;
    std::uint64_t offset_;
    bool pendingCr_ = false;
    bool open_ = false;  // bytes of a line without its end yet
};

// ---- Records: libcsv over the lines ----------------------------------------

struct Record {
    int line = 0;                         // the line its first field ended on
    std::span<const std::string> fields;  // the cells kept
    std::size_t cells = 0;                // the cells in all
};

using RecordVisit = std::function<void(const Record&)>;

// libcsv grows its field buffer by a small block at a time, copying it
// each time; this grows it by doubling, and not beyond the bound of a field
// (libcsv asks for a little more than the field before it sees its end).
constexpr std::size_t kBlockHeader = 16;  // the capacity, keeping malloc's alignment

// Among the first lines no header or layout needs a longer field, and six
// parsers read them at once.
constexpr std::size_t kMaxHeaderFieldBytes = std::size_t{1} << 20;

template <std::size_t kFieldBytes>
void* GrowFieldBuffer(void* buffer, std::size_t size) {
    constexpr std::size_t kFieldBufferLimit = kFieldBytes + 4096;
    if (size > kFieldBufferLimit) return nullptr;
    char* block = buffer ? static_cast<char*>(buffer) - kBlockHeader : nullptr;
    std::size_t capacity = 0;
    if (block) std::memcpy(&capacity, block, sizeof capacity);
    if (size <= capacity) return buffer;
    capacity = std::min(kFieldBufferLimit, std::max({size, 2 * capacity, std::size_t{256}}));
    auto* grown = static_cast<char*>(std::realloc(block, capacity + kBlockHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &capacity, sizeof capacity);
    return grown + kBlockHeader;
}

void FreeFieldBuffer(void* buffer) {
    if (buffer) std::free(static_cast<char*>(buffer) - kBlockHeader);
}

int IsBlank(unsigned char ch) {
    return ch == ' ';
}

// One libcsv parser with its record: the fields reused from record to
// record, only the columns asked for copied.
class RecordParser {
  public:
    // `columns`: the cells a visit reads; empty for all of them. `header`: a
    // parser of the first lines, whose fields are bounded more tightly.
    RecordParser(char separator, bool cp1252, RecordVisit visit, std::vector<int> columns = {},
                 bool header = false)
        : separator_(separator), cp1252_(cp1252), header_(header), visit_(std::move(visit)) {
        for (int column : columns) {
            if (column < 0) continue;
            const auto at = static_cast<std::size_t>(column);
            if (wanted_.size() <= at) wanted_.resize(at + 1, 0);
            wanted_[at] = 1;
        }
        selective_ = !columns.empty();
        Init();
    }
    ~RecordParser() { csv_free(&parser_); }
    RecordParser(const RecordParser&) = delete;
    RecordParser& operator=(const RecordParser&) = delete;

    void SetLine(int line) { line_ = line; }
    // Parses the bytes of a line; false once a field outgrew its bound, after
    // which nothing more is parsed.
    bool Parse(std::string_view raw) {
        if (overflow_) return false;
        const std::string_view text = AsUtf8(raw, cp1252_, scratch_);
        if (csv_parse(&parser_, text.data(), text.size(), OnField, OnRowEnd, this) < text.size()) {
            overflow_ = true;
            return false;
        }
        return true;
    }
    // Flushes what the bytes left open, as of `line`.
    void Finish(int line) {
        if (overflow_) return;
        line_ = line;
        csv_fini(&parser_, OnField, OnRowEnd, this);
    }
    // Starts afresh, as a parser of its own.
    void Reset() {
        csv_free(&parser_);
        Init();
        count_ = 0;
        cells_ = 0;
        open_ = false;
        overflow_ = false;
        stop_ = false;
    }
    // No record is visited any more.
    void Stop() { stop_ = true; }
    bool Overflowed() const { return overflow_; }

  private:
    void Init() {
        csv_init(&parser_, 0);
        csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
        // A tab separator must not be eaten as a blank around a field; else
        // libcsv's own blanks (space and tab) are ours, without a call per byte.
        if (separator_ == '\t') csv_set_space_func(&parser_, IsBlank);
        csv_set_realloc_func(&parser_, header_ ? GrowFieldBuffer<kMaxHeaderFieldBytes>
                                               : GrowFieldBuffer<kMaxPriceFieldBytes>);
        csv_set_free_func(&parser_, FreeFieldBuffer);
    }

    static void OnField(void* field, std::size_t size, void* data) {
        auto& r = *static_cast<RecordParser*>(data);
        if (!r.open_) {
            r.recordLine_ = r.line_;
            r.open_ = true;
        }
        const std::size_t index = r.cells_++;
        if (r.stop_) return;
        const std::size_t keep = r.selective_ ? r.wanted_.size() : kMaxKeptFields;
        if (index >= keep) return;
        if (index == r.fields_.size()) r.fields_.emplace_back();
        r.count_ = index + 1;
        if (r.selective_ && !r.wanted_[index]) return;
        const char* text = static_cast<const char*>(field);
        std::string& cell = r.fields_[index];
        if (size <= kMaxCellBytes) {
            cell.assign(text, size);
            return;
        }
        std::size_t cut = kMaxCellBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        cell.assign(text, cut);
        cell += kCut;
    }

    static void OnRowEnd(int, void* data) {
        auto& r = *static_cast<RecordParser*>(data);
        if (!r.open_) return;
        if (!r.stop_) r.visit_({r.recordLine_, {r.fields_.data(), r.count_}, r.cells_});
        r.count_ = 0;
        r.cells_ = 0;
        r.open_ = false;
    }

    char separator_;
    bool cp1252_;
    bool header_;
    RecordVisit visit_;
    std::vector<char> wanted_;
    bool selective_ = false;
    csv_parser parser_{};
    std::vector<std::string> fields_;
    std::size_t count_ = 0;  // the fields of the record kept so far
    std::size_t cells_ = 0;  // its cells so far
    bool open_ = false;
    int line_ = 0;
    int recordLine_ = 0;
    bool overflow_ = false;
    bool stop_ = false;
    std::string scratch_;
};

// Feeds the lines of a pass to one parser of multi-line records: the
// parser sees every byte, a record of several lines (a quoted line end)
// included, and knows the line it is on.
class RecordFeed {
  public:
    // Stops after the line on which `stop` became true.
    RecordFeed(RecordParser& parser, int firstLine, const bool& stop)
        : parser_(parser), line_(firstLine), stop_(stop) {
        parser_.SetLine(line_);
    }
    void Bytes(std::string_view text) { parser_.Parse(text); }
    bool LineEnd(std::string_view ends) {
        parser_.Parse(ends);
        parser_.SetLine(++line_);
        return !stop_ && !parser_.Overflowed();
    }
    // What the parser flushes at the end lies on the last line fed.
    void Finish(int firstLine) { parser_.Finish(std::max(firstLine, line_ - 1)); }

  private:
    RecordParser& parser_;
    int line_;
    const bool& stop_;
};

// Runs the lines of `source` from byte `from` through the splitter's
// consumer until it stops or the bytes end.
using ReadProgress = std::function<bool(std::uint64_t, std::uint64_t)>;

struct PassEnd {
    bool cancelled = false;  // the reading's hook stopped it
    bool failed = false;
    bool changed = false;
    bool stopped = false;
};

template <class Consumer>
PassEnd RunPass(const PriceSource& source, std::uint64_t from, LineSplitter<Consumer>& lines,
                const ReadProgress* progress = nullptr) {
    PieceReader reader(source, from, source.size, !source.path.empty());
    PassEnd end;
    if (!reader.Opened()) {
        end.failed = true;
        return end;
    }
    std::uint64_t read = from;
    for (std::string_view piece; !(piece = reader.Next()).empty();) {
        if (!lines.Feed(piece)) {
            end.stopped = true;
            break;
        }
        read += piece.size();
        if (progress && *progress && !(*progress)(read, source.size)) {
            end.stopped = end.cancelled = true;
            break;
        }
    }
    if (!end.stopped) lines.Finish();
    end.failed = reader.Failed();
    end.changed = reader.Changed();
    return end;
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
    bool history = false;   // a date and a price, no identifier: one security's history
};

// The price column names by preference: a last or closing price, then the
// redemption price of a fund before its bid, ask and issue price.
int PriceRank(const std::string& key) {
    if (OneOf(key, {"kurs", "aktkurs", "aktuellerkurs", "kursaktuell", "schlusskurs", "letzterkurs",
                    "letzter", "schluss", "preis", "bewertungskurs", "close", "last", "price"}))
        return 0;
    if (key == "rücknahmepreis") return 1;
    if (OneOf(key, {"geldkurs", "aktgeldkurs"})) return 2;
    if (OneOf(key, {"briefkurs", "aktbriefkurs"})) return 3;
    if (key == "ausgabepreis") return 4;
    return -1;
}

// Of a history's columns of the day (opening, high, low, close) the close;
// the last price where it has none.
int HistoryPriceRank(const std::string& key) {
    if (OneOf(key, {"schluss", "schlusskurs", "close"})) return 0;
    if (OneOf(key, {"letzter", "kurs", "price", "last"})) return 1;
    const int rank = PriceRank(key);
    return rank < 0 ? -1 : 2 + rank;
}

HeaderColumns ColumnsOf(std::span<const std::string> fields) {
    HeaderColumns h;
    PriceColumns& c = h.columns;
    int priceRank = 99;
    int historyRank = 99;
    int historyPrice = -1;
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
            if (const int byDay = HistoryPriceRank(key); byDay < historyRank) {
                historyRank = byDay;
                historyPrice = i;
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
    h.history = c.wkn < 0 && c.isin < 0 && c.date >= 0 && historyPrice >= 0;
    if (h.history) c.price = historyPrice;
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

// The start of the bytes a pass reads: after the byte order mark.
std::uint64_t TextStart(const PriceFile& file, std::uint64_t from) {
    return std::max<std::uint64_t>(from, file.byteOrderMark ? 3 : 0);
}

// The header among the first lines, and what a file without one needs: per
// separator the first record of each line on its own (a quote left open
// ends with its line) and the records of the lines together.
class HeaderSearch {
  public:
    // With `columnsGiven` the layout is needed whatever header there is.
    HeaderSearch(bool cp1252, bool columnsGiven) : columnsGiven_(columnsGiven) {
        for (std::size_t s = 0; s < kSeparators.size(); ++s) {
            Separator& sep = seps_[s];
            sep.line = std::make_unique<RecordParser>(
                kSeparators[s], cp1252,
                [&sep](const Record& r) {
                    sep.first.assign(r.fields.begin(), r.fields.end());
                    sep.line->Stop();
                },
                std::vector<int>{}, true);
            sep.records = std::make_unique<RecordParser>(
                kSeparators[s], cp1252, [&sep](const Record& r) { sep.cells += r.cells; },
                std::vector<int>{}, true);
            sep.records->SetLine(1);
        }
    }
    void SetSplitter(const LineSplitter<HeaderSearch>* splitter) { splitter_ = splitter; }

    void Bytes(std::string_view text) {
        for (Separator& sep : seps_) {
            sep.line->Parse(text);
            sep.records->Parse(text);
        }
    }

    bool LineEnd(std::string_view ends) {
        const std::uint64_t next = splitter_->Offset();
        for (Separator& sep : seps_) {
            // A line whose field outgrew the bound of the first lines gives no record.
            sep.first.clear();
            sep.line->Finish(1);
            sep.records->Parse(ends);
            sep.records->SetLine(line_ + 1);
        }
        if (!found_) FindHeader(next);
        ChooseLayout(next);
        for (Separator& sep : seps_) sep.line->Reset();
        ++line_;
        if (line_ > kHeaderSearchLines) return false;
        return !found_ || columnsGiven_;
    }

    // After the last line read: the records of the lines together flushed.
    void Finish() {
        for (Separator& sep : seps_) sep.records->Finish(std::max(1, line_ - 1));
    }

    // The header: the first line that, split by one of the separators, names
    // an identifier and a price column, else a date and a price column.
    bool Found() const { return found_; }
    void TakeHeader(PriceFile& file, HeaderColumns& header) {
        file.columns = header_.columns;
        file.separator = headerSeparator_;
        file.headerLine = headerLine_;
        file.dataStart = headerNext_;
        file.dataLine = headerLine_ + 1;
        file.headerCells = std::move(headerCells_);
        header = header_;
    }

    // Without a known header: the separator that splits the first lines into
    // the most cells, and the row among them that looks most like a header
    // (the rows after it are the data); without one the first row's cells.
    // Whether that row's names are English ones.
    bool TakeLayout(PriceFile& file) {
        std::size_t mostCells = 0;
        std::size_t chosen = 0;
        for (std::size_t s = 0; s < seps_.size(); ++s) {
            if (seps_[s].cells > mostCells) {
                mostCells = seps_[s].cells;
                chosen = s;
            }
        }
        Separator& sep = seps_[chosen];
        if (mostCells > 0) file.separator = kSeparators[chosen];
        file.headerLine = sep.bestLine;
        file.dataStart = sep.bestNext;
        file.dataLine = sep.bestLine + 1;
        file.headerCells = std::move(sep.bestCells);
        file.columnsFound.clear();
        if (file.headerLine > 0)
            for (const std::string& f : file.headerCells)
                if (!TrimView(f).empty()) file.columnsFound.push_back(Trim(f));
        return sep.bestEnglish;
    }

  private:
    static constexpr std::array<char, 3> kSeparators = {';', ',', '\t'};
    struct Separator {
        std::unique_ptr<RecordParser> line;
        std::unique_ptr<RecordParser> records;
        std::vector<std::string> first;  // the first record of the line
        std::size_t cells = 0;
        int bestScore = 0;
        int bestLine = 0;
        std::uint64_t bestNext = 0;
        bool bestEnglish = false;
        std::vector<std::string> bestCells;
    };

    void FindHeader(std::uint64_t next) {
        // A list of securities before a history on the same line.
        for (const bool history : {false, true}) {
            for (std::size_t s = 0; s < seps_.size(); ++s) {
                const HeaderColumns found = ColumnsOf(seps_[s].first);
                if (history ? !found.history : !found.columns.Complete()) continue;
                found_ = true;
                header_ = found;
                headerSeparator_ = kSeparators[s];
                headerLine_ = line_;
                headerNext_ = next;
                headerCells_ = seps_[s].first;
                return;
            }
        }
    }

    void ChooseLayout(std::uint64_t next) {
        for (Separator& sep : seps_) {
            if (const int score = HeaderLikeness(sep.first); score > sep.bestScore) {
                sep.bestScore = score;
                sep.bestLine = line_;
                sep.bestNext = next;
                sep.bestEnglish = ColumnsOf(sep.first).english;
                sep.bestCells = sep.first;
            } else if (sep.bestCells.empty() && sep.bestLine == 0) {
                sep.bestCells = sep.first;
            }
        }
    }

    bool columnsGiven_;
    const LineSplitter<HeaderSearch>* splitter_ = nullptr;
    std::array<Separator, 3> seps_;
    int line_ = 1;
    bool found_ = false;
    HeaderColumns header_;
    char headerSeparator_ = ';';
    int headerLine_ = 0;
    std::uint64_t headerNext_ = 0;
    std::vector<std::string> headerCells_;
};

// Whether a record is a row: it names a security, or in a history it has
// a date or a price.
bool IsRow(const PriceFile& file, std::span<const std::string> fields) {
    const PriceColumns& c = file.columns;
    if (file.singleSecurity)
        return !CellAt(fields, c.price).empty() || !CellAt(fields, c.date).empty();
    return !CellAt(fields, c.wkn).empty() || !CellAt(fields, c.isin).empty();
}

// The cells ForEachPriceRow reads.
std::vector<int> RowColumns(const PriceColumns& c) {
    return {c.wkn, c.isin, c.price, c.date, c.currency};
}

// The records after the header through `visit`, in a pass of their own.
// `stop` set by the visit ends the pass after the record.
PassEnd DataRecords(const PriceFile& file, std::vector<int> columns, RecordVisit visit,
                    bool& overflow, const bool& stop, const ReadProgress* progress = nullptr) {
    RecordParser parser(file.separator, file.cp1252, std::move(visit), std::move(columns));
    RecordFeed feed(parser, file.dataLine, stop);
    LineSplitter<RecordFeed> lines(feed, TextStart(file, file.dataStart));
    PassEnd end = RunPass(file.source, TextStart(file, file.dataStart), lines, progress);
    if (!end.stopped && !end.failed) feed.Finish(file.dataLine);
    overflow = parser.Overflowed();
    return end;
}

// The number form and the date order as the cells tell them, whether a
// "Zeit" column holds dates, and how many rows there are.
bool ReadForms(PriceFile& file, const PriceReadOptions& options, bool englishHeader,
               bool weakDate) {
    std::optional<bool> cellsTell;
    bool ambiguous = false;
    bool dayFirstSeen = false, monthFirstSeen = false;
    std::optional<bool> holdsDates;
    const PriceColumns& c = file.columns;
    std::size_t rows = 0;
    std::size_t withoutPrice = 0;  // of a history: rows only by their date cell
    bool overflow = false;
    const bool never = false;
    const PassEnd end = DataRecords(
        file, {c.wkn, c.isin, c.price, c.date},
        [&](const Record& record) {
            const std::span<const std::string> fields = record.fields;
            if (!IsRow(file, fields)) return;
            ++rows;
            const std::string_view price = CellAt(fields, c.price);
            if (price.empty()) ++withoutPrice;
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
        },
        overflow, never, &options.progress);
    if (end.cancelled) {
        file.error = PriceFileError::kCancelled;
        return false;
    }
    if (end.failed) {
        file.error = PriceFileError::kUnreadable;
        return false;
    }
    if (overflow) {
        file.error = PriceFileError::kFieldTooLong;
        return false;
    }
    file.rowCount = rows;
    if (weakDate && !holdsDates.value_or(false)) {
        // A "Zeit" of times only is no column of the rows, nor makes one.
        file.columns.date = -1;
        if (file.singleSecurity) file.rowCount -= withoutPrice;
    }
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
    return true;
}

// A refused file keeps only what tells the caller why.
PriceFile Refused(PriceFile file, PriceFileError error) {
    file.error = error;
    file.source.bytes.reset();
    return file;
}

// The passes over a file whose source is set: the bytes (NUL, encoding,
// blanks), the header among the first lines, the forms and the rows.
PriceFile Parse(PriceFile file, const PriceReadOptions& options) {
    // The bytes: what must be known before a line can be split into cells.
    bool nul = false, blank = true;
    Utf8Check utf8;
    // The first three bytes wait until it is known whether they are a byte
    // order mark, which is no text.
    std::string head;
    bool headKnown = false;
    const auto text = [&](std::string_view t) {
        utf8.Feed(t);
        if (blank && t.find_first_not_of(" \t\r\n") != std::string_view::npos) blank = false;
    };
    std::uint64_t size = 0;
    {
        PieceReader reader(file.source, 0, kMaxPriceFileBytes + 1, false);
        if (!reader.Opened()) return Refused(std::move(file), PriceFileError::kUnreadable);
        if (!file.source.path.empty()) {
            const struct stat& st = reader.OpenedStat();
            if (!S_ISREG(st.st_mode)) return Refused(std::move(file), PriceFileError::kUnreadable);
            if (static_cast<std::uintmax_t>(st.st_size) > kMaxPriceFileBytes)
                return Refused(std::move(file), PriceFileError::kTooLarge);
            // A file that grows while it is read is read as far as it was.
            reader.Limit(static_cast<std::uint64_t>(st.st_size));
            file.source.modifiedNs = ModifiedNs(st);
            file.source.device = static_cast<std::uint64_t>(st.st_dev);
            file.source.inode = static_cast<std::uint64_t>(st.st_ino);
        }
        // The whole file is read here, the size of a regular file known.
        const std::uint64_t expected =
            file.source.path.empty() ? (file.source.bytes ? file.source.bytes->size() : 0)
                                     : static_cast<std::uint64_t>(reader.OpenedStat().st_size);
        for (std::string_view piece; !(piece = reader.Next()).empty();) {
            size += piece.size();
            if (options.progress && !options.progress(size, expected))
                return Refused(std::move(file), PriceFileError::kCancelled);
            // A NUL byte refuses the file, whatever follows it.
            if (std::memchr(piece.data(), '\0', piece.size())) {
                nul = true;
                break;
            }
            if (!headKnown) {
                const std::size_t take = std::min(3 - head.size(), piece.size());
                head.append(piece.substr(0, take));
                piece.remove_prefix(take);
                if (head.size() < 3) continue;
                headKnown = true;
                file.byteOrderMark = head == "\xEF\xBB\xBF";
                if (!file.byteOrderMark) text(head);
            }
            text(piece);
        }
        if (!headKnown) text(head);
        if (reader.Failed()) return Refused(std::move(file), PriceFileError::kUnreadable);
        file.source.size = size;
    }
    if (size > kMaxPriceFileBytes) return Refused(std::move(file), PriceFileError::kTooLarge);
    if (nul) return Refused(std::move(file), PriceFileError::kBinary);
    if (size == 0) return Refused(std::move(file), PriceFileError::kEmpty);
    file.cp1252 = !utf8.Valid();
    if (blank) return Refused(std::move(file), PriceFileError::kEmpty);

    HeaderSearch search(file.cp1252, options.columns.has_value());
    LineSplitter<HeaderSearch> lines(search, TextStart(file, 0));
    search.SetSplitter(&lines);
    if (RunPass(file.source, TextStart(file, 0), lines).failed)
        return Refused(std::move(file), PriceFileError::kUnreadable);
    search.Finish();
    bool english = false;
    HeaderColumns header;
    if (options.columns) {
        english = search.TakeLayout(file);
        file.columns = *options.columns;
    } else if (search.Found()) {
        search.TakeHeader(file, header);
        english = header.english;
    } else {
        search.TakeLayout(file);
        return Refused(std::move(file), PriceFileError::kNoColumns);
    }
    if (header.history) {
        file.singleSecurity = true;
        file.security =
            TypedSecurityId(options.security).value_or(std::string(TrimView(options.security)));
        if (file.security.empty()) file.security = SecurityInFileName(file.source.path);
        if (file.security.empty())
            return Refused(std::move(file), PriceFileError::kSecurityUnknown);
    }
    if (!ReadForms(file, options, english, header.weakDate)) {
        const PriceFileError error = file.error;
        return Refused(std::move(file), error);
    }
    return file;
}

PriceFile WithSource(PriceSource source, const PriceReadOptions& options) {
    PriceFile file;
    source.pieceBytes = options.pieceBytes > 0 ? options.pieceBytes : kPricePieceBytes;
    file.source = std::move(source);
    return file;
}

}  // namespace

PriceFile ParsePriceFile(std::string_view bytes, const PriceReadOptions& options) {
    if (bytes.size() > kMaxPriceFileBytes) {
        PriceFile file;
        file.error = PriceFileError::kTooLarge;
        return file;
    }
    PriceSource source;
    source.bytes = std::make_shared<const std::string>(bytes);
    return Parse(WithSource(std::move(source), options), options);
}

PriceFile ReadPriceFile(const std::string& path, const PriceReadOptions& options) {
    PriceSource source;
    source.path = path;
    return Parse(WithSource(std::move(source), options), options);
}

PriceRowsEnd ForEachPriceRow(const PriceFile& file, bool germanNumbers,
                             const std::function<void(const PriceRow&)>& visit,
                             const PriceProgress& progress) {
    if (file.error != PriceFileError::kNone) return PriceRowsEnd::kUnreadable;
    const PriceColumns& c = file.columns;
    const bool dayFirst = file.dayFirst.value_or(germanNumbers);
    const bool isinSecurity = file.security.size() == 12;
    PriceRow row;
    std::size_t handed = 0;
    bool stop = false;
    bool overflow = false;
    const PassEnd end = DataRecords(
        file, RowColumns(c),
        [&](const Record& record) {
            const std::span<const std::string> fields = record.fields;
            if (!IsRow(file, fields)) return;
            row.line = record.line;
            if (file.singleSecurity) {
                // Every row of a history is of its one security.
                row.wkn.assign(isinSecurity ? std::string_view() : file.security);
                row.isin.assign(isinSecurity ? std::string_view(file.security)
                                             : std::string_view());
            } else {
                row.wkn.assign(CellAt(fields, c.wkn));
                row.isin.assign(CellAt(fields, c.isin));
            }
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
            if (++handed % kPriceProgressRows == 0 && progress && !progress(handed, file.rowCount))
                stop = true;
        },
        overflow, stop);
    if (end.stopped && stop) return PriceRowsEnd::kStopped;
    if (end.failed) return PriceRowsEnd::kUnreadable;
    // The first pass read every field within its bound: this is another file.
    if (end.changed || overflow) return PriceRowsEnd::kChanged;
    return PriceRowsEnd::kComplete;
}

PriceRowsEnd ForEachPriceRow(const PriceFile& file,
                             const std::function<void(const PriceRow&)>& visit,
                             const PriceProgress& progress) {
    return ForEachPriceRow(file, file.germanNumbers.value_or(true), visit, progress);
}

std::vector<PriceRow> PriceRows(const PriceFile& file) {
    std::vector<PriceRow> rows;
    ForEachPriceRow(file, [&](const PriceRow& row) { rows.push_back(row); });
    return rows;
}

}  // namespace falbrix
