#include "reports/report_printout.h"

#include <gtest/gtest.h>

#include "platform/recording_device.h"

namespace falbrix {
namespace {

using platform::PageGeometry;
using platform::PrintFailure;
using platform::RecordedDocument;
using platform::RecordedLine;
using platform::RecordedText;
using platform::RecordingDevice;

// Twelve header lines "H0 ... Seite:", "H1" ... and `count` body lines "B0", "B1" ...
struct Lines {
    explicit Lines(int count) {
        header.Append("H0 Seite:");
        for (int r = 1; r < kReportHeaderLines; ++r) header.Append("H" + std::to_string(r));
        for (int i = 0; i < count; ++i) body.Append("B" + std::to_string(i));
    }
    ReportLines header;
    ReportLines body;
};

// Rows of 50 pixels: a page of `rows` rows holds rows - 12 body lines,
// rounded down to whole entries.
PageGeometry Page(int rows, int width = 2400) {
    return {width, rows * 50 + 20, 50};
}

struct Printed {
    int offered = 0;
    platform::PrintOutcome outcome;
    RecordedDocument document;
};

Printed PrintAll(const Lines& lines, PageGeometry geometry, int copies = 1) {
    RecordingDevice device(geometry);
    ReportPrintout printout("depot.fbq", lines.body, lines.header);
    printout.SetPrintParameters(device, geometry.width, geometry.height);
    Printed p;
    EXPECT_TRUE(printout.GetPageCount(p.offered));
    p.outcome = platform::PrintPages(printout, device, 1, p.offered, copies, nullptr);
    p.document = device.Document();
    return p;
}

// The body lines a page shows, in the order drawn.
std::vector<std::string> BodyOf(const platform::RecordedPage& page) {
    std::vector<std::string> body;
    for (const RecordedText& t : page.texts)
        if (t.text[0] == 'B') body.push_back(t.text);
    return body;
}

std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("B" + std::to_string(i));
    return out;
}

TEST(ReportPrintout, PagesOfferedAndPrinted) {
    struct Case {
        const char* what;
        int bodyLines;
        int rows;  // rows a page has
        int linesPerPage;
        int offered;
        std::vector<std::vector<std::string>> pages;
    };
    const Case cases[] = {
        {"a body shorter than a page", 5, 42, 30, 1, {Range(0, 4)}},
        {"a body filling one page exactly: two offered, one printed",
         30,
         42,
         30,
         2,
         {Range(0, 29)}},
        {"two pages exactly", 60, 42, 30, 3, {Range(0, 29), Range(30, 59)}},
        {"one line more", 31, 42, 30, 2, {Range(0, 29), {"B30"}}},
        {"rows not a multiple of three", 10, 20, 6, 2, {Range(0, 5), Range(6, 9)}},
        {"an empty body prints the header once", 0, 42, 30, 1, {{}}},
        // Fewer than 15 rows: one entry a page, never a page without lines.
        {"a page too short for one entry", 7, 14, 3, 3, {Range(0, 2), Range(3, 5), {"B6"}}},
        {"a page too short for the header", 4, 5, 3, 2, {Range(0, 2), {"B3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines(c.bodyLines);
        RecordingDevice device(Page(c.rows));
        ReportPrintout printout("t", lines.body, lines.header);
        printout.SetPrintParameters(device, device.PageWidth(), device.PageHeight());
        EXPECT_EQ(printout.LineHeight(), 50);
        EXPECT_EQ(printout.LinesPerPage(), c.linesPerPage);
        const Printed p = PrintAll(lines, Page(c.rows));
        EXPECT_EQ(p.offered, c.offered);
        EXPECT_EQ(p.outcome.failure, PrintFailure::None);
        EXPECT_TRUE(p.document.ended);
        ASSERT_EQ(p.document.pages.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(BodyOf(p.document.pages[i]), c.pages[i]) << "page " << i + 1;
    }
}

TEST(ReportPrintout, RowsHeaderAndPageNumbers) {
    Lines lines(12 * 30 - 5);  // twelve pages of 30 lines
    const Printed p = PrintAll(lines, Page(42));
    ASSERT_EQ(p.document.pages.size(), 12u);
    const auto& first = p.document.pages[0].texts;
    ASSERT_EQ(first.size(), 12u + 30u);
    EXPECT_EQ(first[0], (RecordedText{0, 0, 29, "H0 Seite:  1"}));
    EXPECT_EQ(first[11], (RecordedText{0, 550, 29, "H11"}));
    EXPECT_EQ(first[12], (RecordedText{0, 600, 29, "B0"}));
    EXPECT_EQ(first[41], (RecordedText{0, 2050, 29, "B29"}));
    const auto& twelfth = p.document.pages[11].texts;
    EXPECT_EQ(twelfth[0].text, "H0 Seite: 12");
    EXPECT_EQ(twelfth[12], (RecordedText{0, 600, 29, "B330"}));
    // The report font is given back at the end of every page.
    for (const auto& page : p.document.pages) EXPECT_EQ(page.fontAtEnd, 0);
}

// The body lines whose row gets a rule, page by page (the frame's lines aside).
std::vector<std::vector<int>> RuledRows(const RecordedDocument& document, int width) {
    std::vector<std::vector<int>> ruled;
    for (const auto& page : document.pages) {
        ruled.emplace_back();
        for (const RecordedLine& l : page.lines) {
            if (l.y1 != l.y2 || l.y1 % 50 != 0 || l.y1 < 600) continue;
            EXPECT_EQ(l, (RecordedLine{1, l.y1, width - 10, l.y1}));
            ruled.back().push_back(l.y1 / 50 - 12);
        }
    }
    return ruled;
}

TEST(ReportPrintout, RuleUnderEveryEntryButNotInTheLastEightLines) {
    struct Case {
        const char* what;
        int positions;  // a portfolio report: 3 lines each and the 11 closing lines
        std::vector<std::vector<int>> ruledRows;
    };
    const Case cases[] = {
        // Body lines 0 to 25: the rows of lines 2, 5 ... 17; none from line 18 on.
        {"one page", 5, {{2, 5, 8, 11, 14, 17}}},
        // Page 1 holds lines 0 to 29, the closing block begins on it at 27
        // and is ruled there; page 2 holds lines 30 to 37, all of the last eight.
        {"the closing block across a page break", 9, {{2, 5, 8, 11, 14, 17, 20, 23, 26, 29}, {}}},
        // Page 2 holds lines 30 to 46: 32, 35 and 38 are ruled, the last
        // eight from 39 on are not.
        {"closing block on the last page", 12, {{2, 5, 8, 11, 14, 17, 20, 23, 26, 29}, {2, 5, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines(3 * c.positions + 11);
        const Printed p = PrintAll(lines, Page(42));
        EXPECT_EQ(RuledRows(p.document, 2400), c.ruledRows);
    }
}

TEST(ReportPrintout, FrameFollowsThePageWidth) {
    EXPECT_EQ(FrameTop(2400), 363);
    EXPECT_EQ(FrameRule(2400), 530);
    Lines lines(3);
    const Printed p = PrintAll(lines, {2400, 3000, 50});
    const std::vector<RecordedLine> frame = {
        {1, 363, 2390, 363}, {2390, 363, 2390, 2970}, {2390, 2970, 1, 2970},
        {1, 2970, 1, 363},   {1, 530, 2390, 530},
    };
    ASSERT_EQ(p.document.pages.size(), 1u);
    const auto& drawn = p.document.pages[0].lines;
    ASSERT_GE(drawn.size(), frame.size());
    EXPECT_EQ(std::vector<RecordedLine>(drawn.end() - 5, drawn.end()), frame);
}

TEST(ReportPrintout, FontHeightByPageWidth) {
    struct Case {
        int width;
        int font;
    };
    // The steps leave out 1600, 2500 and from 3200 on: there the font keeps
    // the height it was made with.
    const Case cases[] = {{1200, 16}, {1599, 16}, {1600, 18}, {1601, 29}, {2499, 29},
                          {2500, 18}, {2501, 39}, {3199, 39}, {3200, 18}, {4800, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Lines lines(3);
        const Printed p = PrintAll(lines, {c.width, 3000, 50});
        ASSERT_EQ(p.document.pages.size(), 1u);
        for (const RecordedText& t : p.document.pages[0].texts) EXPECT_EQ(t.font, c.font);
        EXPECT_EQ(p.document.pages[0].lines.front().x2, c.width - 10);
    }
}

// Cancels once the document has a number of pages.
class CancelAfter : public platform::AbortDialog {
  public:
    CancelAfter(const RecordingDevice& device, std::size_t pages)
        : device_(device), pages_(pages) {}
    bool Cancelled() override { return device_.Document().pages.size() >= pages_; }

  private:
    const RecordingDevice& device_;
    std::size_t pages_;
};

TEST(ReportPrintout, RangesCopiesAndCancel) {
    Lines lines(100);  // four pages of 30
    struct Case {
        const char* what;
        int first, last, copies;
        std::size_t cancelAfter;  // 0: never
        PrintFailure failure;
        std::vector<std::string> pageNumbers;
    };
    const Case cases[] = {
        {"a later page alone", 3, 3, 1, 0, PrintFailure::None, {"  3"}},
        {"a range past the end stops at the last page",
         2,
         9,
         1,
         0,
         PrintFailure::None,
         {"  2", "  3", "  4"}},
        {"two copies, each in order", 1, 2, 2, 0, PrintFailure::None, {"  1", "  2", "  1", "  2"}},
        {"cancelled in the abort dialog", 1, 4, 1, 2, PrintFailure::Canceled, {"  1", "  2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice device({2400, 2120, 50});
        ReportPrintout printout("t", lines.body, lines.header);
        printout.SetPrintParameters(device, 2400, 2120);
        CancelAfter cancel(device, c.cancelAfter);
        const auto outcome = platform::PrintPages(printout, device, c.first, c.last, c.copies,
                                                  c.cancelAfter ? &cancel : nullptr);
        EXPECT_EQ(outcome.failure, c.failure);
        std::vector<std::string> numbers;
        for (const auto& page : device.Document().pages)
            numbers.push_back(page.texts.front().text.substr(9));
        EXPECT_EQ(numbers, c.pageNumbers);
        EXPECT_EQ(outcome.pages, static_cast<int>(c.pageNumbers.size()));
        EXPECT_EQ(device.Document().ended, c.failure == PrintFailure::None);
        EXPECT_EQ(device.Document().aborted, c.failure != PrintFailure::None);
    }
    // Page 3 alone shows the lines of page 3.
    RecordingDevice device({2400, 2120, 50});
    ReportPrintout printout("t", lines.body, lines.header);
    printout.SetPrintParameters(device, 2400, 2120);
    platform::PrintPages(printout, device, 3, 3, 1, nullptr);
    EXPECT_EQ(BodyOf(device.Document().pages.at(0)), Range(60, 89));
}

TEST(ReportPrintout, ADeviceThatFailsPrintsNothing) {
    Lines lines(3);
    RecordingDevice device({2400, 3000, 50});
    device.FailToBegin();
    ReportPrintout printout("t", lines.body, lines.header);
    printout.SetPrintParameters(device, 2400, 3000);
    const auto outcome = platform::PrintPages(printout, device, 1, 1, 1, nullptr);
    EXPECT_EQ(outcome.failure, PrintFailure::Error);
    EXPECT_EQ(outcome.pages, 0);
    EXPECT_TRUE(device.Document().pages.empty());
}

TEST(ReportPrintout, TheJobTitleKeepsSixtyFourCharacters) {
    ReportLines none;
    // The longer of the two report headings fits whole.
    EXPECT_EQ(ReportPrintout("Transaktionsausdruck vom 16.12.26", none, none).Title(),
              "Transaktionsausdruck vom 16.12.26");
    EXPECT_EQ(ReportPrintout(std::string(70, 'x') + "ä", none, none).Title(), std::string(64, 'x'));
    // Characters, not bytes: a cut never splits one.
    EXPECT_EQ(ReportPrintout(std::string(62, 'u') + "üüü", none, none).Title(),
              std::string(62, 'u') + "üü");
    EXPECT_EQ(ReportPrintout("Ä" + std::string(70, 'x'), none, none).Title(),
              "Ä" + std::string(63, 'x'));
}

}  // namespace
}  // namespace falbrix
