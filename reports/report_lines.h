// The lines of a printed report: twelve lines of page header, repeated on
// every page, and the body, three lines an entry. Lines are UTF-8 texts for a
// fixed-pitch font; widths count characters.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/portfolio_header.h"
#include "data/position.h"

namespace falbrix {

inline constexpr int kReportHeaderLines = 12;

// Takes a report's lines in order as a builder makes them. The line passed
// is only valid during the call: builders reuse one buffer for every line.
class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void Append(std::string_view line) = 0;
};

// Keeps every line, for the print-out, which needs the lines of any page.
class ReportLines final : public LineSink {
  public:
    void Append(std::string_view line) override { lines_.emplace_back(line); }
    int Count() const { return static_cast<int>(lines_.size()); }
    // The line at index, or nullptr when there is none.
    const std::string* Line(int index) const {
        return index >= 0 && index < Count() ? &lines_[static_cast<std::size_t>(index)] : nullptr;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// Writes every line and a newline to a stream as it comes, in large blocks,
// and keeps nothing else: the text of a report without holding the report.
// The destructor writes what is left; Flush says whether all was written.
class LineWriter final : public LineSink {
  public:
    explicit LineWriter(std::ostream& out, std::size_t blockSize = 64 * 1024);
    ~LineWriter() override;
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void Append(std::string_view line) override;
    // Writes the buffered lines and flushes the stream; false when the
    // stream failed at any point.
    bool Flush();

  private:
    void WriteBlock();

    std::ostream& out_;
    std::size_t blockSize_;
    std::string block_;
};

// The column forms of the reports. pad: a record's text (cp1252 bytes)
// followed by blanks up to `columns` characters, never cut. num: FixedText of
// width 10, longer when the number needs it, and then after a blank when
// the column before it ends without one.
void AppendPadded(std::string& out, std::string_view cp1252, std::size_t columns);
void AppendNum(std::string& out, double x, int decimals);

// The columns both reports begin their entries with. First line: blank,
// title, blank, identification number, seven blanks, a bond's interest rate
// (blanks otherwise). Second line: blank, second title, blank, bank, nominal
// (NominalDecimals with eight).
void AppendFirstColumns(std::string& out, const Position& p);
void AppendSecondColumns(std::string& out, const Position& p);

// The nominal of the screens: NominalDecimals with six, right-aligned in 8
// characters; `faceValue` for a bond.
std::string NominalText(double nominal, bool faceValue);

// A rate with two decimals when it is exactly 1, else with `decimals`.
void AppendRate(std::string& out, double rate, int decimals);

// Header line 0: `blanks` blanks, the title, today's date and "     Seite:"
// (the print-out adds the page number); then the owner's five lines.
void AppendReportTitle(LineSink& header, int blanks, std::string_view title);
void AppendOwnerLines(LineSink& header, const PortfolioHeader& owner);

}  // namespace falbrix
