/*
 * Turns one position into an identity line and eleven text lines. AnalysisOf formats the nominal,
 * then hands the array of lines to one of two fillers, chosen by the page number. The purchase and
 * sale filler prints amounts that FiguresOf has worked out; the other prints prices and dates
 * straight from the record. Slots a filler does not set stay empty strings.
 */
#include "reports/position_analysis.h"

#include "arithmetic/position_figures.h"
#include "data/dates.h"
#include "data/numbers.h"
#include "reports/report_lines.h"

namespace falbrix {

namespace {

std::string F(double x, int width, int decimals) {
    return FixedText(x, width, decimals);
}

// "N * price * rate = value", a price in percent shown as a fraction.
std::string ValueLine(const std::string& nominal, double price, double rate, double value,
                      bool percent) {
    // A price in percent is divided by 100 and gets seven decimals, so 98.5 prints as 0.9850000
    // and the factors multiply as written. The value is passed in, not multiplied here, so it can
    // differ slightly from the product of the rounded factors.
    return nominal + " * " + (percent ? F(price / 100.0, 10, 7) : F(price, 10, 2)) + " * " +
           F(rate, 10, 7) + " = " + F(value, 10, 2);
}

// Fills all eleven slots: 0 to 2 lead to the purchase cost, 3 to 6 to the sale value today, 7 to
// 10 from the difference to the gross return.
void PurchaseAndSale(const Position& r, const Valuation& valuation, const std::string& nominal,
                     std::array<std::string, 11>& lines) {
    const bool percent = r.IsBondKind();
    const PositionFigures f = FiguresOf(r, valuation);
    const PositionFigures::Analysis& a = f.analysis;
    const std::string tc = " " + valuation.Header().TradeCurrency() + "     ";

    lines[0] = ValueLine(nominal, r.PurchasePrice(), r.PurchaseRate(), a.purchaseValue, percent) +
               tc + "Einkaufswert ";
    lines[1] = " + " + F(f.purchaseFees, 10, 2) + tc + "EK- und Limitspesen";
    lines[2] = " " + F(f.purchaseCost, 10, 2) + tc + "Einkaufswert";
    lines[3] = "Am " + TodayText();
    // Uses the valuation's rate, where slot 0 uses the rate stored at purchase.
    lines[4] =
        ValueLine(nominal, r.CurrentPrice(), f.rate, a.value, percent) + tc + "Aktueller Kurswert ";
    lines[5] = " - " + F(a.saleFees, 10, 2) + tc + "fikt. Verkaufsspesen";
    lines[6] = " " + F(a.saleValue, 10, 2) + tc + "Verkaufswert";
    lines[7] = "   " + F(a.difference, 10, 2) + tc + "EK/VK Differenz ";
    lines[8] = " + " + F(r.Income(), 10, 2) + tc + "Zins / Dividende";
    lines[9] = " + " + F(r.AccruedInterest(), 10, 2) + tc + "Stückzinsen";
    lines[10] = " " + F(a.gross, 10, 2) + tc + "Brutto Erlöse";
}

// Sets slots by fixed index; 3, 4, 8 and 10 are never set, which leaves gaps between the groups.
void HighsAndLows(const Position& r, const Valuation& valuation,
                  std::array<std::string, 11>& lines) {
    const int decimals = r.IsBondKind() ? 5 : 2;
    // Prices here carry the position's own currency, not the trade currency of the other page,
    // since no rate is applied.
    const std::string code = " " + valuation.Currencies().Code(r.CurrencyIndex());
    const auto price = [&](double x) { return F(x, 10, decimals) + code; };

    lines[0] =
        std::string(36, ' ') + "Akt. Kurs am " + TodayText() + "  = " + price(r.CurrentPrice());
    lines[1] = "  Höchstkurs am " + r.HighDate() + " = " + price(r.HighPrice());
    lines[2] = "Kursziel               = " + price(r.TargetPrice());
    lines[5] = "  Tiefstkurs am " + r.LowDate() + " = " + price(r.LowPrice());
    lines[6] = "Stopkurs               = " + price(r.StopPrice());
    // Depends on the numeric order of the kinds: only those above kOption get a maturity line.
    if (r.Kind() > kOption) lines[7] = "  Laufzeit bis " + r.MaturityDate();
    if (r.MergeMark() == 1.0) lines[9] = "  Dieser Posten ist ein Mischposten !";
}

}  // namespace

PositionAnalysis AnalysisOf(const Position& r, const Valuation& valuation, int page) {
    PositionAnalysis a;
    const std::string nominal = NominalText(r.Nominal(), r.IsBondKind());
    a.identity = nominal + " Stk " + r.Title() + " gekauft am " + r.PurchaseDate() +
                 " / Währung: " + valuation.Currencies().Name(r.CurrencyIndex());
    // Only the number of the highs and lows page is tested, so any other value ends in the
    // purchase and sale page.
    if (page == kAnalysisHighsAndLows)
        HighsAndLows(r, valuation, a.lines);
    else
        PurchaseAndSale(r, valuation, nominal, a.lines);
    return a;
}

}  // namespace falbrix
