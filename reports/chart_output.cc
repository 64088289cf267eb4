#include "reports/chart_output.h"

#include <algorithm>
#include <cctype>

#include "data/file_io.h"
#include "platform/printing.h"

namespace falbrix::reports {

namespace {

bool EndsWithSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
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
        pictureHeight_ = kChartPictureHeight;
        pages_ = {chart_};
        if (width <= 0 || height <= 0 ||
            platform::PictureHeight(chart_, pictureHeight_) == pictureHeight_)
            return;
        pictureHeight_ = std::max(1, kChartPictureWidth * height / width);
        pages_ = platform::ChartPages(chart_, platform::RowsFitting(pictureHeight_));
    }
    bool GetPageCount(int& pages) override {
        pages = static_cast<int>(pages_.size());
        return true;
    }
    bool HasNextPage(int page) override { return page <= static_cast<int>(pages_.size()); }
    void PrintPage(int page) override {
        const int width = PageWidth(), height = PageHeight();
        if (width <= 0 || height <= 0 || page < 1 || page > static_cast<int>(pages_.size())) return;
        const double scale = std::min(static_cast<double>(width) / kChartPictureWidth,
                                      static_cast<double>(height) / pictureHeight_);
        const platform::Chart& shown = pages_[static_cast<std::size_t>(page - 1)];
        // The last of several pages is as high as its rows need, at the
        // scale of the others and from the same top.
        const int pictureHeight =
            pages_.size() > 1
                ? std::min(pictureHeight_, platform::HeightForRows(platform::RowCount(shown)))
                : pictureHeight_;
        const int w = static_cast<int>(kChartPictureWidth * scale);
        const int top = (height - static_cast<int>(pictureHeight_ * scale)) / 2;
        // A vector drawing stays sharp at the printer's resolution.
        const auto picture = host_.ChartPicture(shown, platform::Picture::Format::Svg,
                                                kChartPictureWidth, pictureHeight);
        if (picture)
            Device()->DrawPicture(
                {(width - w) / 2, top, w, static_cast<int>(pictureHeight * scale)}, *picture);
    }

  private:
    platform::Host& host_;
    const platform::Chart& chart_;
    std::vector<platform::Chart> pages_;
    int pictureHeight_ = kChartPictureHeight;
};

}  // namespace

void SaveChartPicture(platform::Window& owner, const platform::Chart& chart,
                      const std::string& proposed) {
    platform::Host& host = owner.host();
    const auto chosen =
        host.SaveFileDialog(&owner, platform::SaveFileRequest{.caption = "Als Bild speichern",
                                                              .proposed = proposed,
                                                              .filter = "Bilder (*.png *.svg)",
                                                              .extension = ".png",
                                                              .askBeforeReplacing = true,
                                                              .otherExtensions = {".svg"}});
    if (!chosen) return;
    const auto format =
        EndsWithSvg(*chosen) ? platform::Picture::Format::Svg : platform::Picture::Format::Png;
    const auto picture = host.ChartPicture(chart, format, kChartPictureWidth, kChartPictureHeight);
    // Whole or not at all: a file that was there stays when this fails.
    if (!picture || !WriteFileAtomically(*chosen, picture->data))
        owner.Message("Die Datei " + *chosen + " konnte nicht geschrieben werden.", "Datei-Fehler",
                      platform::Icon::Stop);
}

void PrintChart(platform::Window& owner, const platform::Chart& chart, const std::string& pdfName) {
    ChartPrintout printout(owner.host(), chart);
    platform::Print(owner.host(), &owner, printout, pdfName);
}

}  // namespace falbrix::reports
