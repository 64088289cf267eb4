// What the tests of the updates from the internet serve on 127.0.0.1: the
// price histories of one security (German and English headers), a list of
// many, the ECB's daily XML and history zip; the portfolio they price; and
// the archive settings that shorten the bounds. No request leaves the
// machine (loopback_only.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/portfolio.h"
#include "data/price_archive.h"
#include "support/loopback_only.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace falbrix::testing {

// BASF's history as a German portal writes it: the close of 15.12.2026 is
// 61,20.
inline constexpr const char* kBasfHistory =
    "Datum;Eröffnung;Hoch;Tief;Schluss;Volumen\r\n"
    "15.12.2026;60,10;61,50;59,90;61,20;120000\r\n"
    "14.12.2026;59,00;60,30;58,80;60,05;98000\r\n";

// Boeing's as an English quote service keyed by symbol writes it: 182.40
// on 2026-12-15.
inline constexpr const char* kBoeingHistory =
    "Date,Open,High,Low,Close,Volume\n"
    "2026-12-14,178.00,180.50,177.20,180.05,4100000\n"
    "2026-12-15,180.10,183.00,179.50,182.40,5300000\n";

// A list of many securities: Siemens at 701,50, one not held.
inline constexpr const char* kPriceList =
    "WKN;Kurs;Datum\r\n"
    "723610;701,50;15.12.2026\r\n"
    "999999;1,00;15.12.2026\r\n";

inline constexpr double kBasfClose = 61.20;
inline constexpr double kBoeingClose = 182.40;
inline constexpr double kSiemensListed = 701.50;

inline std::string EcbDailyXml(const std::string& date, double usd) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
           "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
           "<gesmes:subject>Reference rates</gesmes:subject>\n"
           "<Cube><Cube time='" +
           date + "'>\n<Cube currency='USD' rate='" + std::to_string(usd) +
           "'/><Cube currency='JPY' rate='161.54'/>\n"
           "<Cube currency='CHF' rate='0.9412'/></Cube></Cube></gesmes:Envelope>\n";
}

// Three days of rates, the newest 2026-12-15, zipped as the ECB does.
inline constexpr const char* kEcbHistoryCsv =
    "Date,USD,JPY,CHF,\n"
    "2026-12-15,1.0400,160.00,0.9400,\n"
    "2026-12-14,1.0390,159.80,0.9390,\n"
    "1999-01-04,1.1789,133.73,1.6168,\n";
inline constexpr std::size_t kEcbHistoryRates = 9;

inline std::string EcbHistoryZip() {
    TempDir dir;
    WriteZip(dir.File("eurofxref-hist.zip"), {{"eurofxref-hist.csv", kEcbHistoryCsv}});
    return Slurp(dir.File("eurofxref-hist.zip"));
}

// Settings and sources written into the archive at `path`, created when
// missing.
inline void PutSettings(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string error;
    auto archive = PriceArchive::OpenOrCreate(path, error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& [key, value] : settings) ASSERT_TRUE(archive->PutSetting(key, value));
}

inline void PutSources(const std::string& path, std::vector<PriceSourceEntry> sources) {
    std::string error;
    auto archive = PriceArchive::OpenOrCreate(path, error);
    ASSERT_NE(archive, nullptr) << error;
    for (PriceSourceEntry& source : sources) ASSERT_TRUE(archive->PutSource(source));
}

// Siemens and BASF in the portfolio's currency, Boeing in US$ (row 1).
inline PortfolioFileContent PricedPortfolio() {
    PortfolioFileContent c;
    const struct {
        const char* title;
        const char* wkn;
        std::int16_t currency;
        double price;
    } shares[] = {
        {"Siemens", "723610", 0, 650}, {"BASF", "515100", 0, 55}, {"Boeing", "850471", 1, 150}};
    for (const auto& s : shares) {
        Position p;
        p.SetTitle(s.title);
        p.SetKind(kShare);
        p.SetNominal(10);
        p.SetPurchasePrice(s.price);
        p.SetPurchaseRate(s.currency == 0 ? 1.0 : 1.5);
        p.SetPurchaseDate("05.03.93");
        p.SetInterestDate("00.00.00");
        p.SetMaturityDate("00.00.00");
        p.SetCurrencyIndex(s.currency);
        Position held = Position::FromPurchaseInput(p);
        held.SetSecurityNo(s.wkn);
        c.portfolio.positions.SetAddMode();
        c.portfolio.positions.Put(held, true);
    }
    return c;
}

inline double PriceOf(const PortfolioFileContent& c, const std::string& wkn) {
    for (const Position& p : c.portfolio.positions.Items())
        if (p.SecurityNo() == wkn) return p.CurrentPrice();
    ADD_FAILURE() << "no position " << wkn;
    return 0;
}

// Each position's WKN with its price, high and low as booked: what two ways
// of booking the same prices must leave alike.
inline std::vector<std::string> BookedPrices(const PortfolioFileContent& c) {
    std::vector<std::string> booked;
    for (const Position& p : c.portfolio.positions.Items())
        booked.push_back(p.SecurityNo() + " " + std::to_string(p.CurrentPrice()) + " high " +
                         std::to_string(p.HighPrice()) + " " + p.HighDate() + " low " +
                         std::to_string(p.LowPrice()) + " " + p.LowDate());
    return booked;
}

}  // namespace falbrix::testing
