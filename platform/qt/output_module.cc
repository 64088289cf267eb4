// The Qt output module of falbrix-cli (see platform/output_module.h).
#include <QApplication>
#include <memory>
#include <type_traits>

#include "platform/output_module.h"
#include "platform/qt/chart_view.h"
#include "platform/qt/qt_print_device.h"

namespace {

int argc = 1;
char name[] = "falbrix-cli";
char* argv[] = {name, nullptr};
std::unique_ptr<QApplication> gui;

// The application the fonts need, offscreen unless the caller chose a
// platform; a widget application, since charts are graphics widgets.
void StartGui() {
    if (gui) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    gui = std::make_unique<QApplication>(argc, argv);
}

}  // namespace

extern "C" {

falbrix::platform::PrintDevice* falbrix_pdf_device(const char* path, std::size_t length) {
    // Nothing may be thrown across the C boundary.
    try {
        StartGui();
        return new falbrix::platform::qt::QtPrintDevice(
            QString::fromUtf8(path, static_cast<qsizetype>(length)));
    } catch (...) {
        return nullptr;
    }
}

bool falbrix_chart_picture(const falbrix::platform::Chart& chart, bool svg, int width, int height,
                           FalbrixChartBytesSink* sink, void* context) {
    try {
        StartGui();
        const QByteArray bytes = falbrix::platform::qt::RenderChart(
            chart,
            svg ? falbrix::platform::Picture::Format::Svg : falbrix::platform::Picture::Format::Png,
            width, height);
        if (bytes.isEmpty()) return false;
        sink(reinterpret_cast<const unsigned char*>(bytes.constData()),
             static_cast<std::size_t>(bytes.size()), context);
        return true;
    } catch (...) {
        return false;
    }
}

void falbrix_output_done() {
    gui.reset();
}

}  // extern "C"

static_assert(std::is_same_v<decltype(falbrix_pdf_device), FalbrixPdfDeviceEntry>);
static_assert(std::is_same_v<decltype(falbrix_chart_picture), FalbrixChartPictureEntry>);
static_assert(std::is_same_v<decltype(falbrix_output_done), FalbrixOutputDoneEntry>);
