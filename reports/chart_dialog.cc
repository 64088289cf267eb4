#include "reports/chart_dialog.h"

#include <algorithm>
#include <cctype>

#include "data/file_io.h"
#include "platform/printing.h"

namespace falbrix::reports {

namespace {

constexpr std::pair<int, ChartChoice> kRadios[] = {
    {ChartDialog::kByPosition, ChartChoice::ByPosition},
    {ChartDialog::kByKind, ChartChoice::ByKind},
    {ChartDialog::kByCurrency, ChartChoice::ByCurrency},
    {ChartDialog::kGains, ChartChoice::Gains},
    {ChartDialog::kPriceRanges, ChartChoice::PriceRanges},
};

bool EndsWithSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".svg";
}

// The chart on one landscape page, as large as the page allows at the
// picture's proportions.
class ChartPrintout : public platform::Printout {
  public:
    ChartPrintout(platform::Host& host, const platform::Chart& chart)
        : Printout(chart.title), host_(host), chart_(chart) {}

    std::optional<platform::PageOrientation> Orientation() const override {
        return platform::PageOrientation::Landscape;
    }
    bool GetPageCount(int& pages) override {
        pages = 1;
        return true;
    }
    bool HasNextPage(int page) override { return page < 1; }
    void PrintPage(int) override {
        const int width = PageWidth(), height = PageHeight();
        if (width <= 0 || height <= 0) return;
        const double scale = std::min(static_cast<double>(width) / ChartDialog::kPictureWidth,
                                      static_cast<double>(height) / ChartDialog::kPictureHeight);
        const int w = static_cast<int>(ChartDialog::kPictureWidth * scale);
        const int h = static_cast<int>(ChartDialog::kPictureHeight * scale);
        // A vector drawing stays sharp at the printer's resolution.
        const auto picture =
            host_.ChartPicture(chart_, platform::Picture::Format::Svg, ChartDialog::kPictureWidth,
                               ChartDialog::kPictureHeight);
        if (picture) Device()->DrawPicture({(width - w) / 2, (height - h) / 2, w, h}, *picture);
    }

  private:
    platform::Host& host_;
    const platform::Chart& chart_;
};

}  // namespace

ChartDialog::ChartDialog(platform::Host& host, platform::Window* owner, const Portfolio& portfolio,
                         const CurrencyTable& currencies)
    : Window(host, "GRAFIK", owner), portfolio_(portfolio), currencies_(currencies) {}

void ChartDialog::SetupWindow() {
    SetChecked(kByPosition, true);
    Show(ChartChoice::ByPosition);
}

void ChartDialog::Show(ChartChoice choice) {
    const Valuation valuation(currencies_, portfolio_.header);
    platform::Chart chart = reports::ChartOf(choice, portfolio_.positions, valuation);
    // Nothing to save or print where the chart shows only its notice.
    const bool drawn = chart.notice.empty();
    SetChart(kChart, std::move(chart));
    SetEnabled(kSavePicture, drawn);
    SetEnabled(kPrint, drawn);
}

void ChartDialog::Command(int id) {
    for (const auto& [radio, choice] : kRadios) {
        if (id != radio) continue;
        SetChecked(radio, true);
        Show(choice);
        return;
    }
    if (id == kSavePicture) SavePicture();
    if (id == kPrint) PrintChart();
}

void ChartDialog::SavePicture() {
    const auto chosen =
        host().SaveFileDialog(this, platform::SaveFileRequest{.caption = "Als Bild speichern",
                                                              .proposed = "Grafik.png",
                                                              .filter = "Bilder (*.png *.svg)",
                                                              .extension = ".png",
                                                              .askBeforeReplacing = true,
                                                              .otherExtensions = {".svg"}});
    if (!chosen) return;
    const auto format =
        EndsWithSvg(*chosen) ? platform::Picture::Format::Svg : platform::Picture::Format::Png;
    const auto picture =
        host().ChartPicture(ChartOf(kChart), format, kPictureWidth, kPictureHeight);
    // Whole or not at all: a file that was there stays when this fails.
    if (!picture || !WriteFileAtomically(*chosen, picture->data))
        Message("Die Datei " + *chosen + " konnte nicht geschrieben werden.", "Datei-Fehler",
                platform::Icon::Stop);
}

void ChartDialog::PrintChart() {
    ChartPrintout printout(host(), ChartOf(kChart));
    platform::Print(host(), this, printout, "Grafik.pdf");
}

}  // namespace falbrix::reports
