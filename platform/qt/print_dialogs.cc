// The Qt host's printing: Qt's print dialog on the host's printer, the PDF
// device, and the abort dialog shown while a document prints.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_host.h"
#include "platform/qt/qt_print_device.h"

namespace falbrix::platform::qt {

namespace {

// What the print dialog returns for "Als PDF speichern …".
constexpr int kSaveAsPdf = 100;

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Drucken": the document and the printer, and Cancel. Modal to the whole
// program while it is shown, which keeps the windows behind it disabled.
class QtAbortDialog : public AbortDialog {
  public:
    QtAbortDialog(QWidget* owner, std::string_view title, std::string_view printer,
                  std::string_view port)
        : dialog_(new QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)) {
        dialog_->setObjectName("abortDialog");
        dialog_->setWindowTitle("Drucken");
        dialog_->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog_);
        for (const QString& text :
             {QString("Ausdruck"), Q(title), QString("auf dem %1 Drucker").arg(Q(printer)),
              QString("verbunden mit %1").arg(Q(port))}) {
            auto* label = new QLabel(text, dialog_);
            label->setAlignment(Qt::AlignHCenter);
            label->setTextFormat(Qt::PlainText);
            layout->addWidget(label);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog_);
        buttons->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, [this] { cancelled_ = true; });
        // Escape and the close button cancel as well.
        QObject::connect(dialog_, &QDialog::rejected, [this] { cancelled_ = true; });
        dialog_->show();
        QCoreApplication::processEvents();
    }
    ~QtAbortDialog() override { delete dialog_.data(); }

    bool Cancelled() override {
        QCoreApplication::processEvents();
        return cancelled_;
    }

  private:
    QPointer<QDialog> dialog_;
    bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<PrintDevice> QtHost::PrinterDevice() {
    return std::make_unique<QtPrintDevice>(Printer());
}

std::optional<PrintChoice> QtHost::PrintDialog(Window* owner, int pageCount) {
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, OwnerWidget(owner));
    dialog.setWindowTitle("Drucken");
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    printer.setCopyCount(1);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* pdf = buttons->addButton("Als PDF speichern …", QDialogButtonBox::ActionRole);
        pdf->setObjectName("saveAsPdf");
        QObject::connect(pdf, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.done(kSaveAsPdf); });
    }
    const int result = dialog.exec();
    if (result == kSaveAsPdf) return PrintChoice{.toPdf = true};
    if (result != QDialog::Accepted) return std::nullopt;
    PrintChoice choice;
    choice.allPages = dialog.printRange() != QAbstractPrintDialog::PageRange;
    choice.fromPage = choice.allPages ? 1 : dialog.fromPage();
    choice.toPage = choice.allPages ? pageCount : dialog.toPage();
    // The copies are printed one after the other by the program, so the
    // printer must not multiply them again.
    choice.copies = std::max(printer.copyCount(), 1);
    printer.setCopyCount(1);
    return choice;
}

std::unique_ptr<PrintDevice> QtHost::PdfDevice(std::string_view path) {
    return std::make_unique<QtPrintDevice>(Q(path));
}

std::unique_ptr<AbortDialog> QtHost::ShowAbortDialog(Window* owner, std::string_view title,
                                                     std::string_view printer,
                                                     std::string_view port) {
    return std::make_unique<QtAbortDialog>(OwnerWidget(owner), title, printer, port);
}

}  // namespace falbrix::platform::qt
