/*
 * Answers five portfolio commands through one shared routine, RunBook, which checks --view, loads
 * the file and hands the loaded content to the function for the command. Four of them turn that
 * content into text or JSON on standard output and save nothing. Year-end differs: it takes a
 * write lock before loading, loads the price history and the session key as well, changes the
 * portfolio in memory and writes it back to the same path. The command objects at the end tie a
 * name and a usage text to RunBook with a fixed Book value.
 */
#include "tools/book_commands.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "arithmetic/save_load.h"
#include "arithmetic/totals.h"
#include "arithmetic/year_end.h"
#include "shell/list_lines.h"
#include "tools/cli_archive.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

using Json = nlohmann::ordered_json;

// RunBook has already checked that view lies between 0 and kViewCount - 1. The text is collected
// in one string and written at the end; a portfolio without positions gives the header line alone.
int List(const PortfolioFileContent& content, const CurrencyTable& currencies, int view) {
    const Valuation valuation(currencies, content.portfolio.header);
    std::string text(ListHeader(view));
    text += '\n';
    for (const Position& p : content.portfolio.positions.Items()) {
        AppendLine(text, p, view, valuation);
        text += '\n';
    }
    std::cout << text;
    return 0;
}

// The load prepared the portfolio, its totals recomputed with today's table.
int Balance(const PortfolioHeader& header) {
    const BalanceFigures f = BalanceFiguresOf(header);
    // Json is the ordered variant of the library's type, so the keys come out in the order written
    // here, not sorted by name; moving a line changes the output.
    const Json j = {
        {"Capital", f.capital},
        {"MarketValue", f.marketValue},
        {"Liquidity", f.liquidity},
        {"DepotValue", f.depotValue},
        {"Gain", f.gain},
        {"GainPercent", f.gainPercent},
        {"RefDateText", f.refDateText},
        {"CapitalChange", f.capitalChange},
        {"MarketValueChange", f.marketValueChange},
        {"LiquidityChange", f.liquidityChange},
        {"DepotValueChange", f.depotValueChange},
        {"GainChange", f.gainChange},
        {"GainPercentChange", f.gainPercentChange},
    };
    std::cout << j.dump(2) << "\n";
    return 0;
}

int Sums(const PortfolioHeader& h) {
    const Json j = {
        {"SumTaxCredit", h.SumTaxCredit()},
        {"SumWithholdingTax", h.SumWithholdingTax()},
        {"SumFees", h.SumFees()},
        {"SumIncome", h.SumIncome()},
        {"SumGainTaxable", h.SumGainTaxable()},
        {"SumGainTaxFree", h.SumGainTaxFree()},
    };
    std::cout << j.dump(2) << "\n";
    return 0;
}

int TransactionsBalance(PortfolioFileContent& content) {
    const TransactionBalance b = TransactionBalanceOf(content.transactions);
    const Json j = {
        {"PurchaseCost", b.purchaseCost},
        {"SaleProceeds", b.saleProceeds},
        {"Income", b.income},
        {"Gain", b.gain},
        {"GainPercent", b.gainPercent},
    };
    std::cout << j.dump(2) << "\n";
    return 0;
}

// Needs the lock RunBook holds, and the content, key and history of one and the same load. The
// reset works on the copy in memory, so nothing reaches the file before SaveWithHistory.
int YearEnd(PortfolioFileContent& content, const CurrencyTable& currencies, const std::string& file,
            const SessionKey& key, PortfolioHistory& history) {
    // Tested before the reset, so a portfolio without positions is neither changed nor saved.
    if (content.portfolio.positions.Empty()) return CliFail(std::string(kYearEndNoPositions));
    YearEndReset(content.portfolio, currencies);
    // A sealed portfolio's own archive goes back into its file.
    if (!SaveWithHistory(history, content, currencies, file, &key))
        return CliFail("cannot write " + file);
    // Read after the reset, so the message carries the capital as the reset left it.
    std::cout << YearEndDoneMessage(content.portfolio.header.Capital()) << "\n";
    return 0;
}

// The checks and the load the five commands share; each takes --view, so
// that a --view given to any but list is named as misplaced.
enum class Book { kList, kBalance, kSums, kTransactionsBalance, kYearEnd };

int RunBook(Book command, const CliOptions& options) {
    const std::optional<std::string> view = options.Own("--view");
    if (command == Book::kList && !view) return CliFail("list needs --view 0|1|2|3");
    if (command != Book::kList && view) return CliFail("--view belongs to list");
    int viewMode = 0;
    if (command == Book::kList) {
        const std::string& v = *view;
        // The length is tested first, so an empty value and "12" are both refused by it. "2"
        // passes and becomes '2' - '0' = 2 below.
        if (v.size() != 1 || v[0] < '0' || v[0] >= '0' + kViewCount)
            return CliFail("--view takes 0, 1, 2 or 3");
        viewMode = v[0] - '0';
    }
    CurrencyTable currencies;
    // Held from before the read to after the save, so no window opens the
    // file in between.
    FileLock lock;
    if (command == Book::kYearEnd)
        if (const auto refusal = LockForWriting(options.file, lock)) return CliFail(*refusal);

    PortfolioFileContent content;
    SessionKey key;  // year-end saves: a protected portfolio is sealed with its key
    PortfolioHistory history;
    // The key and the history are requested for year-end alone, since it is the one command here
    // that saves; the others take the plain load.
    if (const auto failure = command == Book::kYearEnd
                                 ? LoadWithHistory(options, currencies, content, history, &key)
                                 : LoadForCli(options, currencies, content))
        return CliFail(*failure);

    // There is no default, so a compiler that warns about unhandled enumerators points here when
    // Book grows. Year-end leaves the switch and runs in the final return, which gives the
    // function a value on every path.
    switch (command) {
        case Book::kList:
            return List(content, currencies, viewMode);
        case Book::kBalance:
            return Balance(content.portfolio.header);
        case Book::kSums:
            return Sums(content.portfolio.header);
        case Book::kTransactionsBalance:
            return TransactionsBalance(content);
        case Book::kYearEnd:
            break;
    }
    return YearEnd(content, currencies, options.file, key, history);
}

// Must stay above the commands: their initialisers use it, and objects of one source file are
// initialised from top to bottom.
const CliArguments kBookArguments{{"--view"}};

}  // namespace

const CliCommand kListCommand{
    "list", "list FILE --view 0|1|2|3   the main list: header, then one line per position\n",
    kBookArguments, [](const CliOptions& o) { return RunBook(Book::kList, o); }};
const CliCommand kBalanceCommand{
    "balance", "balance FILE               the balance figures as JSON\n", kBookArguments,
    [](const CliOptions& o) { return RunBook(Book::kBalance, o); }};
const CliCommand kSumsCommand{"sums", "sums FILE                  the six running sums as JSON\n",
                              kBookArguments,
                              [](const CliOptions& o) { return RunBook(Book::kSums, o); }};
const CliCommand kTransactionsBalanceCommand{
    "transactions-balance", "transactions-balance FILE  the totals of all sales as JSON\n",
    kBookArguments, [](const CliOptions& o) { return RunBook(Book::kTransactionsBalance, o); }};
// The note on the options closes the family's block of the usage text.
const CliCommand kYearEndCommand{
    "year-end",
    "year-end FILE              reset the sums for a new year and save\n"
    "  each loads FILE as the program does; options: --today TT.MM.JJ fixes today's date,\n"
    "  --currencies FILE names the currency file (default Waehrung.W10 here)\n",
    kBookArguments, [](const CliOptions& o) { return RunBook(Book::kYearEnd, o); }};

}  // namespace falbrix
