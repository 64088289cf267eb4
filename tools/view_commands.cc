/*
 * Prints the transactions view or the analysis of one position from a portfolio file as plain
 * text. Both commands are captureless lambdas that enter RunView with a flag; it checks the
 * options, loads the file, then hands the content to Transactions or Analysis. Each of these
 * builds its whole text before writing to standard output, so a refused call prints no partial
 * report there.
 */
#include "tools/view_commands.h"

#include <charconv>
#include <iostream>
#include <optional>

#include "arithmetic/valuation.h"
#include "reports/position_analysis.h"
#include "reports/transaction_lines.h"
#include "tools/cli_options.h"

namespace falbrix {

namespace {

// A whole number from first to last, nothing else.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end check turns away "12x";
    // empty text and values beyond int set error. "-1" does parse, which leaves range checks to
    // the caller.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int Transactions(const PortfolioFileContent& content, int view) {
    std::string text(TransactionHeading(view));
    text += '\n';
    for (const Position& t : content.transactions.Items()) {
        AppendTransactionLine(text, t, view);
        text += '\n';
    }
    std::cout << text;
    return 0;
}

int Analysis(const PortfolioFileContent& content, const CurrencyTable& currencies, int line,
             int page) {
    const PositionList& positions = content.portfolio.positions;
    if (line >= positions.Count()) return CliFail("the list has no line " + std::to_string(line));
    const Valuation valuation(currencies, content.portfolio.header);
    const PositionAnalysis a = AnalysisOf(positions.At(line), valuation, page);
    std::string text;
    for (const std::string& l : a.lines) text += l + '\n';
    text += a.identity + '\n';
    std::cout << text;
    return 0;
}

int RunView(bool transactions, const CliOptions& options) {
    // An absent option and a malformed number both become nullopt, so they get the same usage
    // message below.
    const auto option = [&](const char* name) -> std::optional<int> {
        const std::optional<std::string> value = options.Own(name);
        if (!value) return std::nullopt;
        return WholeNumber(*value);
    };

    const std::optional<int> view = option("--view");
    const std::optional<int> line = option("--line");
    const std::optional<int> page = option("--page");
    // The null tests come first because the dereferences after them, here and in the final calls,
    // rely on a value being present.
    if (transactions && (!view || *view < 0 || *view >= kTransactionViewCount))
        return CliFail("transactions needs --view 0, 1 or 2");
    if (!transactions && (!line || *line < 0))
        return CliFail("analysis needs --line N, a line of the list from 0");
    if (!transactions &&
        (!page || (*page != kAnalysisPurchaseAndSale && *page != kAnalysisHighsAndLows)))
        return CliFail("analysis needs --page 1 or 2");

    CurrencyTable currencies;
    PortfolioFileContent content;
    if (const auto failure = LoadForCli(options, currencies, content)) return CliFail(*failure);
    if (transactions) return Transactions(content, *view);
    return Analysis(content, currencies, *line, *page);
}

}  // namespace

const CliCommand kTransactionsCommand{
    "transactions",
    "transactions FILE --view 0|1|2\n"
    "                                 the transactions view: heading, then one line per sale\n",
    {{"--view"}},
    [](const CliOptions& o) { return RunView(true, o); }};
const CliCommand kAnalysisCommand{
    "analysis",
    "analysis FILE --line N --page 1|2\n"
    "                                 the single-position analysis of line N (from 0): its\n"
    "                                 eleven lines, then the line naming the position\n",
    {{"--line", "--page"}},
    [](const CliOptions& o) { return RunView(false, o); }};

}  // namespace falbrix
