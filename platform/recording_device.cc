/*
 * Stores each drawing call in the last page of a document instead of putting it on paper. The
 * document is held by a shared pointer, so what was drawn can still be read after the device is
 * gone. The selected font is state of the device: it is copied into each text and noted on a page
 * when the page is left.
 */
#include "platform/recording_device.h"

namespace falbrix::platform {

// Without a document the device makes its own, so document_ is not null afterwards.
RecordingDevice::RecordingDevice(PageGeometry geometry, std::string name, std::string port,
                                 std::shared_ptr<RecordedDocument> document)
    : geometry_(geometry),
      name_(std::move(name)),
      port_(std::move(port)),
      document_(document ? std::move(document) : std::make_shared<RecordedDocument>()) {}

RecordedPage& RecordingDevice::Page() {
    // Drawing outside a page still lands somewhere a test can see it.
    if (document_->pages.empty()) document_->pages.emplace_back();
    return document_->pages.back();
}

// Returns the former height, so that a caller can select it again later.
int RecordingDevice::SelectFont(int height) {
    const int previous = font_;
    font_ = height;
    return previous;
}

void RecordingDevice::DrawText(int x, int y, std::string_view utf8) {
    Page().texts.push_back({x, y, font_, std::string(utf8)});
}

void RecordingDevice::DrawLine(int x1, int y1, int x2, int y2) {
    Page().lines.push_back({x1, y1, x2, y2});
}

bool RecordingDevice::DrawPicture(const PageRect& rect, const Picture& picture) {
    // Only raw pixels are checked for completeness; other formats just need some data.
    const bool raster = picture.format == Picture::Format::Rgba;
    if (picture.data.empty() || (raster && !picture.PixelsComplete())) return false;
    Page().pictures.push_back({rect, picture});
    return true;
}

// Refused once the document has begun, which keeps the recorded orientation true for all its
// pages.
bool RecordingDevice::SetOrientation(PageOrientation orientation) {
    if (document_->begun) return false;
    orientation_ = orientation;
    return true;
}

bool RecordingDevice::BeginDocument(std::string_view title) {
    if (failBegin_) return false;
    document_->title = std::string(title);
    document_->orientation = orientation_;
    document_->begun = true;
    return true;
}

bool RecordingDevice::StartPage() {
    // The page being left gets the font that is still selected.
    if (!document_->pages.empty()) document_->pages.back().fontAtEnd = font_;
    document_->pages.emplace_back();
    return true;
}

bool RecordingDevice::EndDocument() {
    if (!document_->pages.empty()) document_->pages.back().fontAtEnd = font_;
    document_->ended = true;
    return true;
}

void RecordingDevice::Abort() {
    document_->aborted = true;
}

}  // namespace falbrix::platform
