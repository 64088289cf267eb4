// Pictures and page orientation in the printing sequence, on the recording
// devices of the scripted host.
#include <gtest/gtest.h>

#include "platform/printing.h"
#include "platform/recording_device.h"
#include "platform/scripted_host.h"
#include "support/temp_dir.h"

namespace falbrix::testing {
namespace {

using namespace platform;

// Prints a one-page document with a picture, once through the print dialog and once into a PDF,
// and compares what the recording device kept with rectangles worked out by hand. PicturePage
// sizes its picture from the page at the moment it draws, so an orientation applied too late shows
// up as a wrong rectangle. The second test drives a RecordingDevice directly, in the order
// orientation, document, pages, pictures, and checks which calls it refuses and what its document
// holds afterwards.
constexpr const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20"/></svg>)";

// One page with a picture over the page less a margin, as a chart prints.
class PicturePage : public Printout {
  public:
    explicit PicturePage(std::optional<PageOrientation> orientation)
        : Printout("Grafik"), orientation_(orientation) {}
    std::optional<PageOrientation> Orientation() const override { return orientation_; }
    bool GetPageCount(int& pages) override {
        pages = 1;
        return true;
    }
    // True for page 1 only, in step with the count of 1 from GetPageCount; a second page needs
    // both changed.
    bool HasNextPage(int page) override { return page <= 1; }
    void PrintPage(int) override {
        Device()->DrawText(0, 0, "Grafik");
        // Leaves 10 at the left, right and bottom and 60 at the top for the heading: a page of
        // 3424 by 2395 gives a picture of 3404 by 2325.
        Device()->DrawPicture({10, 60, PageWidth() - 20, PageHeight() - 70}, Picture::Svg(kSvg));
    }

  private:
    std::optional<PageOrientation> orientation_;
};

// The print-out's orientation is set before the page is measured, on a
// printer and in a PDF alike; a print-out without one leaves the device's.
TEST(PrintingPictures, TheOrientationComesBeforeThePageIsMeasured) {
    // Upright, so that landscape has to swap the sides. A page measured before the swap would give
    // 2375 by 3354 and fail both landscape cases.
    const PageGeometry upright{2395, 3424, 50};
    struct Case {
        const char* what;
        bool pdf;
        std::optional<PageOrientation> asked;
        PageOrientation printed;
        PageRect picture;
    };
    const Case cases[] = {
        {"landscape on the printer",
         false,
         PageOrientation::Landscape,
         PageOrientation::Landscape,
         {10, 60, 3404, 2325}},
        {"landscape into a PDF",
         true,
         PageOrientation::Landscape,
         PageOrientation::Landscape,
         {10, 60, 3404, 2325}},
        {"the device's own on the printer",
         false,
         std::nullopt,
         PageOrientation::Portrait,
         {10, 60, 2375, 3354}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A new host for each case keeps Documents() at one entry, and what it reports as a
        // failure fails this test under the case's trace.
        ScriptedHost host([](const std::string& failure) { ADD_FAILURE() << failure; });
        host.SetPrinterPage(upright);
        PicturePage printout(c.asked);
        if (c.pdf) {
            host.ExpectSaveFile("Als PDF speichern", dir.File("grafik.pdf"));
            EXPECT_TRUE(SaveAsPdf(host, nullptr, printout, "grafik.pdf"));
        } else {
            host.ExpectPrintDialog(1, PrintChoice{});
            EXPECT_TRUE(Print(host, nullptr, printout, "grafik.pdf"));
        }
        host.Verify();
        // The ASSERTs on sizes end the test before an index could run past an empty list.
        ASSERT_EQ(host.Documents().size(), 1u);
        const RecordedDocument& document = *host.Documents()[0].document;
        EXPECT_EQ(document.orientation, c.printed);
        ASSERT_EQ(document.pages.size(), 1u);
        ASSERT_EQ(document.pages[0].pictures.size(), 1u);
        EXPECT_EQ(document.pages[0].pictures[0], (RecordedPicture{c.picture, Picture::Svg(kSvg)}));
        EXPECT_EQ(document.pages[0].texts.size(), 1u);
    }
}

TEST(PrintingPictures, TheRecorderKeepsReadablePicturesAndTheOrientationOfItsDocument) {
    RecordingDevice device(PageGeometry{});
    EXPECT_TRUE(device.SetOrientation(PageOrientation::Landscape));
    EXPECT_EQ(device.PageWidth(), 3424);
    EXPECT_EQ(device.PageHeight(), 2395);
    ASSERT_TRUE(device.BeginDocument("Bilder"));
    EXPECT_FALSE(device.SetOrientation(PageOrientation::Portrait));  // too late
    // The refused call must also leave the page unturned, not only return false.
    EXPECT_EQ(device.PageWidth(), 3424);

    // Four bytes to a pixel: 2 x 1 x 4 = 8.
    const Picture pixels = Picture::Raster(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
    struct Case {
        const char* what;
        Picture picture;
        bool readable;
    };
    // The same 8 bytes are refused as a 2 by 2 raster, which needs 16. A 0 by 0 raster has all the
    // bytes it needs, none, and is refused for its size.
    const Case cases[] = {
        {"two pixels", pixels, true},
        {"a PNG", Picture::Png("\x89PNG\r\n\x1a\n"), true},  // not decoded
        {"no data", Picture::Svg(""), false},
        {"pixels short of their size", Picture::Raster(2, 2, pixels.data), false},
        {"no size", Picture::Raster(0, 0, {}), false},
    };
    ASSERT_TRUE(device.StartPage());
    std::vector<RecordedPicture> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageRect rect{1, 2, 30, 40};
        EXPECT_EQ(device.DrawPicture(rect, c.picture), c.readable);
        // Only accepted pictures are expected on the page, so a refused one that was recorded
        // anyway breaks the comparison below.
        if (c.readable) expected.push_back({rect, c.picture});
    }
    // Starts page two with no call to end page one; the next picture must land on the new page.
    ASSERT_TRUE(device.StartPage());
    device.DrawPicture({5, 5, 10, 10}, pixels);
    ASSERT_TRUE(device.EndDocument());
    const RecordedDocument& document = device.Document();
    EXPECT_EQ(document.orientation, PageOrientation::Landscape);
    ASSERT_EQ(document.pages.size(), 2u);
    EXPECT_EQ(document.pages[0].pictures, expected);
    EXPECT_EQ(document.pages[1].pictures, (std::vector<RecordedPicture>{{{5, 5, 10, 10}, pixels}}));
}

}  // namespace
}  // namespace falbrix::testing
