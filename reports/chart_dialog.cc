/*
 * Runs the chart window: a radio click is turned into a chart choice through one table, and Show
 * builds that chart anew from the portfolio and gives it to the chart control. Saving and printing
 * read the chart back from the control, so they always work on the one last shown.
 */
#include "reports/chart_dialog.h"

#include "reports/chart_output.h"

namespace falbrix::reports {

namespace {

// A radio button without a row here changes nothing when clicked.
constexpr std::pair<int, ChartChoice> kRadios[] = {
    {ChartDialog::kByPosition, ChartChoice::ByPosition},
    {ChartDialog::kByKind, ChartChoice::ByKind},
    {ChartDialog::kByCurrency, ChartChoice::ByCurrency},
    {ChartDialog::kGains, ChartChoice::Gains},
    {ChartDialog::kPriceRanges, ChartChoice::PriceRanges},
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
    // Qualified because Window::ChartOf, which returns a control's chart, would hide the free
    // function.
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
    SaveChartPicture(*this, ChartOf(kChart), "Grafik.png");
}

void ChartDialog::PrintChart() {
    // Without the qualifier the name would find this member instead of the free function.
    reports::PrintChart(*this, ChartOf(kChart), "Grafik.pdf");
}

}  // namespace falbrix::reports
