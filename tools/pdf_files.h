// PDF files and chart pictures written without a window, for falbrix-cli's
// commands.
#pragma once

#include <memory>
#include <string_view>

#include "platform/output_module.h"
#include "platform/print_device.h"

namespace falbrix {

// Makes print devices that write PDF files, through the Qt output module
// next to the program, opened with the first device. The module makes a GUI
// application for the fonts, offscreen unless the caller chose a platform;
// it lasts as long as this object. Nothing is shown.
class PdfFiles {
  public:
    PdfFiles() = default;
    PdfFiles(const PdfFiles&) = delete;
    PdfFiles& operator=(const PdfFiles&) = delete;
    ~PdfFiles();

    // Throws std::runtime_error, naming the module, when it cannot be
    // loaded or makes no device.
    std::unique_ptr<platform::PrintDevice> Device(std::string_view path);

  private:
    FalbrixOutputDoneEntry* done_ = nullptr;
};

// Writes the chart as the window draws it into a PNG or SVG file at path,
// through the same module, whose GUI application ends with it. Throws
// std::runtime_error when the module cannot be loaded; false when the file
// was not written.
bool WriteChartFile(const platform::Chart& chart, bool svg, int width, int height,
                    std::string_view path);

}  // namespace falbrix
