/*
 * Feeds arbitrary bytes to the readers of portfolio, sealed, configuration, rates and price files
 * and checks what they promise. A target returns an empty string when the input is refused in good
 * order or every check holds, and otherwise a sentence naming the broken promise, so wrong results
 * are found as well as crashes. The usual path is to decode, use the content as the program would,
 * write it back and compare. Targets whose results depend on the day fix the clock first, and
 * those that seal or open sealed files put a cheap key derivation in place before any key is made.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "arithmetic/access_code.h"
#include "arithmetic/price_import.h"
#include "arithmetic/rate_import.h"
#include "arithmetic/save_load.h"
#include "arithmetic/sealed_file.h"
#include "arithmetic/totals.h"
#include "data/clock.h"
#include "data/currency_table.h"
#include "data/portfolio_file.h"
#include "data/rates_file.h"
#include "reports/portfolio_report.h"
#include "reports/position_analysis.h"
#include "reports/transaction_lines.h"
#include "reports/transaction_report.h"
#include "shell/list_lines.h"

namespace falbrix::fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixed day, so that an input gives the same result on every run.
void FixToday() {
    // The initializer of a local static runs once, at the first call, so the clock is set before
    // any work of the first input and not replaced for later ones.
    static const bool fixed = [] {
        SetClock(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026}));
        return true;
    }();
    (void)fixed;
}

// Checks the byte pattern, not the value of the code point: a lead byte announces the length, and
// the bytes after it must be continuations. Empty text passes.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // For C3 A4, C3 >> 5 is 6, so two bytes are expected, and A4 >> 6 is 2, a continuation.
        // Bytes 80 to BF and F8 to FF match no case and give 0, as neither can begin a character.
        // A single-byte umlaut such as C4 before an ASCII letter fails at the letter.
        const std::size_t length = c < 0x80           ? 1
                                   : (c >> 5) == 0x6  ? 2
                                   : (c >> 4) == 0xE  ? 3
                                   : (c >> 3) == 0x1E ? 4
                                                      : 0;
        // The length is tested before the loop below, which would otherwise read past the end when
        // the text stops inside a character.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

// Works the size out from the counts, apart from the encoder, so that the two can be held against
// each other. Transactions are stored at the size of positions: one position and two transactions
// add three times kStoredPositionSize to the empty file.
std::size_t ExpectedFileSize(const PortfolioFileContent& c) {
    return kEmptyPortfolioFileSize +
           kStoredPositionSize *
               static_cast<std::size_t>(c.portfolio.positions.Count() + c.transactions.Count()) +
           kStoredSpareEntrySize * static_cast<std::size_t>(c.spare.Count());
}

// Encodes content and reads it back: the bytes have the size the format
// gives, decode, and give back content unchanged.
std::string CheckWrittenBytes(const PortfolioFileContent& content, const char* what) {
    // The size is checked before decoding, so a wrong length is reported as such and not as
    // whatever the reader makes of it. `what` opens each message and names the file being checked.
    const Bytes bytes = EncodePortfolioFile(FileVersion{}, content);
    if (bytes.size() != ExpectedFileSize(content))
        return std::string(what) + ": written size differs from the layout's";
    PortfolioFileContent back;
    const ReadStatus status = DecodePortfolioFile(bytes, 1, back);
    if (!status.ok()) return std::string(what) + " cannot be read back: " + status.message;
    if (!(back == content)) return std::string(what) + " reads back different";
    return {};
}

// Argon2id would take a second an input: a cheap mix of code and salt
// gives the key instead, so the fuzzer spends its time in the reader.
class CheapDerivation : public KeyDerivation {
  public:
    // The result depends on code, salt and both limits alone. The object has no state, so a key
    // made by one instance is made again by another, which reopening a sealed image relies on.
    bool Derive(std::span<unsigned char> out, std::string_view code,
                std::span<const unsigned char> salt, unsigned long long opsLimit,
                std::size_t memLimit) override {
        std::uint64_t h = 1469598103934665603ull ^ opsLimit ^ memLimit;
        const auto mix = [&h](unsigned char b) { h = (h ^ b) * 1099511628211ull; };
        for (char c : code) mix(static_cast<unsigned char>(c));
        for (unsigned char b : salt) mix(b);
        for (unsigned char& b : out) {
            // Moves the hash on before each byte is taken; without it h would stay as it is and
            // the whole key would repeat one byte.
            mix(0x5A);
            b = static_cast<unsigned char>(h >> 29);
        }
        return true;
    }
};

// Answers each request with the same code and never with nullopt, so opening a file under it does
// not run into a cancelled question.
class FixedCode : public CodeSource {
  public:
    explicit FixedCode(std::string code) : code_(std::move(code)) {}
    std::optional<std::string> Code() override { return code_; }

  private:
    std::string code_;
};

}  // namespace

// Gives back an empty vector when any step fails, which SealedFileTarget reports as a finding.
// Called from there, its derivation is set up inside the caller's; both compute the same keys.
std::vector<std::uint8_t> SealedForFuzzing(std::span<const std::uint8_t> plain, const char* code) {
    // Declared before `scoped` and so destroyed after it: the derivation outlives the scope that
    // uses it.
    CheapDerivation cheap;
    const ScopedKeyDerivation scoped(cheap);
    const auto parameters = FreshSealParameters();
    SealKey key;
    FileBytes sealed;
    // The order matters: the parameters are tested before they are dereferenced, and the key is
    // derived before it seals.
    if (!parameters || !DeriveSealKey(code, *parameters, key) ||
        !SealImage(plain, key, *parameters, sealed))
        return {};
    return {sealed.begin(), sealed.end()};
}

// Input that does not open under kSealedFuzzCode is an ordinary refusal and no finding. What opens
// must refuse another code if it was sealed, and must survive being sealed and opened once more.
std::string SealedFileTarget(std::span<const std::uint8_t> input) {
    CheapDerivation cheap;
    const ScopedKeyDerivation scoped(cheap);
    FixedCode code(kSealedFuzzCode);
    PortfolioFileContent content;
    if (!OpenPortfolioImage(input, {1, nullptr, &code}, content).ok()) return {};
    if (IsSealedImage(input)) {
        // Has to differ from kSealedFuzzCode, or a correct reader would open the file and be
        // reported here.
        FixedCode other("B\xC4r1");
        // A separate target for the refused attempt, as `content` is still needed for the second
        // sealing.
        PortfolioFileContent none;
        if (OpenPortfolioImage(input, {1, nullptr, &other}, none).outcome !=
            OpenOutcome::kWrongCode)
            return "a sealed file is not refused with another code";
    }
    const Bytes again = SealedForFuzzing(EncodePortfolioFile(FileVersion{}, content));
    if (again.empty()) return "an opened portfolio cannot be sealed again";
    PortfolioFileContent back;
    const OpenResult r = OpenPortfolioImage(again, {1, nullptr, &code}, back);
    if (!r.ok()) return "a portfolio sealed again does not open: " + r.status.message;
    // Contents are compared, not sealed bytes: each sealing asks for fresh parameters, so two
    // images of one portfolio need not be alike.
    if (!(back == content)) return "a portfolio sealed again opens different";
    return {};
}

// The input itself need not come back byte for byte. What has to be stable is the encoder's own
// output: decoded and encoded again, it must give the same bytes.
std::string PortfolioFileTarget(std::span<const std::uint8_t> input) {
    PortfolioFileContent content;
    if (!DecodePortfolioFile(input, 1, content).ok()) return {};
    const Bytes first = EncodePortfolioFile(FileVersion{}, content);
    PortfolioFileContent again;
    const ReadStatus status = DecodePortfolioFile(first, 1, again);
    if (!status.ok()) return "the encoded image does not decode: " + status.message;
    if (EncodePortfolioFile(FileVersion{}, again) != first)
        return "encoding the decoded image again gives other bytes";
    return {};
}

// Takes an opened portfolio through what the program does with it: balances, list views, analysis,
// reports and finally a save. Steps that change their argument work on copies, so each starts from
// the content as it was read.
std::string LoadPathTarget(std::span<const std::uint8_t> input) {
    FixToday();
    static const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content;
    if (!OpenPortfolioImage(input, {1, &currencies, nullptr}, content).ok()) return {};

    // The balance and the transaction balance, as their dialogs compute them.
    PortfolioFileContent shown = content;
    // The results from here to the end of the block are dropped; the calls are made so that the
    // arithmetic runs on whatever values the file held.
    RecomputeTotals(shown.portfolio, currencies);
    (void)BalanceFiguresOf(shown.portfolio.header);
    (void)TransactionBalanceOf(shown.transactions);

    const Valuation valuation(currencies, content.portfolio.header);
    for (int view = 0; view < kViewCount; ++view) {
        if (!IsUtf8(ListHeader(view))) return "a list header is not UTF-8";
        const std::vector<std::string> lines =
            ListLines(content.portfolio.positions, view, valuation);
        // The count is checked before the texts, so that a dropped or doubled line is reported
        // even when all lines are well formed.
        if (lines.size() != static_cast<std::size_t>(content.portfolio.positions.Count()))
            return "view " + std::to_string(view) + " has not one line per position";
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!IsUtf8(lines[i]))
                return "line " + std::to_string(i) + " of view " + std::to_string(view) +
                       " is not UTF-8";
    }

    // The transactions view, the single-position analysis and both printed
    // reports, on copies as their commands get them: text the user reads,
    // never a malformed character, whatever the file held.
    for (int view = 0; view < 3; ++view) {
        if (!IsUtf8(TransactionHeading(view))) return "a transactions heading is not UTF-8";
        const std::vector<std::string> lines = TransactionLines(content.transactions, view);
        if (lines.size() != static_cast<std::size_t>(content.transactions.Count()))
            return "transactions view " + std::to_string(view) + " has not one line per sale";
        for (const std::string& line : lines)
            if (!IsUtf8(line))
                return "a line of transactions view " + std::to_string(view) + " is not UTF-8";
    }
    // Each position is analysed on both pages, since a text from the file may reach the lines of
    // one page only.
    for (const Position& p : content.portfolio.positions.Items())
        for (int page : {kAnalysisPurchaseAndSale, kAnalysisHighsAndLows}) {
            const PositionAnalysis analysis = AnalysisOf(p, valuation, page);
            if (!IsUtf8(analysis.identity)) return "an analysis identity line is not UTF-8";
            for (const std::string& line : analysis.lines)
                if (!IsUtf8(line)) return "a line of the analysis is not UTF-8";
        }
    // Twelve header lines; three body lines an entry, and the portfolio
    // report's eleven closing lines when it has positions.
    const auto reportBroken = [](const ReportLines& header, const ReportLines& body, int bodyLines,
                                 const char* name) -> std::string {
        if (header.Count() != kReportHeaderLines)
            return std::string(name) + " has not twelve header lines";
        if (body.Count() != bodyLines)
            return std::string(name) + " has " + std::to_string(body.Count()) +
                   " body lines, not " + std::to_string(bodyLines);
        for (const ReportLines* lines : {&header, &body})
            for (const std::string& line : lines->Lines())
                if (!IsUtf8(line)) return std::string(name) + " has a line that is not UTF-8";
        return {};
    };
    {
        PortfolioFileContent printed = content;
        ReportLines header, body;
        PortfolioReport(printed.portfolio, currencies, header, body);
        const int positions = content.portfolio.positions.Count();
        // The expected count comes from `content`, not from the copy the report worked on. Two
        // positions make 3 * 2 + 11 = 17 body lines; an empty portfolio makes none, not eleven.
        if (std::string broken = reportBroken(header, body, positions ? 3 * positions + 11 : 0,
                                              "the portfolio report");
            !broken.empty())
            return broken;
        ReportLines saleHeader, saleBody;
        // Gets the header of the same copy, after the portfolio report has worked on it. There are
        // no closing lines here: four sales make twelve body lines, no sales make none.
        TransactionReport(printed.portfolio.header, printed.transactions, saleHeader, saleBody);
        if (std::string broken = reportBroken(
                saleHeader, saleBody, 3 * content.transactions.Count(), "the transaction report");
            !broken.empty())
            return broken;
    }

    // A save writes the unchanged portfolio to the scratch file and a copy
    // carrying today's references to the target.
    if (std::string broken = CheckWrittenBytes(content, "the scratch copy"); !broken.empty())
        return broken;
    PortfolioFileContent saved = content;
    PrepareSave(saved.portfolio, currencies);
    // Compared with the copy as PrepareSave left it, so what that step set must survive the file
    // too.
    return CheckWrittenBytes(saved, "the saved file");
}

std::string ConfigFilesTarget(std::span<const std::uint8_t> input) {
    // What a read keeps is the image's bytes where it had them and the
    // defaults after: the file written back is exactly that.
    const auto expected = [&input](const Bytes& defaults) {
        // With defaults of 8 bytes and an input of 5, the result is the 5 input bytes and the last
        // 3 defaults. Input beyond the defaults' length is left out.
        Bytes bytes = defaults;
        for (std::size_t i = 0; i < bytes.size() && i < input.size(); ++i) bytes[i] = input[i];
        return bytes;
    };

    CurrencyTable table = CurrencyTable::Defaults();
    // Marks the table as different from the defaults, so that a reader which resets it on a
    // refusal is caught. After a short read the mark must be gone as well, since the comparison
    // below is with the defaults.
    table.SetName(0, "vorher");
    const CurrencyTable before = table;
    const ConfigReadResult currency = DecodeCurrencyFile(input, table);
    if (!currency.objectRead && !(table == before))
        return "a refused currency file changed the table";
    if (currency.objectRead) {
        // `ok` stands for the full length, two bytes and then the table. A shorter image may still
        // set objectRead: its bytes count, and defaults fill the rest.
        if (currency.ok != (input.size() >= 2 + CurrencyTable::kSize))
            return "the currency reader's ok does not follow the length";
        if (EncodeCurrencyFile(table) != expected(EncodeCurrencyFile(CurrencyTable::Defaults())))
            return "the currency table read is not the file's bytes over the defaults";
        for (int row = 0; row < kCurrencyRows; ++row)
            if (!IsUtf8(table.Name(row)) || !IsUtf8(table.Code(row)))
                return "currency row " + std::to_string(row) + " is not UTF-8";
    }

    // The sevens play the part the changed name plays for the currency table: a refusal must leave
    // both in place.
    ProgramSettings settings{7, 7};
    const ConfigReadResult read = DecodeSettingsFile(input, settings);
    if (!read.objectRead && (settings.FontSize != 7 || settings.DataVersion != 7))
        return "a refused settings file changed the settings";
    if (read.objectRead) {
        if (read.ok != (input.size() >= 2 + kSettingsSize))
            return "the settings reader's ok does not follow the length";
        if (EncodeSettingsFile(settings) != expected(EncodeSettingsFile(ProgramSettings{})))
            return "the settings read are not the file's bytes over the defaults";
    }
    return {};
}

// Checks the parser's promises first, then applies the rates to a table for each of three home
// currencies.
std::string RatesFileTarget(std::span<const std::uint8_t> input) {
    const RatesReadResult read = ParseRatesImage(input);
    // No rates and no message is a finding too: a refusal has to say why.
    if (!read.rates) return read.error.empty() ? "a refused rates file gave no message" : "";
    if (!read.error.empty()) return "rates read came with an error";
    if (read.rates->date.size() != 10) return "the rates' date is not a date";
    if (read.rates->perEuro.empty()) return "rates read without a rate";
    // A code must be its own ISO form, so an alias left as a key is reported. Writing !(rate > 0)
    // instead of rate <= 0 also catches NaN, and isfinite catches infinity.
    for (const auto& [code, rate] : read.rates->perEuro)
        if (IsoCodeOf(code) != code || !(rate > 0) || !std::isfinite(rate))
            return "a rate read is not a positive rate under an ISO code";
    for (const char* home : {"DM", "EUR", "SFR"}) {
        CurrencyTable table = CurrencyTable::Defaults();
        ArrangeForTradeCurrency(table, home);
        // Taken after the table was arranged for the home currency, so those changes are not
        // mistaken for the import's.
        const CurrencyTable before = table;
        const RateImportResult applied = ApplyEuroRates(table, *read.rates, home);
        if (!applied.summary) {
            if (!(table == before)) return "a refused import changed the table";
            // A refusal that left the table alone is allowed; the next home currency begins with a
            // new table.
            continue;
        }
        for (int row : applied.summary->left)
            if (table.Rate(row) != before.Rate(row)) return "a row not in the file changed";
        if (FormatRateImportSummary(*applied.summary, table).empty()) return "an empty summary";
    }
    return "";
}

namespace {

// The promises of one read price file: rows after the header, in order,
// on lines the file has, each with an identifier, with UTF-8 texts.
std::string CheckPriceRows(const PriceFile& file, const std::vector<PriceRow>& rows, int lines) {
    // Done ahead of the error return, so the column names of a refused file are checked as well.
    for (const std::string& c : file.columnsFound)
        if (!IsUtf8(c)) return "a column name is no UTF-8";
    if (file.error != PriceFileError::kNone) return rows.empty() ? "" : "a refused file gave rows";
    if (file.headerLine < 1 || file.headerLine > lines) return "header line outside the file";
    // The count kept in `file` must agree with the rows PriceRows gives from it.
    if (rows.size() != file.rowCount) return "the first pass counted other rows";
    int previous = file.headerLine;
    for (const PriceRow& row : rows) {
        if (row.line <= previous || row.line > lines) return "row line out of order or range";
        previous = row.line;
        if (row.wkn.empty() && row.isin.empty()) return "a row without identifier";
        for (const std::string* text :
             {&row.wkn, &row.isin, &row.priceText, &row.date, &row.dateText, &row.currency})
            if (!IsUtf8(*text)) return "a row's text is no UTF-8";
        // A date already in its final form must come through PriceDateText unchanged. Rows with a
        // problem or without a date are exempt.
        if (row.problem == RowProblem::kNone && !row.date.empty() &&
            PriceDateText(row.date) != row.date)
            return "a used row's date is no TT.MM.JJ";
    }
    return "";
}

// Lists of different length are unequal. The price is compared by its bytes, so two reads must
// agree to the last bit, and a NaN, which == never finds equal, still matches itself.
bool SameRows(const std::vector<PriceRow>& a, const std::vector<PriceRow>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const PriceRow& x, const PriceRow& y) {
            return x.line == y.line && x.wkn == y.wkn && x.isin == y.isin &&
                   x.priceText == y.priceText && x.dateText == y.dateText && x.date == y.date &&
                   x.currency == y.currency && x.problem == y.problem &&
                   std::memcmp(&x.price, &y.price, sizeof x.price) == 0;
        });
}

}  // namespace

// Reads the file whole and again in small pieces, compares the two, and then books it on a
// portfolio of two positions.
std::string PriceFileTarget(std::span<const std::uint8_t> input) {
    FixToday();
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    // CR, LF and CR LF each end a line.
    int lines = 1;
    // The bound i + 1 is tested before the next byte is read. "a", CR, LF, "b" counts two lines,
    // as the CR before an LF is passed over; a line end at the very end of the file adds one more,
    // empty line.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    // A price history is read as the security the caller names.
    PriceReadOptions options;
    PriceFile file = ParsePriceFile(bytes, options);
    if (file.error == PriceFileError::kSecurityUnknown) {
        // The number is also that of the first position below, so the rows of a price history have
        // a position to meet. It stays in `options` for the read in pieces, which could not be
        // compared otherwise.
        options.security = "723610";
        file = ParsePriceFile(bytes, options);
    }
    const std::vector<PriceRow> rows = PriceRows(file);
    if (const std::string broken = CheckPriceRows(file, rows, lines); !broken.empty())
        return broken;
    // Read in pieces of a few bytes, the file gives the same rows.
    options.pieceBytes = 1 + input.size() % 7;
    // The piece length runs from 1 to 7 and is never 0: 14 bytes of input give 1, 20 give 7. Line
    // ends and characters of several bytes can so fall across two pieces.
    const PriceFile pieces = ParsePriceFile(bytes, options);
    if (pieces.error != file.error || pieces.headerLine != file.headerLine ||
        pieces.germanNumbers != file.germanNumbers || pieces.dayFirst != file.dayFirst ||
        pieces.headerCells != file.headerCells || !SameRows(PriceRows(pieces), rows))
        return "pieces read another file";
    // The import on a small portfolio books at most one price per good row.
    PortfolioFileContent content;
    for (const char* wkn : {"723610", "840400"}) {
        Position p;
        p.SetSecurityNo(wkn);
        p.SetNominal(10);
        p.SetCurrentPrice(100);
        content.portfolio.positions.SetAddMode();
        content.portfolio.positions.PutItem(p);
    }
    // Runs for a refused file too. That one has no rows by now, so the bound below demands that
    // nothing is booked; otherwise one row allows one price, and five rows allow two, one for each
    // position.
    const PriceImportSummary summary = ImportPrices(file, content, CurrencyTable::Defaults());
    // At most one price per position, and none without a row.
    if (summary.positionsPriced >
        std::min(static_cast<int>(rows.size()), content.portfolio.positions.Count()))
        return "more prices booked than rows or positions";
    for (const std::string& line : PriceImportText(summary))
        if (!IsUtf8(line)) return "a summary line is no UTF-8";
    return "";
}

}  // namespace falbrix::fuzz
