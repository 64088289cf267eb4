// The Qt output module of falbrix-cli (see platform/output_module.h).
#include <QGuiApplication>
#include <memory>
#include <type_traits>

#include "platform/output_module.h"
#include "platform/qt/qt_print_device.h"

namespace {

int argc = 1;
char name[] = "falbrix-cli";
char* argv[] = {name, nullptr};
std::unique_ptr<QGuiApplication> gui;

}  // namespace

extern "C" {

falbrix::platform::PrintDevice* falbrix_pdf_device(const char* path, std::size_t length) {
    // Nothing may be thrown across the C boundary.
    try {
        if (!gui) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            gui = std::make_unique<QGuiApplication>(argc, argv);
        }
        return new falbrix::platform::qt::QtPrintDevice(
            QString::fromUtf8(path, static_cast<qsizetype>(length)));
    } catch (...) {
        return nullptr;
    }
}

void falbrix_output_done() {
    gui.reset();
}

}  // extern "C"

static_assert(std::is_same_v<decltype(falbrix_pdf_device), FalbrixPdfDeviceEntry>);
static_assert(std::is_same_v<decltype(falbrix_output_done), FalbrixOutputDoneEntry>);
