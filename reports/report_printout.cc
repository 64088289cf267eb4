#include "reports/report_printout.h"

#include <cmath>

#include "data/numbers.h"

namespace falbrix {

namespace {

// Rows at the end of the last page left without rules: the closing block of
// the portfolio report from its "Depotbilanz:" line on.
constexpr int kUnruledLastLines = 8;

int FrameOffset(int width, double factor) {
    const double w = width;
    return static_cast<int>(std::lround(w * factor + (w / 1440.0 - 1.0) * 120.0));
}

}  // namespace

int ReportFontHeight(int width, int current) {
    if (width < 1600) return 16;
    if (width > 1600 && width < 2500) return 29;
    if (width > 2500 && width < 3200) return 39;
    return current;
}

int FrameTop(int width) {
    return FrameOffset(width, 0.1180555556);
}

int FrameRule(int width) {
    return FrameOffset(width, 0.1875);
}

ReportPrintout::ReportPrintout(std::string_view title, const ReportLines& body,
                               const ReportLines& header)
    : Printout(title), body_(body), header_(header) {}

void ReportPrintout::SetPrintParameters(platform::PrintDevice& device, int width, int height) {
    Printout::SetPrintParameters(device, width, height);
    // The rows follow the default font, which is selected now: the report
    // font is only chosen when a page prints.
    lineHeight_ = device.DefaultRowHeight() > 0 ? device.DefaultRowHeight() : 1;
    linesPerPage_ = (height / lineHeight_ - kReportHeaderLines) / 3 * 3;
    // A page too short for the header and one entry still prints one entry a
    // page, so that the page count and the line ranges stay meaningful.
    if (linesPerPage_ <= 0) linesPerPage_ = 3;
}

bool ReportPrintout::GetPageCount(int& pages) {
    pages = body_.Count() / linesPerPage_ + 1;
    return true;
}

bool ReportPrintout::HasNextPage(int) {
    return lastLine_ < body_.Count() - 1;
}

void ReportPrintout::PrintPage(int page) {
    platform::PrintDevice* device = Device();
    if (!device || page < 1) return;
    const int width = PageWidth();

    fontHeight_ = ReportFontHeight(width, fontHeight_);
    const int previousFont = device->SelectFont(fontHeight_);
    firstLine_ = linesPerPage_ * (page - 1);
    lastLine_ = page * linesPerPage_ - 1;

    for (int row = 0; row < kReportHeaderLines; ++row) {
        const std::string* line = header_.Line(row);
        if (!line) continue;
        if (row == 0) {
            std::string numbered = *line;
            AppendFixedText(numbered, page, 3, 0);
            device->DrawText(0, 0, numbered);
        } else {
            device->DrawText(0, row * lineHeight_, *line);
        }
    }

    bool lastPage = false;
    if (lastLine_ >= body_.Count()) {
        lastLine_ = body_.Count() - 1;
        lastPage = true;
    }
    for (int i = firstLine_; i <= lastLine_; ++i) {
        const int row = i - firstLine_ + kReportHeaderLines;
        const int y = row * lineHeight_;
        if (const std::string* line = body_.Line(i)) device->DrawText(0, y, *line);
        if (row % 3 == 2 && !(lastPage && i > lastLine_ - kUnruledLastLines))
            device->DrawLine(1, y, width - 10, y);
    }

    const int right = width - 10;
    const int bottom = PageHeight() - 30;
    const int top = FrameTop(width);
    device->DrawLine(1, top, right, top);
    device->DrawLine(right, top, right, bottom);
    device->DrawLine(right, bottom, 1, bottom);
    device->DrawLine(1, bottom, 1, top);
    const int rule = FrameRule(width);
    device->DrawLine(1, rule, right, rule);

    device->SelectFont(previousFont);
}

}  // namespace falbrix
