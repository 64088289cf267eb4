// Lays the lines of a report out on pages: the twelve header lines on every
// page with the page number behind the first, as many body lines as fit in
// rows of the device's default font, a rule under every three-line entry
// and a frame round the table.
#pragma once

#include <string_view>

#include "platform/printing.h"
#include "reports/report_lines.h"

namespace falbrix {

// The report font's cell height for a page `width` pixels wide; widths the
// steps leave out (1600, 2500, 3200 and more) keep `current`.
int ReportFontHeight(int width, int current);

// The frame's top and the rule under the column headings for a page width:
// W x 17/144 and W x 0.1875, each plus (W / 1440 - 1) x 120, rounded.
int FrameTop(int width);
int FrameRule(int width);

class ReportPrintout : public platform::Printout {
  public:
    // The lines are not copied: they must outlive the print-out.
    ReportPrintout(std::string_view title, const ReportLines& body, const ReportLines& header);

    void SetPrintParameters(platform::PrintDevice& device, int width, int height) override;
    // Body lines / lines per page + 1: one more than printed when the body
    // fills its last page exactly.
    bool GetPageCount(int& pages) override;
    bool HasNextPage(int page) override;
    void PrintPage(int page) override;

    int LineHeight() const { return lineHeight_; }
    int LinesPerPage() const { return linesPerPage_; }
    int FirstLine() const { return firstLine_; }
    int LastLine() const { return lastLine_; }
    int FontHeight() const { return fontHeight_; }

  private:
    const ReportLines& body_;
    const ReportLines& header_;
    int fontHeight_ = 18;  // "Courier", fixed pitch; only its height ever changes
    int lineHeight_ = 1;
    int linesPerPage_ = 3;
    int firstLine_ = 0;
    int lastLine_ = 0;
};

}  // namespace falbrix
