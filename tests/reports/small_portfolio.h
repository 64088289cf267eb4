// The small portfolio of the report tests, booked as the dialogs book it:
// bought in spring 1993, saved on 30.06.93 (which makes the references),
// loaded again, new prices, a partial sale of a foreign share and the
// complete sale of a bond in September.
#pragma once

#include <memory>

#include "arithmetic/bookings.h"
#include "arithmetic/save_load.h"
#include "arithmetic/test_positions.h"
#include "data/clock.h"
#include "data/portfolio_file.h"
#include "support/temp_dir.h"

namespace falbrix::testing {

// A purchase as the buy dialog books it.
inline void BuySmall(PortfolioFileContent& content, const CurrencyTable& currencies,
                     const Purchase& in, const char* title2, const char* securityNo,
                     double target) {
    Position r = Held(in);
    r.SetTitle2(title2);
    r.SetSecurityNo(securityNo);
    r.SetBank("Volksbank Süd");
    r.SetTargetPrice(target);
    BookPurchase(r, content.portfolio.header, currencies);
    Add(content.portfolio.positions, r);
}

// The record of the position with this title, the list's cursor on it.
inline Position CursorOn(PositionList& list, const std::string& title) {
    Position p;
    list.First(p);
    while (p.Title() != title && list.Next(p)) {
    }
    return p;
}

inline void SellSmall(PortfolioFileContent& content, const CurrencyTable& currencies,
                      const std::string& title, double nominal, double price, double rate,
                      double fees, const char* date) {
    Position p = CursorOn(content.portfolio.positions, title);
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

    const struct {
        Purchase in;
        const char* title2;
        const char* securityNo;
        double target;
    } purchases[] = {
        {{.title = "Coca-Cola",
          .nominal = 100,
          .price = 41.25,
          .rate = 1.6135,
          .fees = 38.40,
          .date = "12.01.93",
          .currency = 1},
         "Common Stock",
         "850663",
         48},
        {{.title = "Siemens Stammak", .nominal = 12.5, .price = 651.50, .fees = 9.75},
         "Stammaktien",
         "723610",
         600},
        {{.title = "6% Bund 91/01",
          .kind = kBond,
          .nominal = 10000,
          .price = 98.50,
          .fees = 52.00,
          .date = "02.04.93",
          .interestRate = 6.0,
          .interestDate = "15.03.91"},
         "Bundesanleihe",
         "113520",
         103},
        {{.title = "8% Bund 89/99",
          .kind = kBond,
          .nominal = 10000,
          .price = 99.80,
          .fees = 50.00,
          .date = "10.02.93",
          .interestRate = 8.0,
          .interestDate = "01.02.89"},
         "Bundesanleihe",
         "113470",
         105},
        {{.title = "Nullkupon 2005",
          .kind = kZeroCouponBond,
          .nominal = 20000,
          .price = 48.40,
          .fees = 41.20,
          .date = "01.03.93",
          .interestRate = 5.5,
          .interestDate = "01.07.90"},
         "Stripped Bund",
         "113730",
         60},
    };
    for (const auto& p : purchases)
        BuySmall(content, currencies, p.in, p.title2, p.securityNo, p.target);

    // A limit order's fee, as the income and expenses dialog books it.
    Position coke = CursorOn(content.portfolio.positions, "Coca-Cola");
    coke.SetLimitFees(5.0);
    content.portfolio.positions.Put(coke, true);

    // The save of 30.06.93 makes the references; the load reads them back.
    TempDir dir;
    clock->Set({30, 6, 1993});
    SavePortfolio(content, currencies, FileVersion{}, dir.File("depot.fbq"));
    OpenPortfolio(dir.File("depot.fbq"), {FileVersion{}.version, &currencies, nullptr}, content);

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
        Position p = CursorOn(content.portfolio.positions, np.title);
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
