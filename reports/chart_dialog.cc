/*
 * Shows one chart of the portfolio at a time and saves or prints that same one. A radio button's
 * click reaches Command, which has Show compute the chart anew and store it in the kChart control;
 * SavePicture and PrintChart read it back from there, so they match the window. ChartPrintout
 * splits a chart too high for one page and scales each page's picture to the paper. The dialog
 * keeps references, so the portfolio and the currency table must outlive it.
 */
#include "reports/chart_dialog.h"

#include <algorithm>
#include <cctype>

#include "data/file_io.h"
#include "platform/printing.h"

namespace falbrix::reports {

namespace {

// Command looks clicked ids up here, so a radio button without a row would leave the chart as it
// is.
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
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which bytes of a non-ASCII path can be where char is signed. With the lower case,
    // "Depot.SVG" matches too.
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".svg";
}

// The chart on landscape pages, as large as a page allows at the
// picture's proportions; bars and ranges that do not fit one page go on
// over further pages, each as wide as the picture and as high as the page.
class ChartPrintout : public platform::Printout {
  public:
    ChartPrintout(platform::Host& host, const platform::Chart& chart)
        : Printout(chart.title), host_(host), chart_(chart) {}

    std::optional<platform::PageOrientation> Orientation() const override {
        return platform::PageOrientation::Landscape;
    }
    void SetPrintParameters(platform::PrintDevice& device, int width, int height) override {
        Printout::SetPrintParameters(device, width, height);
        // Starts over on each call, so pages made for an earlier paper size do not remain.
        pictureHeight_ = ChartDialog::kPictureHeight;
        pages_ = {chart_};
        if (width <= 0 || height <= 0 ||
            platform::PictureHeight(chart_, pictureHeight_) == pictureHeight_)
            return;
        // The picture takes the page's proportions: a page of 3000 by 2000 gives a height of two
        // thirds of the width. It is at least 1 because PrintPage divides by it.
        pictureHeight_ = std::max(1, ChartDialog::kPictureWidth * height / width);
        pages_ = platform::ChartPages(chart_, platform::RowsFitting(pictureHeight_));
    }
    bool GetPageCount(int& pages) override {
        pages = static_cast<int>(pages_.size());
        return true;
    }
    // Pages count from 1, and the question is whether `page` itself exists: with three pages, 3
    // gives true and 4 false.
    bool HasNextPage(int page) override { return page <= static_cast<int>(pages_.size()); }
    void PrintPage(int page) override {
        const int width = PageWidth(), height = PageHeight();
        if (width <= 0 || height <= 0 || page < 1 || page > static_cast<int>(pages_.size())) return;
        // The smaller ratio makes both sides fit: with 3.0 across and 2.5 down, 2.5 is used and
        // the space left at the sides is shared evenly.
        const double scale = std::min(static_cast<double>(width) / ChartDialog::kPictureWidth,
                                      static_cast<double>(height) / pictureHeight_);
        const platform::Chart& shown = pages_[static_cast<std::size_t>(page - 1)];
        // The last of several pages is as high as its rows need, at the
        // scale of the others and from the same top.
        const int pictureHeight =
            pages_.size() > 1
                ? std::min(pictureHeight_, platform::HeightForRows(platform::RowCount(shown)))
                : pictureHeight_;
        const int w = static_cast<int>(ChartDialog::kPictureWidth * scale);
        const int top = (height - static_cast<int>(pictureHeight_ * scale)) / 2;
        // A vector drawing stays sharp at the printer's resolution.
        const auto picture = host_.ChartPicture(shown, platform::Picture::Format::Svg,
                                                ChartDialog::kPictureWidth, pictureHeight);
        if (picture)
            Device()->DrawPicture(
                {(width - w) / 2, top, w, static_cast<int>(pictureHeight * scale)}, *picture);
    }

  private:
    platform::Host& host_;
    // Refers to the caller's chart, which must stay in place until printing ends; pages_ holds
    // copies.
    const platform::Chart& chart_;
    std::vector<platform::Chart> pages_;
    int pictureHeight_ = ChartDialog::kPictureHeight;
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
    // Qualified, because inside the class the plain name finds Window::ChartOf, which reads a
    // control.
    platform::Chart chart = reports::ChartOf(choice, portfolio_.positions, valuation);
    // Nothing to save or print where the chart shows only its notice.
    const bool drawn = chart.notice.empty();
    // The notice is read above, before the move leaves `chart` with unspecified content.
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
    // The path's ending decides: anything but .svg, in upper or lower case, is saved as PNG.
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
