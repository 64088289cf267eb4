// The print device on Qt: a printer of the system or a PDF file, painted at
// 300 dots per inch with the Courier-metric Liberation Mono.
#pragma once

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <memory>
#include <optional>

#include "platform/print_device.h"

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace falbrix::platform::qt {

inline constexpr int kPrintResolution = 300;

class QtPrintDevice : public PrintDevice {
  public:
    // Paints on printer, which must outlive the device; sets its resolution.
    // An orientation set for the document is undone when the device goes,
    // so the printer keeps what the user chose for other documents.
    explicit QtPrintDevice(QPrinter& printer);
    // Writes an A4 PDF file at path (replaced when the document ends).
    explicit QtPrintDevice(const QString& pdfPath);
    ~QtPrintDevice() override;

    int PageWidth() const override;
    int PageHeight() const override;
    int DefaultRowHeight() const override;
    int SelectFont(int height) override;
    void DrawText(int x, int y, std::string_view utf8) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    bool DrawPicture(const PageRect& rect, const Picture& picture) override;
    bool SetOrientation(PageOrientation orientation) override;
    std::string Name() const override;
    std::string Port() const override;
    bool BeginDocument(std::string_view title) override;
    bool StartPage() override;
    bool EndDocument() override;
    void Abort() override;

  private:
    QPagedPaintDevice& Device() const;

    QPrinter* printer_ = nullptr;
    std::optional<QPageLayout::Orientation> printerOrientation_;  // the printer's, to restore
    std::unique_ptr<QPdfWriter> pdf_;
    QString pdfPath_;
    QPainter painter_;
    int fontHeight_ = 0;
    bool pageStarted_ = false;
};

}  // namespace falbrix::platform::qt
