// The entry points of the Qt output module (platform/qt/output_module.cc): a
// shared library that falbrix-cli opens the first time it writes a PDF or a
// chart picture, so that its other commands neither link nor load Qt. Plain
// C linkage, so the loader finds them by name with dlsym.
#pragma once

#include <cstddef>

#include "platform/chart.h"
#include "platform/print_device.h"

extern "C" {

// Makes a device that writes an A4 PDF file at path (UTF-8, `length` bytes;
// the file is replaced when the document ends); the caller owns it. The
// first call makes the offscreen GUI application the fonts need. Null when
// the device cannot be made.
using FalbrixPdfDeviceEntry = falbrix::platform::PrintDevice*(const char* path, std::size_t length);
// Draws the chart (platform/chart.h) as the window draws it, width x height
// pixels (higher where every row needs it: PictureHeight), as the bytes of a PNG or SVG file (`svg`
// chooses), handed to `sink` with `context` in one call. False when nothing was drawn.
using FalbrixChartBytesSink = void(const unsigned char* bytes, std::size_t length, void* context);
using FalbrixChartPictureEntry = bool(const falbrix::platform::Chart& chart, bool svg, int width,
                                      int height, FalbrixChartBytesSink* sink, void* context);
// Ends the GUI application, once the devices made are gone.
using FalbrixOutputDoneEntry = void();
}

namespace falbrix::platform {

inline constexpr const char* kPdfDeviceEntry = "falbrix_pdf_device";
inline constexpr const char* kOutputDoneEntry = "falbrix_output_done";
inline constexpr const char* kChartPictureEntry = "falbrix_chart_picture";

}  // namespace falbrix::platform
