/*
 * Turns a portfolio into one chart and either prints its data, line by line, or draws it into an
 * SVG or PNG file. RunChart checks the options, locks the output file if there is one, loads the
 * portfolio and builds the chart, which both kinds of output share. WritePicture then draws and
 * stores the picture. Each failure ends the command with a message through CliFail.
 */
#include "tools/chart_command.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "data/file_io.h"
#include "reports/chart_data.h"
#include "tools/pdf_files.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

// The usage text of the command names 1200x800 as well, so a change here has to be made there too.
constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
constexpr int kMostPixels = 10000;  // a side beyond this is a typing error

// "BxH", each side 1 to kMostPixels.
bool ReadSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    // from_chars stops at the first character that is no digit, so the end pointer shows whether
    // the whole side was a number. \"1200x800\" passes; \"1200x800x2\" fails because its second
    // side is \"800x2\", and \"x800\" because its first side is empty. A minus sign is read but
    // fails the test for more than 0.
    const auto side = [](std::string_view s, int& out) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc() && r.ptr == s.data() + s.size() && out > 0 && out <= kMostPixels;
    };
    const std::string_view all(text);
    // The width may already be overwritten when the height turns out wrong, so the values count
    // only if the result is true.
    return side(all.substr(0, x), width) && side(all.substr(x + 1), height);
}

// Drawn first, then written whole: a failure leaves a file that was there
// as it was.
int WritePicture(const platform::Chart& chart, bool svg, int width, int height,
                 const std::string& path) {
    std::optional<platform::Picture> picture;
    try {
        picture = ChartPictureOnce(
            chart, svg ? platform::Picture::Format::Svg : platform::Picture::Format::Png, width,
            height);
    } catch (const std::runtime_error& e) {
        return CliFail(e.what());
    }
    // A picture that could not be made without an exception ends in the same message as a failed
    // write.
    if (!picture || !WriteFileAtomically(path, picture->data))
        return CliFail("cannot write " + path);
    return 0;
}

int RunChart(const CliOptions& options) {
    const auto choice = reports::ChartChoiceNamed(options.Own("--kind").value_or(""));
    if (!choice) return CliFail("chart needs --kind posten, gattung, waehrung, gewinn or spanne");
    const auto svg = options.Own("--svg");
    const auto png = options.Own("--png");
    if (svg && png) return CliFail("chart takes --svg or --png, not both");
    int width = kDefaultWidth, height = kDefaultHeight;
    if (const auto size = options.Own("--size")) {
        // The data lines have no size in pixels, so --size without a picture is refused, not
        // ignored.
        if (!svg && !png) return CliFail("--size needs --svg or --png");
        if (!ReadSize(*size, width, height))
            return CliFail("--size takes WIDTHxHEIGHT in pixels, e.g. 1200x800");
    }

    // Held until the picture is written, so that no window opens the file meanwhile.
    FileLock lock;
    // The lock is for the file to be written, not for the portfolio, which is only read. Exactly
    // one of the two options is set here, so either branch finds a value.
    if (svg || png)
        if (const auto refusal = LockForWriting(svg ? *svg : *png, lock)) return CliFail(*refusal);

    CurrencyTable currencies;
    PortfolioFileContent content;
    if (const auto failure = LoadForCli(options, currencies, content)) return CliFail(*failure);
    const Valuation valuation(currencies, content.portfolio.header);
    const platform::Chart chart = reports::ChartOf(*choice, content.portfolio.positions, valuation);

    if (svg || png) return WritePicture(chart, svg.has_value(), width, height, svg ? *svg : *png);
    // The notice goes to the error stream, so that the data stay as they are.
    if (!chart.notice.empty()) std::cerr << chart.notice << "\n";
    for (const std::string& line : platform::ChartLines(chart)) std::cout << line << "\n";
    // Output may wait in the buffer, and a full disk shows only when it is written out. Without
    // the flush before the test, the command could return 0 for lost data.
    std::cout.flush();
    if (!std::cout) return CliFail("cannot write the chart data");
    return 0;
}

}  // namespace

// The options listed at the end are the ones RunChart asks for with Own, so a new one belongs in
// both places.
const CliCommand kChartCommand{
    "chart",
    "chart FILE --kind posten|gattung|waehrung|gewinn|spanne\n"
    "                   [--today TT.MM.JJ] [--currencies FILE] [--svg OUT | --png OUT [--size "
    "BxH]]\n"
    "                                 the data of a chart of the window \"Grafiken\", one\n"
    "                                 line per part: LABEL;VALUE (spanne: LABEL;LOW;HIGH;\n"
    "                                 PURCHASE;CURRENT;STOP;TARGET); or its picture as SVG\n"
    "                                 or PNG, 1200x800 unless --size says otherwise, higher\n"
    "                                 where every bar or range needs it\n",
    {{"--kind", "--svg", "--png", "--size"}},
    RunChart};

}  // namespace falbrix
