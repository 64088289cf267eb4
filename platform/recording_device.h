// A print device that keeps what is drawn: every text with its position and
// font, every line, page by page. The tests' printer and PDF file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/print_device.h"

namespace falbrix::platform {

struct RecordedText {
    int x = 0;
    int y = 0;
    int font = 0;  // the cell height selected, 0 for the default font
    std::string text;
    friend bool operator==(const RecordedText&, const RecordedText&) = default;
};

struct RecordedLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const RecordedLine&, const RecordedLine&) = default;
};

struct RecordedPicture {
    PageRect rect;
    Picture picture;
    friend bool operator==(const RecordedPicture&, const RecordedPicture&) = default;
};

struct RecordedPage {
    std::vector<RecordedText> texts;
    std::vector<RecordedLine> lines;
    std::vector<RecordedPicture> pictures;
    int fontAtEnd = 0;  // the font selected when the next page started or the document ended
};

struct RecordedDocument {
    std::string title;
    PageOrientation orientation = PageOrientation::Portrait;  // as the document began
    bool begun = false;
    bool ended = false;
    bool aborted = false;
    std::vector<RecordedPage> pages;
};

// The page upright; a landscape page swaps width and height.
struct PageGeometry {
    int width = 2395;  // A4 at 300 dots per inch, less the margins of Qt's PDF writer
    int height = 3424;
    int rowHeight = 50;
};

class RecordingDevice : public PrintDevice {
  public:
    explicit RecordingDevice(PageGeometry geometry, std::string name = "Recorder",
                             std::string port = "Speicher",
                             std::shared_ptr<RecordedDocument> document = nullptr);

    // The document as drawn so far; it outlives the device when shared.
    const RecordedDocument& Document() const { return *document_; }
    const std::shared_ptr<RecordedDocument>& SharedDocument() const { return document_; }
    // BeginDocument fails from now on.
    void FailToBegin() { failBegin_ = true; }

    int PageWidth() const override { return Landscape() ? geometry_.height : geometry_.width; }
    int PageHeight() const override { return Landscape() ? geometry_.width : geometry_.height; }
    int DefaultRowHeight() const override { return geometry_.rowHeight; }
    int SelectFont(int height) override;
    void DrawText(int x, int y, std::string_view utf8) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    // Records the picture without decoding it; unreadable are only one
    // without data and pixels whose count does not match their size.
    bool DrawPicture(const PageRect& rect, const Picture& picture) override;
    bool SetOrientation(PageOrientation orientation) override;
    std::string Name() const override { return name_; }
    std::string Port() const override { return port_; }
    bool BeginDocument(std::string_view title) override;
    bool StartPage() override;
    bool EndDocument() override;
    void Abort() override;

  private:
    RecordedPage& Page();
    bool Landscape() const { return orientation_ == PageOrientation::Landscape; }

    PageGeometry geometry_;
    std::string name_;
    std::string port_;
    std::shared_ptr<RecordedDocument> document_;
    int font_ = 0;
    PageOrientation orientation_ = PageOrientation::Portrait;
    bool failBegin_ = false;
};

}  // namespace falbrix::platform
