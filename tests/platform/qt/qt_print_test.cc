// Printing on Qt: the device's page on A4 and Letter at 300 dots per inch,
// pages on a printer that writes a PDF file, the print dialog with its
// "Als PDF speichern …", and the abort dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/printing.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_print_device.h"
#include "qt_test_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace falbrix::testing {
namespace {

using platform::PrintChoice;
using platform::qt::QtHost;
using platform::qt::QtPrintDevice;

TEST(QtPrintDevice, PagesOfA4AndLetterAt300DotsPerInch) {
    TempDir dir;
    struct Case {
        const char* name;
        QPageSize::PageSizeId size;
    };
    for (const Case& c : {Case{"A4", QPageSize::A4}, Case{"Letter", QPageSize::Letter}}) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir.File("x.pdf")));
        printer.setPageSize(QPageSize(c.size));
        QtPrintDevice device(printer);
        EXPECT_EQ(printer.resolution(), 300);
        // Inside the width step of the 29-pixel report font: 137 to 142
        // characters of it fit the page.
        EXPECT_GT(device.PageWidth(), 1600);
        EXPECT_LT(device.PageWidth(), 2500);
        EXPECT_GT(device.PageHeight(), 3000);
        // Six rows an inch.
        EXPECT_EQ(device.DefaultRowHeight(), 50);
    }
    QtPrintDevice pdf(QString::fromStdString(dir.File("y.pdf")));
    EXPECT_EQ(pdf.PageWidth(), 2395);
    EXPECT_EQ(pdf.PageHeight(), 3424);
    EXPECT_EQ(pdf.DefaultRowHeight(), 50);
    EXPECT_EQ(pdf.Name(), "PDF");
    EXPECT_EQ(pdf.Port(), dir.File("y.pdf"));
}

// A landscape A4 page with a picture of every kind, each a solid colour in
// a third of the page: the page is turned, and rendered back, each third
// shows its colour where its rectangle is.
TEST(QtPrintDevice, PicturesOnALandscapePage) {
    TempDir dir;
    const std::string path = dir.File("quer.pdf");
    QByteArray png;
    {
        QImage green(8, 8, QImage::Format_RGB32);
        green.fill(Qt::green);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(green.save(&buffer, "PNG"));
    }
    std::vector<unsigned char> blue;
    for (int i = 0; i < 4 * 4; ++i) blue.insert(blue.end(), {0, 0, 255, 255});
    const platform::Picture pictures[] = {
        platform::Picture::Svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" )"
                               R"(height="10"><rect width="10" height="10" fill="red"/></svg>)"),
        platform::Picture::Png(std::string_view(png.constData(), png.size())),
        platform::Picture::Raster(4, 4, blue),
    };
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    std::vector<platform::PageRect> rects;
    {
        QtPrintDevice device(QString::fromStdString(path));
        ASSERT_TRUE(device.SetOrientation(platform::PageOrientation::Landscape));
        EXPECT_EQ(device.PageWidth(), 3424);
        EXPECT_EQ(device.PageHeight(), 2395);
        ASSERT_TRUE(device.BeginDocument("Quer"));
        EXPECT_FALSE(device.SetOrientation(platform::PageOrientation::Portrait));
        ASSERT_TRUE(device.StartPage());
        const int third = device.PageWidth() / 3;
        for (int i = 0; i < 3; ++i) {
            rects.push_back({i * third + 50, 100, third - 100, device.PageHeight() - 200});
            EXPECT_TRUE(device.DrawPicture(rects.back(), pictures[i])) << i;
        }
        // What cannot be read draws nothing over the first picture.
        for (const platform::Picture& broken :
             {platform::Picture::Svg("<svg"), platform::Picture::Png("kein Bild"),
              platform::Picture::Raster(4, 4, {0, 0, 0, 255})})
            EXPECT_FALSE(device.DrawPicture(rects[0], broken));
        ASSERT_TRUE(device.EndDocument());
    }
    const ToolResult info = RunTool("pdfinfo", dir, "'" + path + "'");
    // Turned by its size, not by a rotation of an upright page.
    EXPECT_NE(info.out.find("Page size:       842 x 595 pts (A4)\n"), std::string::npos)
        << info.out << info.err;
    EXPECT_NE(info.out.find("Page rot:        0\n"), std::string::npos) << info.out;
    // At 30 dots per inch a tenth of the device's pixels, plus the margin.
    const ToolResult render = RunTool("pdftoppm", dir, "-r 30 -png -singlefile quer.pdf seite");
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const QImage page(QString::fromStdString(dir.File("seite.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    const double scale = static_cast<double>(page.width()) / 3508;  // A4 across at 300 dpi
    const double margin = (3508 - 3424) / 2.0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const platform::PageRect& r = rects[static_cast<std::size_t>(i)];
        const QPoint centre(static_cast<int>((r.x + r.width / 2 + margin) * scale),
                            static_cast<int>((r.y + r.height / 2 + margin) * scale));
        // The images pass through the PDF's colour handling: a step off is the same colour.
        const QColor shown = page.pixelColor(centre);
        const QColor wanted = colours[i];
        EXPECT_LE(std::abs(shown.red() - wanted.red()) + std::abs(shown.green() - wanted.green()) +
                      std::abs(shown.blue() - wanted.blue()),
                  6)
            << shown.name().toStdString() << " instead of " << wanted.name().toStdString();
    }
}

// An orientation set for one document does not stay with the printer.
TEST(QtPrintDevice, TheOrientationOfADocumentLeavesThePrinterAsItWas) {
    TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.File("x.pdf")));
    printer.setPageOrientation(QPageLayout::Portrait);
    {
        QtPrintDevice device(printer);
        ASSERT_TRUE(device.SetOrientation(platform::PageOrientation::Landscape));
        EXPECT_GT(device.PageWidth(), device.PageHeight());
    }
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

