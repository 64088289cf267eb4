#include "platform/qt/qt_print_device.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace falbrix::platform::qt {

namespace {

constexpr const char* kFontFamily = "Liberation Mono";

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The default font: Courier-metric, 12 points at the device's resolution.
QFont DefaultFont(const QPaintDevice& device) {
    QFont font(kFontFamily);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(static_cast<int>(std::lround(12.0 * device.logicalDpiY() / 72.0)));
    return font;
}

// The report font whose character cell, ascent and descent together, is
// `height` pixels: the em is about seven eighths of it.
QFont ReportFont(int height, const QPaintDevice& device) {
    QFont font = DefaultFont(device);
    font.setPixelSize(height);
    const int measured = QFontMetrics(font, &device).height();
    if (measured > 0 && measured != height)
        font.setPixelSize(std::max(
            1, static_cast<int>(std::lround(static_cast<double>(height) * height / measured))));
    return font;
}

}  // namespace

QtPrintDevice::QtPrintDevice(QPrinter& printer) : printer_(&printer) {
    printer.setResolution(kPrintResolution);
}

QtPrintDevice::QtPrintDevice(const QString& pdfPath)
    : pdf_(std::make_unique<QPdfWriter>(pdfPath)), pdfPath_(pdfPath) {
    pdf_->setResolution(kPrintResolution);
    pdf_->setPageSize(QPageSize(QPageSize::A4));
    pdf_->setCreator("Falbrix");
}

QtPrintDevice::~QtPrintDevice() {
    if (painter_.isActive()) painter_.end();
    if (printer_ && printerOrientation_) printer_->setPageOrientation(*printerOrientation_);
}

QPagedPaintDevice& QtPrintDevice::Device() const {
    if (printer_) return *printer_;
    return *pdf_;
}

int QtPrintDevice::PageWidth() const {
    return Device().width();
}

int QtPrintDevice::PageHeight() const {
    return Device().height();
}

int QtPrintDevice::DefaultRowHeight() const {
    // A printer's Courier 12 sets six rows an inch: the 12-point body, 50
    // pixels at 300 dots per inch. The text-metrics height of the outline
    // font adds internal leading (57 pixels), which would put the frame's
    // rule through the second column-heading line.
    return QFontInfo(DefaultFont(Device())).pixelSize();
}

int QtPrintDevice::SelectFont(int height) {
    const int previous = fontHeight_;
    fontHeight_ = height;
    if (painter_.isActive())
        painter_.setFont(height > 0 ? ReportFont(height, Device()) : DefaultFont(Device()));
    return previous;
}

void QtPrintDevice::DrawText(int x, int y, std::string_view utf8) {
    if (!painter_.isActive()) return;
    // y is the top of the character cell; Qt places text on its baseline.
    painter_.drawText(QPoint(x, y + painter_.fontMetrics().ascent()), Q(utf8));
}

void QtPrintDevice::DrawLine(int x1, int y1, int x2, int y2) {
    if (painter_.isActive()) painter_.drawLine(x1, y1, x2, y2);
}

bool QtPrintDevice::DrawPicture(const PageRect& rect, const Picture& picture) {
    if (!painter_.isActive()) return false;
    const QRect target(rect.x, rect.y, rect.width, rect.height);
    const auto* bytes = reinterpret_cast<const char*>(picture.data.data());
    const auto size = static_cast<qsizetype>(picture.data.size());
    switch (picture.format) {
        case Picture::Format::Svg: {
            // Rendered as vectors, so the drawing stays sharp at any printer's resolution.
            QSvgRenderer renderer(QByteArray(bytes, size));
            if (!renderer.isValid()) return false;
            renderer.render(&painter_, target);
            return true;
        }
        case Picture::Format::Png: {
            QImage image;
            if (!image.loadFromData(QByteArray::fromRawData(bytes, size), "PNG")) return false;
            painter_.drawImage(target, image);
            return true;
        }
        case Picture::Format::Rgba: {
            if (!picture.PixelsComplete()) return false;
            // A copy: the paint engine may keep the image beyond this call.
            const QImage image = QImage(picture.data.data(), picture.width, picture.height,
                                        4 * picture.width, QImage::Format_RGBA8888)
                                     .copy();
            painter_.drawImage(target, image);
            return true;
        }
    }
    return false;
}

bool QtPrintDevice::SetOrientation(PageOrientation orientation) {
    if (painter_.isActive()) return false;
    if (printer_ && !printerOrientation_)
        printerOrientation_ = printer_->pageLayout().orientation();
    return Device().setPageOrientation(
        orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

std::string QtPrintDevice::Name() const {
    if (pdf_ || printer_->outputFormat() == QPrinter::PdfFormat) return "PDF";
    return printer_->printerName().toStdString();
}

std::string QtPrintDevice::Port() const {
    if (pdf_) return pdfPath_.toStdString();
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        return printer_->outputFileName().toStdString();
    const QString location = QPrinterInfo(*printer_).location();
    return location.isEmpty() ? std::string("CUPS") : location.toStdString();
}

bool QtPrintDevice::BeginDocument(std::string_view title) {
    if (printer_)
        printer_->setDocName(Q(title));
    else
        pdf_->setTitle(Q(title));
    if (!painter_.begin(&Device())) return false;
    painter_.setPen(QPen(Qt::black, 1));
    SelectFont(0);
    pageStarted_ = false;
    return true;
}

bool QtPrintDevice::StartPage() {
    if (!painter_.isActive()) return false;
    // Beginning the document started the first page.
    if (!pageStarted_) {
        pageStarted_ = true;
        return true;
    }
    return Device().newPage();
}

bool QtPrintDevice::EndDocument() {
    if (!painter_.isActive()) return false;
    const bool ended = painter_.end();
    return ended && (!printer_ || printer_->printerState() != QPrinter::Error);
}

void QtPrintDevice::Abort() {
    if (printer_) printer_->abort();
    if (painter_.isActive()) painter_.end();
    // A cancelled PDF is not left behind half written.
    if (pdf_) QFile::remove(pdfPath_);
}

}  // namespace falbrix::platform::qt
