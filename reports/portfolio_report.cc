/*
 * Builds the portfolio report as text lines, with titles and column headings in one sink and
 * positions and closing balance in the other. It also changes the portfolio: the market value is
 * summed into the header during the walk over the positions, and the gain is stored after it. The
 * closing block reads both back from the header, so it has to come last.
 */
#include "reports/portfolio_report.h"

#include "arithmetic/position_figures.h"
#include "arithmetic/totals.h"
#include "data/numbers.h"

namespace falbrix {

namespace {

// Writes one row of the three blocks that stand side by side: balance, change since the reference
// date, running sum. `firstWidth` makes up for the label's length: 35 characters and width 10, or
// 39 and width 6 for the percentage, both end at 45.
void AppendClosingLine(LineSink& body, const char* first, double firstValue, int firstWidth,
                       const char* second, double change, const char* third, double sum) {
    std::string line(first);
    AppendFixedText(line, firstValue, firstWidth, 2);
    line += second;
    AppendNum(line, change, 2);
    line += third;
    AppendNum(line, sum, 2);
    body.Append(line);
}

// Expects the market value and gain in the header to be up to date already; it calculates neither
// from the positions.
void AppendClosingBlock(const PortfolioHeader& h, LineSink& body) {
    for (int i = 0; i < 3; ++i) body.Append("");
    body.Append("               Depotbilanz:                           Änderung seit " +
                h.RefDateText() + "                 Bilanz der laufenden Summen:");
    body.Append("");

    const double capital = h.Capital();
    const double marketValue = h.MarketValue();
    const double liquidity = h.Liquidity();
    const double depotValue = DepotValueOf(h);
    const double gain = h.Gain();
    // Without paid-in capital there is no base for a percentage, so 0 is shown instead of dividing
    // by zero. Capital 100 and depot value 110 give 10.
    const double gainPercent = capital == 0.0 ? 0.0 : (depotValue - capital) / capital * 100.0;
    const double refCapital = h.RefCapital();
    // A difference in percentage points, not a relative change: gain 30 on capital 200 is 15,
    // reference gain 10 on 100 is 10, so 5 is shown. If either capital is zero, the result is 0.
    const double gainPercentChange =
        refCapital == 0.0 || capital == 0.0
            ? 0.0
            : gain / capital * 100.0 - h.RefGain() / refCapital * 100.0;

    AppendClosingLine(body, "           Eingezahltes Kapital:   ", capital, 10,
                      "      Eingezahltes Kapital:   ", capital - refCapital,
                      "      Gezahlte Spesen:         ", h.SumFees());
    AppendClosingLine(body, "           Kurswert + Stk-Zins:    ", marketValue, 10,
                      "      Kurswert + Stk-Zins:    ", marketValue - h.RefMarketValue(),
                      "      Erh. Divid. u. Zinsen:   ", h.SumIncome());
    AppendClosingLine(body, "           Liquidität:             ", liquidity, 10,
                      "      Liquidität:             ", liquidity - h.RefLiquidity(),
                      "      Körperschaftsteuer:      ", h.SumTaxCredit());
    // The change in depot value is put together from the changes in market value and liquidity,
    // the same two differences as in the rows above.
    AppendClosingLine(body, "           Depotwert:              ", depotValue, 10,
                      "      Depotwert               ",
                      marketValue - h.RefMarketValue() + liquidity - h.RefLiquidity(),
                      "      Zinsabschlagsteuer:      ", h.SumWithholdingTax());
    AppendClosingLine(body, "           Gewinn/Verlust:         ", gain, 10,
                      "      Gewinn/Verlust:         ", gain - h.RefGain(),
                      "      Steuerpfl. Kursgewinne:  ", h.SumGainTaxable());
    AppendClosingLine(body, "           Gewinn/Verlust in %:        ", gainPercent, 6,
                      "      Gewinn/Verlust in %:    ", gainPercentChange,
                      "      Steuerfreie Kursgewinne: ", h.SumGainTaxFree());
}

}  // namespace

// The portfolio is not const because the new market value and gain are stored in its header.
void PortfolioReport(Portfolio& portfolio, const CurrencyTable& currencies, LineSink& header,
                     LineSink& body) {
    PortfolioHeader& h = portfolio.header;
    AppendReportTitle(header, 62, kPortfolioReportHeading);
    AppendOwnerLines(header, h);
    header.Append("");
    header.Append("");
    header.Append(
        " Titel           WP-Kenn.           Zins %    W.Kaufk.   L-Geb.   Ak.WKurs  E-Kaufwert  "
        "Stk.Zins   Gewinn   Änderung  Zinsterm.  Stoploss ");
    header.Append(
        "                 Bank               Nominal   Kaufkurs   Spesen   Akt.Kurs   Kurswert   "
        "Zins/Div.     %          %    Kaufdatum  Kursziel ");
    header.Append("");
    header.Append("");

    PositionList& positions = portfolio.positions;
    // An empty portfolio gets the headings only. Returning here also leaves the stored market
    // value and gain as they were.
    if (positions.Empty()) return;

    // One buffer for every line: the sink copies what it keeps.
    std::string line;
    line.reserve(192);
    const Valuation valuation(currencies, h);
    // The loop adds to the stored value, so without this reset a second report would count every
    // position twice.
    h.SetMarketValue(0.0);
    for (const Position& p : positions.Items()) {
        const bool bond = p.IsBondKind();
        const PositionFigures f = FiguresOf(p, valuation);
        const PositionFigures::Report& r = f.report;
        // Part by part into the stored (rounded) sum, as the report always
        // added them; adding r.term.Sum() instead could move the last bit.
        h.SetMarketValue(h.MarketValue() + r.term.netValue + r.term.accruedInterest);

        line.clear();
        AppendFirstColumns(line, p);
        line += ' ';
        AppendRate(line, p.PurchaseRate(), 5);
        AppendNum(line, p.LimitFees(), 2);
        line += ' ';
        AppendRate(line, f.rate, 5);
        line += ' ';
        AppendNum(line, f.purchaseCost, 2);
        // For other kinds ten blanks take the place of the accrued interest, so that the columns
        // after it stay aligned.
        if (bond)
            AppendNum(line, p.AccruedInterest(), 2);
        else
            line.append(10, ' ');
        AppendNum(line, r.gain, 2);
        line += ' ';
        AppendNum(line, r.change, 2);
        line += "  ";
        // The interest date is for bonds only; other kinds get eight blanks, the width of a date.
        AppendPadded(line, bond ? p.InterestDateBytes() : "", 8);
        AppendNum(line, p.StopPrice(), 2);
        line += ' ';
        body.Append(line);

        line.clear();
        AppendSecondColumns(line, p);
        line += ' ';
        AppendNum(line, p.PurchasePrice(), 2);
        AppendNum(line, p.PurchaseFees(), 2);
        line += ' ';
        AppendNum(line, p.CurrentPrice(), 2);
        line += ' ';
        // This column leaves out accrued interest, while the total includes it: a net value of
        // 1000 with 20 interest prints 1000 and adds 1020.
        AppendNum(line, r.term.netValue, 2);
        AppendNum(line, p.Income(), 2);
        AppendNum(line, r.gainPercent, 2);
        line += ' ';
        AppendNum(line, r.changePercent, 2);
        line += "  ";
        AppendPadded(line, p.PurchaseDateBytes(), 8);
        AppendNum(line, p.TargetPrice(), 2);
        body.Append(line);

        body.Append("");
    }
    positions.FinishWalk();
    // Needs the finished market value, so it follows the loop, and must precede the closing block,
    // which prints the stored gain.
    h.SetGain(DepotValueOf(h) - h.Capital());
    AppendClosingBlock(h, body);
}

}  // namespace falbrix
