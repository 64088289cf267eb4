// The small portfolio of the report tests, booked as the dialogs book it:
// bought in spring 1993, saved on 30.06.93 (which makes the references),
// loaded again, new prices, a partial sale of a foreign share and the
// complete sale of a bond in September.
#pragma once

#include <memory>

#include "arithmetic/bookings.h"
#include "arithmetic/save_load.h"
#include "data/clock.h"
#include "data/portfolio_file.h"
#include "support/temp_dir.h"

namespace falbrix::testing {

struct SmallPurchase {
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
};

inline void BuySmall(PortfolioFileContent& content, const CurrencyTable& currencies,
                     const SmallPurchase& in) {
    Position r;
    r.SetTitle(in.title);
    r.SetTitle2(in.title2);
    r.SetSecurityNo(in.securityNo);
    r.SetBank("Volksbank Süd");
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
    r.SetMaturityDate("00.00.00");
    BookPurchase(r, content.portfolio.header, currencies);
    content.portfolio.positions.SetAddMode();
    content.portfolio.positions.Put(r, false);
}

// The cursor on the position with this title, its record in p.
inline bool FindSmall(PositionList& list, const std::string& title, Position& p) {
    if (!list.First(p)) return false;
    do {
        if (p.Title() == title) return true;
    } while (list.Next(p));
    return false;
}

inline void SellSmall(PortfolioFileContent& content, const CurrencyTable& currencies,
                      const std::string& title, double nominal, double price, double rate,
                      double fees, const char* date) {
    Position p;
    if (!FindSmall(content.portfolio.positions, title, p)) return;
    Position s = p;
    s.SetNominal(nominal);
    s.SetCurrentPrice(price);
    s.SetCurrentRate(rate);
    s.SetSaleFees(fees);
    s.SetCurrentDate(date);
    s.SetAccruedInterest(0);
    BookSale(s, p, content, currencies);
    BookRealisedGain(s, content.portfolio.header);
}

// The portfolio as the program holds it on 20.09.93 without a new load: the
// bonds' stored accrued interest is still that of the load on 30.06.93, so
// the report's interest of the day differs from it.
inline PortfolioFileContent SmallPortfolio(const CurrencyTable& currencies) {
    auto clock = std::make_shared<FixedClock>(CalendarDate{15, 4, 1993});
    ScopedClock scoped(clock);
    PortfolioFileContent content;
    PortfolioHeader& h = content.portfolio.header;
    h.SetFirstName("Erika");
    h.SetLastName("Mustermann");
    h.SetStreet("Große Straße 12");
    h.SetPostCode("80331");
    h.SetTown("München");
    h.SetPhonePrivate("089/1234567");
    h.SetPhoneBusiness("089/7654321");
    h.SetGiroAccount("4711");
    h.SetDepotNo("0815-42");
    h.SetCapital(60000);
    h.SetLiquidity(60000);

    BuySmall(content, currencies,
             {"Coca-Cola", "Common Stock", "850663", kShare, 1, 100, 41.25, 1.6135, 38.40,
              "12.01.93", 48});
    BuySmall(content, currencies,
             {"Siemens Stammak", "Stammaktien", "723610", kShare, 0, 12.5, 651.50, 1.0, 9.75,
              "05.03.93", 600});
    BuySmall(content, currencies,
             {"6% Bund 91/01", "Bundesanleihe", "113520", kBond, 0, 10000, 98.50, 1.0, 52.00,
              "02.04.93", 103, 6.0, "15.03.91"});
    BuySmall(content, currencies,
             {"8% Bund 89/99", "Bundesanleihe", "113470", kBond, 0, 10000, 99.80, 1.0, 50.00,
              "10.02.93", 105, 8.0, "01.02.89"});
    BuySmall(content, currencies,
             {"Nullkupon 2005", "Stripped Bund", "113730", kZeroCouponBond, 0, 20000, 48.40, 1.0,
              41.20, "01.03.93", 60, 5.5, "01.07.90"});

    // A limit order's fee, as the income and expenses dialog books it.
    Position coke;
    FindSmall(content.portfolio.positions, "Coca-Cola", coke);
    coke.SetLimitFees(5.0);
    content.portfolio.positions.Put(coke, true);

    // The save of 30.06.93 makes the references; the load reads them back.
    TempDir dir;
    clock->Set({30, 6, 1993});
    SavePortfolio(content, currencies, FileVersion{}, dir.File("depot.fbq"));
    LoadPortfolio(dir.File("depot.fbq"), FileVersion{}.version, currencies, content);

    clock->Set({20, 9, 1993});
    const struct {
        const char* title;
        double price;
    } prices[] = {{"Coca-Cola", 44.80},
                  {"Siemens Stammak", 688.20},
                  {"6% Bund 91/01", 101.35},
                  {"8% Bund 89/99", 101.50},
                  {"Nullkupon 2005", 52.10}};
    for (const auto& np : prices) {
        Position p;
        FindSmall(content.portfolio.positions, np.title, p);
        p.SetRefPrice(p.CurrentPrice());
        p.SetCurrentPrice(np.price);
        p.SetCurrentDate("20.09.93");
        content.portfolio.positions.Put(p, true);
    }
    SellSmall(content, currencies, "Coca-Cola", 40, 46.10, 1.6135, 24.60, "15.09.93");
    SellSmall(content, currencies, "8% Bund 89/99", 10000, 101.5, 1.0, 25.0, "16.09.93");
    return content;
}

}  // namespace falbrix::testing
