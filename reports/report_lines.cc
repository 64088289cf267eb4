/*
 * Supplies the shared building blocks of report lines and a sink that writes finished lines to a
 * stream. The column helpers extend a string the caller owns, so a line grows from left to right
 * in one buffer before it goes to a LineSink. LineWriter gathers lines in block_, and Append,
 * Flush and the destructor all empty it through WriteBlock.
 */
#include "reports/report_lines.h"

#include <algorithm>
#include <cmath>

#include "data/cp1252.h"
#include "data/dates.h"
#include "data/numbers.h"

namespace falbrix {

// A block size of 0 becomes 1, which makes every Append write at once.
LineWriter::LineWriter(std::ostream& out, std::size_t blockSize)
    : out_(out), blockSize_(blockSize > 0 ? blockSize : 1) {
    // The extra 256 bytes leave room for the line that crosses the limit, since a block is written
    // only after a whole line was added.
    block_.reserve(blockSize_ + 256);
}

// Writes the rest but reports no failure; call Flush first to learn the result. The stream must
// still exist here.
LineWriter::~LineWriter() {
    WriteBlock();
}

void LineWriter::Append(std::string_view line) {
    block_ += line;
    block_ += '\n';
    if (block_.size() >= blockSize_) WriteBlock();
}

void LineWriter::WriteBlock() {
    if (block_.empty()) return;
    out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
    block_.clear();
}

bool LineWriter::Flush() {
    WriteBlock();
    out_.flush();
    // A stream keeps its error state until it is cleared, so a failure in an earlier block shows
    // up here too.
    return static_cast<bool>(out_);
}

void AppendPadded(std::string& out, std::string_view cp1252, std::size_t columns) {
    // Most texts are plain ASCII, the same bytes in both codes: appended as
    // they are, without a converted copy for every column of every line.
    if (std::all_of(cp1252.begin(), cp1252.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        out += cp1252;
    else
        out += Utf8FromCp1252(cp1252);
    // Counts the cp1252 bytes, one per character, not the UTF-8 bytes appended. "Köln" in 8
    // columns gets 4 blanks, although it takes 5 bytes in out.
    if (cp1252.size() < columns) out.append(columns - cp1252.size(), ' ');
}

void AppendNum(std::string& out, double x, int decimals) {
    // Remembers where the number begins, to check the seam afterwards: 12345678.90 has 11
    // characters, so after "abc" it becomes "abc 12345678.90". A number at the start of the string
    // needs no blank.
    const std::size_t start = out.size();
    AppendFixedText(out, x, 10, decimals);
    // A number wider than its column keeps every digit, but a blank keeps it
    // apart from the column before it.
    if (start > 0 && out[start] != ' ' && out[start - 1] != ' ') out.insert(start, 1, ' ');
}

// Takes 42 characters (1+15+1+8+7+10) when no text is too long, the same as the second line's
// 1+15+1+15+10, so the columns that follow line up. The ten blanks for other kinds keep that
// width.
void AppendFirstColumns(std::string& out, const Position& p) {
    out += ' ';
    AppendPadded(out, p.RawTextAt(Position::kTitleOffset, 17), 15);
    out += ' ';
    AppendPadded(out, p.RawTextAt(Position::kSecurityNoOffset, 9), 8);
    out.append(7, ' ');
    if (p.IsBondKind())
        AppendNum(out, p.InterestRate(), 2);
    else
        out.append(10, ' ');
}

void AppendSecondColumns(std::string& out, const Position& p) {
    out += ' ';
    AppendPadded(out, p.RawTextAt(Position::kTitle2Offset, 17), 15);
    out += ' ';
    AppendPadded(out, p.RawTextAt(Position::kBankOffset, 17), 15);
    const double nominal = p.Nominal();
    AppendNum(out, nominal, NominalDecimals(nominal, p.IsBondKind(), 8));
}

std::string NominalText(double nominal, bool faceValue) {
    return FixedText(nominal, 8, NominalDecimals(nominal, faceValue, 6));
}

void AppendRate(std::string& out, double rate, int decimals) {
    // The comparison is exact: 1.0 gives "1.00", while 1.0001 gets the full decimals.
    AppendNum(out, rate, rate == 1.0 ? 2 : decimals);
}

// `blanks` must not be negative, as it is converted to an unsigned length.
void AppendReportTitle(LineSink& header, int blanks, std::string_view title) {
    std::string line(static_cast<std::size_t>(blanks), ' ');
    line += title;
    line += TodayText();
    line += "     Seite:";
    header.Append(line);
}

// With the title these make 6 of the 12 header lines; the report itself must add the other 6.
void AppendOwnerLines(LineSink& header, const PortfolioHeader& h) {
    header.Append("     " + h.FirstName() + "  " + h.LastName());
    header.Append("     " + h.Street());
    header.Append("     " + h.PostCode() + "  " + h.Town());
    header.Append("     Telefon privat: " + h.PhonePrivate() +
                  "  Telefon geschäftlich: " + h.PhoneBusiness());
    header.Append("     Konto-Nr.:" + h.GiroAccount() + "  Depot-Nr:" + h.DepotNo());
}

}  // namespace falbrix
