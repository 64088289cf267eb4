// What the chart windows (GRAFIK, WERTENTW, KURSVERL) do with the chart they
// show: "Als Bild speichern …" writes it as a PNG or SVG picture by the
// chosen name, "Drucken …" prints it on landscape pages; a picture and a
// print hold every row of bars and ranges.
#pragma once

#include <string>

#include "platform/chart.h"
#include "platform/window.h"

namespace falbrix::reports {

// The size of a saved picture, that of `falbrix-cli chart`.
inline constexpr int kChartPictureWidth = 1200;
inline constexpr int kChartPictureHeight = 800;

// Asks for a file (`proposed` first) and writes the chart there, as SVG for
// a name ending in ".svg", else as PNG; a file that cannot be written is
// reported and a file that was there stays.
void SaveChartPicture(platform::Window& owner, const platform::Chart& chart,
                      const std::string& proposed);

// Prints the chart through the print dialog on landscape pages, as large as
// a page allows at the picture's proportions; bars and ranges that do not
// fit one page go on over further pages. `pdfName`: the proposal of "Als
// PDF speichern …".
void PrintChart(platform::Window& owner, const platform::Chart& chart, const std::string& pdfName);

}  // namespace falbrix::reports
