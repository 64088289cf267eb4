// PDF files and chart pictures written without a window, for falbrix-cli's
// commands.
#pragma once

#include <memory>
#include <optional>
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
    // A chart drawn by the module, for play's pictures and printouts; the
    // same failures. nullopt when nothing was drawn.
    std::optional<platform::Picture> ChartPicture(const platform::Chart& chart,
                                                  platform::Picture::Format format, int width,
                                                  int height);

  private:
    FalbrixOutputDoneEntry* done_ = nullptr;
};

// The chart drawn as the window draws it, as the bytes of a PNG or SVG
// file, through the same module, whose GUI application ends with it. Throws
// std::runtime_error when the module cannot be loaded; nullopt when nothing
// was drawn.
std::optional<platform::Picture> ChartPictureOnce(const platform::Chart& chart,
                                                  platform::Picture::Format format, int width,
                                                  int height);

}  // namespace falbrix
