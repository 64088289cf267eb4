#include "tools/pdf_files.h"

#include "platform/qt/qt_print_device.h"

namespace falbrix {

std::unique_ptr<platform::PrintDevice> PdfFiles::Device(std::string_view path) {
    if (!gui_) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        gui_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    return std::make_unique<platform::qt::QtPrintDevice>(
        QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace falbrix
