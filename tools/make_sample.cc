// falbrix-sample FILE DMFILE: writes the sample portfolio that shows every
// view at once: shares in two currencies, a bond, a zero-coupon bond, a merged
// position and a partial sale, booked as the dialogs book them, on a fixed day
// so that the files are the same on every run. DMFILE is the portfolio as it
// was kept in Deutsche Mark, FILE the same changed to the Euro at the
// official rate, as the program's changeover does it.
#include <iostream>
#include <memory>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "arithmetic/totals.h"
#include "data/clock.h"
#include "data/portfolio_file.h"

namespace falbrix {
namespace {

struct Purchase {
    const char* title;
    const char* title2;
    const char* securityNo;
    std::int16_t kind;
    std::int16_t currency;
    double nominal;
    double price;
    double rate;
    double fees;
    const char* date;
    double target;
    double interestRate = 0;
    const char* interestDate = "00.00.00";
    const char* maturityDate = "00.00.00";
};

void Buy(PortfolioFileContent& content, const CurrencyTable& currencies, const Purchase& in) {
    Position r;
    r.SetTitle(in.title);
    r.SetTitle2(in.title2);
    r.SetSecurityNo(in.securityNo);
    r.SetBank("Sparkasse Hamburg");
    r.SetKind(in.kind);
    r.SetCurrencyIndex(in.currency);
    r.SetNominal(in.nominal);
    r.SetPurchasePrice(in.price);
    r.SetPurchaseRate(in.rate);
    r.SetPurchaseFees(in.fees);
    r.SetPurchaseDate(in.date);
    r.SetTargetPrice(in.target);
    r.SetInterestRate(in.interestRate);
    r.SetInterestDate(in.interestDate);
    r.SetMaturityDate(in.maturityDate);
    BookPurchase(r, content.portfolio.header, currencies);
    content.portfolio.positions.SetAddMode();
    content.portfolio.positions.Put(r, false);
}

// The cursor to the first position with this title; its record into p.
bool Find(PositionList& list, const std::string& title, Position& p) {
    if (!list.First(p)) return false;
    do {
        if (p.Title() == title) return true;
    } while (list.Next(p));
    return false;
}

// A new price as the price dialog enters it: the old one becomes the
// reference, highs and lows follow.
void NewPrice(PositionList& list, const std::string& title, double price, const char* date) {
    Position p;
    if (!Find(list, title, p)) return;
    p.SetRefPrice(p.CurrentPrice());
    p.SetCurrentPrice(price);
    p.SetCurrentDate(date);
    if (price > p.HighPrice()) p.SetHighPrice(price), p.SetHighDate(date);
    if (price < p.LowPrice()) p.SetLowPrice(price), p.SetLowDate(date);
    list.Put(p, true);
}

int Run(const std::string& path, const std::string& dmPath) {
    SetClock(std::make_shared<FixedClock>(CalendarDate{15, 12, 2026}));
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content;
    PortfolioHeader& header = content.portfolio.header;
    header.SetCapital(90000);  // a deposit raises capital and liquidity alike
    header.SetLiquidity(90000);

    Buy(content, currencies,
        {"Siemens", "Stammaktien", "723610", kShare, 0, 40, 651.50, 1.0, 97.50, "05.03.26", 680});
    Buy(content, currencies,
        {"Coca-Cola", "Common Stock", "850663", kShare, 1, 120, 41.25, 1.6135, 38.40, "12.01.26",
         48});
    Buy(content, currencies,
        {"BASF", "Namensaktien", "515100", kShare, 0, 50, 262.00, 1.0, 32.75, "02.02.26", 300});
    Buy(content, currencies,
        {"BASF", "Namensaktien", "515100", kShare, 0, 30, 248.40, 1.0, 22.36, "14.07.26", 300});
    Buy(content, currencies,
        {"6% Bund 26/33", "Bundesanleihe", "113520", kBond, 0, 10000, 98.50, 1.0, 52.00, "02.04.26",
         103, 6.0, "15.03.26", "15.03.33"});
    Buy(content, currencies,
        {"Nullkupon 2030", "Stripped Bund", "113730", kZeroCouponBond, 0, 20000, 78.40, 1.0, 41.20,
         "01.09.26", 90, 4.5, "01.07.24", "01.07.30"});

    PositionList& positions = content.portfolio.positions;
    // The two BASF purchases merged into one position, as the merge dialog does.
    Position a, b;
    positions.First(a);  // BASF bought first sorts first
    positions.Next(b);
    MergePositions(a, b, currencies);
    positions.Put(b, true);
    positions.First(a);
    positions.Take(a);

    NewPrice(positions, "Siemens", 688.20, "14.12.26");  // above its target: "?"
    NewPrice(positions, "Coca-Cola", 44.80, "14.12.26");
    NewPrice(positions, "BASF", 215.00, "14.12.26");  // below its stop price: "!"
    NewPrice(positions, "6% Bund 26/33", 101.35, "14.12.26");
    NewPrice(positions, "Nullkupon 2030", 79.10, "14.12.26");

    // Half of the Coca-Cola position sold.
    Position p;
    if (!Find(positions, "Coca-Cola", p)) return 1;
    Position s = p;
    s.SetNominal(60);
    s.SetCurrentPrice(46.10);
    s.SetCurrentRate(1.6210);
    s.SetSaleFees(24.60);
    s.SetCurrentDate("20.11.26");
    s.SetAccruedInterest(0);
    if (!BookSale(s, p, content, currencies)) return 1;
    BookRealisedGain(s, header);

    // The price updates keep their old prices as references, so the view
    // "Änderung" has something to show; the totals are those of the day.
    header.SetRefDateText("31.12.25");
    RecomputeTotals(content.portfolio, currencies);
    if (!WritePortfolioFile(dmPath, FileVersion{}, content)) {
        std::cerr << "falbrix-sample: cannot write " << dmPath << "\n";
        return 1;
    }

    const double rate = *OfficialRate("DM");
    CurrencyTable euroTable = currencies;
    ConvertCurrencyTableToEuro(euroTable, rate, "DM");
    ConvertToEuro(content, rate);
    RecomputeTotals(content.portfolio, euroTable);
    if (!WritePortfolioFile(path, FileVersion{}, content)) {
        std::cerr << "falbrix-sample: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace falbrix

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: falbrix-sample FILE DMFILE\n";
        return 1;
    }
    return falbrix::Run(argv[1], argv[2]);
}