// Three pages of text and lines, as a print-out draws them.
class ThreePages : public platform::Printout {
  public:
    ThreePages() : Printout("Drei Seiten") {}
    bool GetPageCount(int& pages) override {
        pages = 3;
        return true;
    }
    bool HasNextPage(int page) override { return page <= 3; }
    void PrintPage(int page) override {
        Device()->SelectFont(29);
        Device()->DrawText(0, 0, "Seite " + std::to_string(page) + " für Qt");
        Device()->DrawLine(1, 100, PageWidth() - 10, 100);
        Device()->SelectFont(0);
    }
};

TEST(QtPrintDevice, PrintsEveryPageOnAPrinter) {
    TempDir dir;
    const std::string pdf = dir.File("drucker.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    QtPrintDevice device(printer);
    ThreePages printout;
    printout.SetPrintParameters(device, device.PageWidth(), device.PageHeight());
    const auto outcome = platform::PrintPages(printout, device, 1, 3, 1, nullptr);
    EXPECT_EQ(outcome.failure, platform::PrintFailure::None);
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_EQ(printer.docName(), "Drei Seiten");
    const ToolResult info = RunTool("pdfinfo", dir, "'" + pdf + "'");
    EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out << info.err;
    const ToolResult text = RunTool("pdftotext", dir, "-f 3 -l 3 '" + pdf + "' -");
    EXPECT_NE(text.out.find("Seite 3 für Qt"), std::string::npos) << text.out << text.err;
}

TEST(QtPrintDevice, ACancelledPdfIsRemovedAndAnUnwritableOneFails) {
    TempDir dir;
    const std::string path = dir.File("abbruch.pdf");
    {
        QtPrintDevice device(QString::fromStdString(path));
        ASSERT_TRUE(device.BeginDocument("t"));
        ASSERT_TRUE(device.StartPage());
        device.DrawText(0, 0, "x");
        device.Abort();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    QtPrintDevice unwritable(QString::fromStdString(dir.File("fehlt/x.pdf")));
    EXPECT_FALSE(unwritable.BeginDocument("t"));
}

// A print-out slow enough for the user to reach the abort dialog between
// two pages.
class SlowPages : public ThreePages {
  public:
    void PrintPage(int page) override {
        ThreePages::PrintPage(page);
        QTest::qWait(50);
    }
};

// "Als PDF speichern" onto an existing PDF on the Qt host: the one question
// (Qt asks none of its own), then the document; cancelled, it leaves the
// file that was there, and either way nothing of its own is left beside it.
TEST(QtHostPrinting, SaveAsPdfAsksOnceAndReplacesOnlyAFinishedDocument) {
    TempDir dir;
    const std::string bericht = dir.File("Bericht.pdf");
    struct Case {
        const char* what;
        bool cancel;
    };
    for (const Case& c : {Case{"cancelled in the abort dialog", true}, Case{"printed", false}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(bericht, std::ios::binary | std::ios::trunc) << "alt";
        QStringList filters;
        ModalAnswerer answerer([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                filters = dialog->nameFilters();
                // Typed into the name field as the user does: selectFile can be
                // undone by the dialog's own selection of its proposal, which
                // it makes again when Qt's thread has read the folder.
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText("Bericht.pdf");
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The question is answered Ja, the failure message OK.
                ClickBoxButton(box->text().startsWith("Die Datei") ? "&Ja" : "")(modal);
            } else if (modal->objectName() == "abortDialog" && c.cancel) {
                modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            }
        });
        QtHost host;
        SlowPages printout;
        const bool saved = platform::SaveAsPdf(host, nullptr, printout, dir.File("vorschlag.pdf"));
        EXPECT_EQ(saved, !c.cancel);
        ASSERT_GE(answerer.Seen().size(), 2u);
        EXPECT_EQ(answerer.Seen()[0], "Als PDF speichern");
        EXPECT_EQ(answerer.Seen()[1], "Als PDF speichern: Die Datei " + bericht +
                                          " existiert bereits. Soll sie ersetzt werden?");
        EXPECT_EQ(filters.value(0).toStdString(), "PDF-Dateien (*.pdf)");
        if (c.cancel) {
            EXPECT_EQ(answerer.Seen().back(),
                      "Print Error: 'Drei Seiten' not printed. Printing canceled..");
            EXPECT_EQ(Slurp(bericht), "alt");
        } else {
            const ToolResult info = RunTool("pdfinfo", dir, "'" + bericht + "'");
            EXPECT_NE(info.out.find("Title:           Drei Seiten\n"), std::string::npos)
                << info.out << info.err;
            EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos) << info.out;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
}

// Finds the print dialog among the modal widgets and acts on it.
std::function<void(QWidget*)> OnPrintDialog(std::function<void(QPrintDialog*)> act) {
    return [act](QWidget* modal) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) act(dialog);
    };
}

TEST(QtHostPrinting, PrintDialogAnswers) {
    struct Case {
        const char* what;
        std::function<void(QPrintDialog*)> act;
        std::optional<PrintChoice> choice;
    };
    const Case cases[] = {
        {"Als PDF speichern …",
         [](QPrintDialog* d) {
             auto* pdf = d->findChild<QPushButton*>("saveAsPdf");
             ASSERT_NE(pdf, nullptr);
             EXPECT_EQ(pdf->text(), "Als PDF speichern …");
             pdf->click();
         },
         PrintChoice{.toPdf = true}},
        {"Cancel", [](QPrintDialog* d) { d->reject(); }, std::nullopt},
        {"pages 2 to 3, two copies",
         [](QPrintDialog* d) {
             EXPECT_EQ(d->windowTitle(), "Drucken");
             EXPECT_EQ(d->minPage(), 1);
             EXPECT_EQ(d->maxPage(), 4);
             EXPECT_EQ(d->printRange(), QAbstractPrintDialog::AllPages);
             EXPECT_EQ(d->printer()->copyCount(), 1);
             d->setPrintRange(QAbstractPrintDialog::PageRange);
             d->setFromTo(2, 3);
             d->printer()->setCopyCount(2);
             d->QDialog::accept();
         },
         PrintChoice{.allPages = false, .fromPage = 2, .toPage = 3, .copies = 2}},
    };
    QtHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalAnswerer answerer(OnPrintDialog(c.act));
        EXPECT_EQ(host.PrintDialog(nullptr, 4), c.choice);
        EXPECT_EQ(answerer.Answered(), 1);
        // The program prints the copies itself: the printer makes one.
        EXPECT_EQ(host.Printer().copyCount(), 1);
    }
}

TEST(QtHostPrinting, AbortDialogNamesTheDocumentAndCancels) {
    QtHost host;
    auto abort = host.ShowAbortDialog(nullptr, "/tmp/depot.fbq", "Laser", "Büro");
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "abortDialog" && top->isVisible()) shown = top;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Drucken");
    QStringList texts;
    for (auto* label : shown->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Ausdruck", "/tmp/depot.fbq", "auf dem Laser Drucker",
                                  "verbunden mit Büro"}));
    EXPECT_EQ(QApplication::activeModalWidget(), shown);
    EXPECT_FALSE(abort->Cancelled());
    auto* cancel = shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    EXPECT_EQ(cancel->text(), "Abbrechen");
    cancel->click();
    EXPECT_TRUE(abort->Cancelled());
    abort.reset();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), "abortDialog");
}

}  // namespace
}  // namespace falbrix::testing
