#include "tools/book_commands.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "arithmetic/save_load.h"
#include "arithmetic/totals.h"
#include "arithmetic/year_end.h"
#include "data/clock.h"
#include "data/startup.h"
#include "shell/list_lines.h"
#include "tools/writer_lock.h"

namespace falbrix {

const char* const kBookCommandsUsage =
    "       falbrix-cli list FILE --view 0|1|2|3   the main list: header, then one line per "
    "position\n"
    "       falbrix-cli balance FILE               the balance figures as JSON\n"
    "       falbrix-cli sums FILE                  the six running sums as JSON\n"
    "       falbrix-cli transactions-balance FILE  the totals of all sales as JSON\n"
    "       falbrix-cli year-end FILE              reset the sums for a new year and save\n"
    "  each loads FILE as the program does; options: --today TT.MM.JJ fixes today's date,\n"
    "  --currencies FILE names the currency file (default Waehrung.W10 here)\n";

namespace {

using Json = nlohmann::ordered_json;

struct Options {
    std::string file;
    std::optional<int> view;
    std::optional<std::string> today;
    std::optional<std::string> currencies;
};

int Fail(const std::string& message) {
    std::cerr << "falbrix-cli: " << message << "\n";
    return 1;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--view" || a == "--today" || a == "--currencies";
        if (takesValue && i + 1 == args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        if (a == "--view") {
            const std::string& v = args[++i];
            if (v.size() != 1 || v[0] < '0' || v[0] >= '0' + kViewCount) {
                error = "--view takes 0, 1, 2 or 3";
                return std::nullopt;
            }
            o.view = v[0] - '0';
        } else if (a == "--today") {
            o.today = args[++i];
        } else if (a == "--currencies") {
            o.currencies = args[++i];
        } else if (a.starts_with("--") || !o.file.empty()) {
            error = "unexpected argument " + a;
            return std::nullopt;
        } else {
            o.file = a;
        }
    }
    if (o.file.empty()) {
        error = "no portfolio file given";
        return std::nullopt;
    }
    return o;
}

// Fixes the program clock to a date TT.MM.JJ.
bool SetToday(const std::string& text) {
    if (text.empty() || !IsDateShape(text)) return false;
    const DateParts d = ParseDateText(text);
    if (d.day < 1 || d.day > 31 || d.month < 1 || d.month > 12) return false;
    SetClock(std::make_shared<FixedClock>(CalendarDate{d.day, d.month, ExpandYear(d.year)}));
    return true;
}

// The named currency file must be readable; the default one is used when it
// is, as the program would, and the default table otherwise.
bool LoadCurrencies(const Options& o, CurrencyTable& table) {
    table = CurrencyTable::Defaults();
    if (o.currencies) return LoadCurrencyTable(*o.currencies, table).objectRead;
    CurrencyTable fromFile = CurrencyTable::Defaults();
    if (LoadCurrencyTable(kCurrencyFileName, fromFile).objectRead) table = fromFile;
    return true;
}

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

int Balance(PortfolioFileContent& content, const CurrencyTable& currencies) {
    RecomputeTotals(content.portfolio, currencies);
    const BalanceFigures f = BalanceFiguresOf(content.portfolio.header);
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

int YearEnd(PortfolioFileContent& content, const CurrencyTable& currencies,
            const std::string& file) {
    if (content.portfolio.positions.Empty()) return Fail(std::string(kYearEndNoPositions));
    YearEndReset(content.portfolio, currencies);
    if (!SavePortfolio(content, currencies, FileVersion{}, file).targetWritten)
        return Fail("cannot write " + file);
    std::cout << YearEndDoneMessage(content.portfolio.header.Capital()) << "\n";
    return 0;
}

}  // namespace

bool IsBookCommand(const std::string& command) {
    for (const char* known : {"list", "balance", "sums", "transactions-balance", "year-end"})
        if (command == known) return true;
    return false;
}

int RunBookCommand(const std::string& command, const std::vector<std::string>& args) {
    std::string error;
    const std::optional<Options> options = ParseOptions(args, error);
    if (!options) return Fail(error);
    if (command == "list" && !options->view) return Fail("list needs --view 0|1|2|3");
    if (command != "list" && options->view) return Fail("--view belongs to list");
    if (options->today && !SetToday(*options->today))
        return Fail("--today takes a date TT.MM.JJ, not " + *options->today);
    CurrencyTable currencies;
    if (!LoadCurrencies(*options, currencies))
        return Fail("cannot read the currency table " + *options->currencies);

    // Held from before the read to after the save, so no window opens the
    // file in between.
    FileLock lock;
    if (command == "year-end")
        if (const auto refusal = LockForWriting(options->file, lock)) return Fail(*refusal);

    PortfolioFileContent content;
    const ReadStatus status =
        LoadPortfolio(options->file, FileVersion{}.version, currencies, content);
    if (!status.ok()) return Fail(options->file + ": " + status.message);

    if (command == "list") return List(content, currencies, *options->view);
    if (command == "balance") return Balance(content, currencies);
    if (command == "sums") return Sums(content.portfolio.header);
    if (command == "transactions-balance") return TransactionsBalance(content);
    return YearEnd(content, currencies, options->file);
}

}  // namespace falbrix
