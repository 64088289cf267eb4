// falbrix-sample FILE DMFILE: writes the sample portfolio that shows every
// view at once: shares in two currencies, a bond, a zero-coupon bond, a merged
// position and a partial sale, booked as the dialogs book them, on a fixed day
// so that the files are the same on every run. DMFILE is the portfolio as it
// was kept in Deutsche Mark, FILE the same changed to the Euro at the
// official rate, as the program's changeover does it.
//
// falbrix-sample --archive ARCHIVE: a price archive for the Euro sample, a
// price of each of its securities on every weekday from 02.01.25 to
// 14.12.26 and the US-Dollar's rates, from a fixed sequence: each price
// walks through its purchase price on its purchase day and ends at the
// price the sample holds, so that the history windows have a plausible
// past to show.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "arithmetic/bookings.h"
#include "arithmetic/euro.h"
#include "arithmetic/portfolio_history.h"
#include "arithmetic/totals.h"
#include "data/clock.h"
#include "data/dates.h"
#include "data/portfolio_file.h"
#include "data/price_archive.h"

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

struct Sample {
    PortfolioFileContent dm;
    PortfolioFileContent euro;
    CurrencyTable euroTable;
};

bool BuildSample(Sample& sample) {
    SetClock(std::make_shared<FixedClock>(CalendarDate{15, 12, 2026}));
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent& content = sample.dm;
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
    if (!Find(positions, "Coca-Cola", p)) return false;
    Position s = p;
    s.SetNominal(60);
    s.SetCurrentPrice(46.10);
    s.SetCurrentRate(1.6210);
    s.SetSaleFees(24.60);
    s.SetCurrentDate("20.11.26");
    s.SetAccruedInterest(0);
    if (!BookSale(s, p, content, currencies)) return false;
    BookRealisedGain(s, header);

    // The price updates keep their old prices as references, so the view
    // "Änderung" has something to show; the totals are those of the day.
    header.SetRefDateText("31.12.25");
    RecomputeTotals(content.portfolio, currencies);

    const double rate = *OfficialRate("DM");
    sample.euro = content;
    sample.euroTable = currencies;
    ConvertCurrencyTableToEuro(sample.euroTable, rate, "DM");
    ConvertToEuro(sample.euro, rate);
    RecomputeTotals(sample.euro.portfolio, sample.euroTable);
    return true;
}

int Run(const std::string& path, const std::string& dmPath) {
    Sample sample;
    if (!BuildSample(sample)) return 1;
    for (const auto& [file, content] : {std::pair{&dmPath, &sample.dm}, {&path, &sample.euro}}) {
        if (!WritePortfolioFile(*file, FileVersion{}, *content)) {
            std::cerr << "falbrix-sample: cannot write " << *file << "\n";
            return 1;
        }
    }
    return 0;
}

// A fixed sequence of steps about as wide as a normal one, the same on
// every run and every library.
class Steps {
  public:
    double Next() {
        double sum = -6;
        for (int i = 0; i < 12; ++i) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            sum += static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53);
        }
        return sum;
    }

  private:
    unsigned long long state_ = 19930305;
};

bool Weekday(int day) {
    return (day % 7 + 7 + 3) % 7 < 5;  // 01.01.1970 was a Thursday
}

// Values on `days` that pass through `start` on days[from] and end at `end`
// on days[to]: a random walk with `volatility` a day, bent onto the two
// values between them and running freely before and after.
std::vector<double> Walk(Steps& steps, std::size_t count, std::size_t from, std::size_t to,
                         double start, double end, double volatility) {
    std::vector<double> w(count, 0.0);
    for (std::size_t k = 1; k < count; ++k) w[k] = w[k - 1] + volatility * steps.Next();
    std::vector<double> values(count);
    const double a = std::log(start), b = std::log(end);
    for (std::size_t k = 0; k < count; ++k) {
        double log;
        if (k <= from) {
            log = a + w[k] - w[from];
        } else if (k <= to) {
            const double f = static_cast<double>(k - from) / static_cast<double>(to - from);
            log = a + f * (b - a) + (w[k] - w[from]) - f * (w[to] - w[from]);
        } else {
            log = b + w[k] - w[to];
        }
        values[k] = std::exp(log);
    }
    return values;
}

std::size_t IndexOn(const std::vector<int>& days, int day) {
    return static_cast<std::size_t>(std::lower_bound(days.begin(), days.end(), day) - days.begin());
}

int RunArchive(const std::string& path) {
    Sample sample;
    if (!BuildSample(sample)) return 1;
    std::error_code ec;
    // A fresh archive each time, but never in the place of a device or a folder.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        std::cerr << "falbrix-sample: cannot write " << path << ": not a file\n";
        return 1;
    }
    std::filesystem::remove(path, ec);
    std::string error;
    auto archive = PriceArchive::OpenOrCreate(path, error);
    if (!archive || !archive->Begin()) {
        std::cerr << "falbrix-sample: cannot write " << path << ": " << error << "\n";
        return 1;
    }
    std::vector<int> days;
    for (int day = DayNumber(2025, 1, 2); day <= DayNumber(2026, 12, 14); ++day)
        if (Weekday(day)) days.push_back(day);
    const std::size_t last = days.size() - 1;
    Steps steps;
    bool ok = true;
    const PortfolioHeader& header = sample.euro.portfolio.header;
    for (const Position& p : sample.euro.portfolio.positions.Items()) {
        const std::size_t bought = IndexOn(days, *DayOfDateText(p.PurchaseDateBytes()));
        const std::vector<double> prices = Walk(steps, days.size(), bought, last, p.PurchasePrice(),
                                                p.CurrentPrice(), p.IsBondKind() ? 0.002 : 0.015);
        const std::string currency = PriceCurrencyOf(p, sample.euroTable, header);
        for (std::size_t k = 0; k < days.size() && ok; ++k)
            ok = archive->PutPrice(p.SecurityNo(), days[k], std::round(prices[k] * 100) / 100,
                                   currency, PriceOrigin::kHistoryFile);
    }
    // US-Dollar per Euro, through the rate of the Coca-Cola purchase to the table's.
    Position cola;
    if (!Find(sample.euro.portfolio.positions, "Coca-Cola", cola)) return 1;
    const std::vector<double> rates =
        Walk(steps, days.size(), IndexOn(days, *DayOfDateText(cola.PurchaseDateBytes())), last,
             1 / cola.PurchaseRate(), 1 / sample.euroTable.Rate(cola.CurrencyIndex()), 0.004);
    for (std::size_t k = 0; k < days.size() && ok; ++k)
        ok = archive->PutRate("USD", days[k], std::round(rates[k] * 10000) / 10000);
    if (!ok || !archive->Commit()) {
        std::cerr << "falbrix-sample: cannot write " << path << ": " << archive->LastError()
                  << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace falbrix

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--archive") return falbrix::RunArchive(argv[2]);
    if (argc != 3) {
        std::cerr << "usage: falbrix-sample FILE DMFILE\n"
                     "       falbrix-sample --archive ARCHIVE\n";
        return 1;
    }
    return falbrix::Run(argv[1], argv[2]);
}
