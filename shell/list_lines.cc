/*
 * Turns positions into fixed-pitch text rows for the main list. ListLines calls FormatLine for
 * each position, which hands an empty string to AppendLine to be filled from left to right: title,
 * two markers, a blank, then the columns of the chosen view. A Columns object made for that one
 * line puts the gap before each column by counting the calls, so the order of calls is the layout.
 * Text is measured in its stored one-byte encoding and becomes UTF-8 only when appended.
 */
#include "shell/list_lines.h"

#include <cmath>
#include <cstring>

#include "data/cp1252.h"
#include "data/numbers.h"

namespace falbrix {

namespace {

// Indexed by view mode. The captions are spaced by hand to suit the widths passed in AppendLine,
// so a changed width there needs a changed header here.
constexpr std::string_view kHeaders[kViewCount] = {
    "Name             Kaufdatum  Stk-Zahl  Kaufkurs  Währ. Kurs   Spesen   Kaufwert",
    "Name             WP-Kennr.  Stk-Zahl   Akt.Kurs  AktW.Kurs  VKSpesen   Kurswert",
    "Name              Kaufwert  Kurswert   Stückzins   Zins/Div.   Gewinn   Gew.%  ",
    "Name                Kursänd.  W-Kursänd.  StkZins-Änd. Zinsänd.  Gew.-Änd.  =%",
};

constexpr int kTitleColumns = 15;
constexpr int kSecurityNoColumns = 9;

// The stored bytes of a text field up to its terminator.
std::string_view RawText(const Position& p, std::size_t offset, std::size_t width) {
    const auto* start = reinterpret_cast<const char*>(p.Bytes().data() + offset);
    // The length is bounded by width, so a field filled to its last byte without a terminator is
    // not read past its end.
    return {start, strnlen(start, width)};
}

// Appends cp1252 bytes as UTF-8; plain ASCII, the usual case, as it stands.
void AppendText(std::string& out, std::string_view cp1252) {
    for (char c : cp1252) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Converts the whole text, not the rest from this byte: the loop has appended nothing
            // yet.
            out += Utf8FromCp1252(cp1252);
            return;
        }
    }
    out.append(cp1252);
}

void AppendBlanks(std::string& out, std::size_t characters, std::size_t columns) {
    // Text as wide as the column or wider gets no blanks and is not cut; without the test the
    // unsigned difference would wrap. A 6-character title in 15 columns gets 9.
    if (characters < columns) out.append(columns - characters, ' ');
}

// The six value columns of a line: one blank between two columns, two
// before the fourth.
class Columns {
  public:
    explicit Columns(std::string& out) : out_(out) {}

    void Number(double x, int width, int decimals) {
        Gap();
        AppendFixedText(out_, x, width, decimals);
    }
    void Nominal(const Position& p) {
        Number(p.Nominal(), 8, NominalDecimals(p.Nominal(), p.IsBondKind(), 6));
    }
    // A text right-aligned in `columns` characters.
    void Text(std::string_view cp1252, std::size_t columns) {
        Gap();
        AppendBlanks(out_, cp1252.size(), columns);
        AppendText(out_, cp1252);
    }

  private:
    void Gap() {
        static constexpr int kGapBefore[] = {0, 1, 1, 2, 1, 1};
        // The first column needs no gap because the line's prefix already ends in a blank. A
        // seventh call would add nothing and leave the index inside the array.
        if (next_ < 6) out_.append(static_cast<std::size_t>(kGapBefore[next_++]), ' ');
    }

    std::string& out_;
    int next_ = 0;
};

}  // namespace

std::string_view ListHeader(int viewMode) {
    // An unknown mode falls back to the purchase view, as the default case in AppendLine does, so
    // header and lines still agree.
    return kHeaders[viewMode >= 0 && viewMode < kViewCount ? viewMode : kViewPurchase];
}

void AppendLine(std::string& out, const Position& p, int viewMode, const Valuation& valuation) {
    const std::string_view title = RawText(p, Position::kTitleOffset, 17);
    AppendText(out, title);
    AppendBlanks(out, title.size(), kTitleColumns);
    out += BelowStopPrice(p) ? '!' : ' ';
    out += AboveTargetPrice(p) ? '?' : ' ';
    out += ' ';

    // Each case takes the figures on its own: inlined, a view computes only
    // the few it shows.
    Columns c(out);
    switch (viewMode) {
        case kViewCurrent: {
            const PositionFigures f = FiguresOf(p, valuation);
            c.Text(RawText(p, Position::kSecurityNoOffset, 9), kSecurityNoColumns);
            c.Nominal(p);
            c.Number(p.CurrentPrice(), 10, 2);
            c.Number(f.rate, 8, 4);
            c.Number(f.saleFees, 10, 2);
            c.Number(f.saleValue, 10, 2);
            break;
        }
        case kViewGain: {
            const PositionFigures f = FiguresOf(p, valuation);
            c.Number(f.purchaseCost, 9, 2);
            c.Number(f.saleValue, 10, 2);
            c.Number(p.AccruedInterest(), 10, 2);
            c.Number(p.Income(), 9, 2);
            c.Number(f.gain, 9, 2);
            c.Number(f.gainPercent, 6, 2);
            static constexpr char kKindLetters[] = {'A', 'O', 'R', 'N'};
            const int kind = p.Kind();
            out += "  ";
            // A kind outside 0..3 leaves just the two blanks; kind 1 gives O.
            if (kind >= 0 && kind < 4) out += kKindLetters[kind];
            break;
        }
        case kViewChange: {
            const PositionFigures::Changes change = FiguresOf(p, valuation).change;
            c.Number(change.price, 10, 2);
            c.Number(change.rate, 10, 7);
            c.Number(change.accruedInterest, 10, 2);
            c.Number(change.income, 9, 2);
            c.Number(change.gain, 10, 2);
            c.Number(change.percent, 6, 2);
            break;
        }
        default: {
            const PositionFigures f = FiguresOf(p, valuation);
            // Width 0 means no padding: the date takes just its own length.
            c.Text(RawText(p, Position::kPurchaseDateOffset, 9), 0);
            c.Nominal(p);
            c.Number(p.PurchasePrice(), 10, 2);
            c.Number(p.PurchaseRate(), 8, 4);
            c.Number(f.purchaseFees, 10, 2);
            c.Number(f.purchaseCost, 10, 2);
            break;
        }
    }
}

std::string FormatLine(const Position& p, int viewMode, const Valuation& valuation) {
    std::string line;
    // Room for a full line, at most 80 characters while each value fits its column, plus some
    // two-byte letters.
    line.reserve(96);
    AppendLine(line, p, viewMode, valuation);
    return line;
}

std::vector<std::string> ListLines(const PositionList& positions, int viewMode,
                                   const Valuation& valuation) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(positions.Count()));
    // No position is skipped, so a line's index is also its position's index, which the window
    // relies on to move its cursor to the selection.
    for (const Position& p : positions.Items()) lines.push_back(FormatLine(p, viewMode, valuation));
    return lines;
}

}  // namespace falbrix
