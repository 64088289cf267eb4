// The portfolio the command-line tests of the bookings and of the Euro run
// on, and how they run the tool.
#pragma once

#include <string>

#include "data/portfolio.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "test_positions.h"

namespace falbrix::testing {

inline ToolResult RunCli(const TempDir& dir, const std::string& args) {
    return RunTool(FALBRIX_CLI, dir, args);
}

// Siemens and a US share, liquidity 1000, capital 6000, totals of an earlier
// save, running sums, and one sale.
inline PortfolioFileContent CliSample() {
    PortfolioFileContent c;
    Add(c.portfolio.positions,
        Held({.title = "Siemens", .nominal = 100, .price = 650, .fees = 97.5, .date = "05.03.93"}));
    Add(c.portfolio.positions,
        Held({.title = "Boeing", .nominal = 10, .price = 40, .rate = 1.5, .currency = 1}));
    Add(c.portfolio.positions, Held({.title = "Bund",
                                     .kind = kBond,
                                     .nominal = 10000,
                                     .price = 100,
                                     .interestRate = 8,
                                     .interestDate = "15.03.91"}));
    PortfolioHeader& h = c.portfolio.header;
    h.SetLiquidity(1000);
    h.SetCapital(6000);
    h.SetMarketValue(80000);
    h.SetGain(75000);
    h.SetRefDateText("30.06.93");
    h.SetSumTaxCredit(1);
    h.SetSumWithholdingTax(2);
    h.SetSumFees(3.5);
    h.SetSumIncome(4);
    h.SetSumGainTaxable(-5);
    h.SetSumGainTaxFree(6);
    Position sold = Held({.title = "BASF", .nominal = 40, .price = 100, .fees = 10});
    sold.SetCurrentPrice(120);
    sold.SetSaleFees(10);
    sold.SetIncome(20);
    Add(c.transactions, sold);
    return c;
}

inline Position WithWkn(Position p, const std::string& wkn) {
    p.SetSecurityNo(wkn);
    return p;
}

// Siemens at 650 and a US share at 40 dollars, each known by its WKN: the
// portfolio of the price commands.
inline PortfolioFileContent WknSample() {
    PortfolioFileContent c;
    Add(c.portfolio.positions,
        WithWkn(Held({.title = "Siemens", .nominal = 100, .price = 650}), "723610"));
    Add(c.portfolio.positions,
        WithWkn(Held({.title = "Boeing", .nominal = 10, .price = 40, .rate = 1.5, .currency = 1}),
                "850471"));
    return c;
}

}  // namespace falbrix::testing
