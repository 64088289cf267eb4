// The change of a portfolio to the Euro: the radio button "EUR" of OPTIONEN
// (502) with its question or rate input, and the offer when a portfolio in an
// old currency is loaded beside a currency table already in Euro.
#include <optional>

#include "arithmetic/euro.h"
#include "arithmetic/totals.h"
#include "dialog_fixture.h"
#include "dialogs/options_dialog.h"
#include "platform/input_dialog.h"
#include "shell/list_lines.h"

namespace falbrix::testing {
namespace {

using namespace dialogs::options;
using platform::Answer;
using platform::DialogScript;
using platform::InputDialog;
using platform::Window;

// Old units per one Euro, so an amount is divided by the rate: 1000 DM become 1000 / 1.95583 =
// 511.29 EUR.
constexpr double kMarkRate = 1.95583;
constexpr double kSchillingRate = 13.7603;

// The rate text carries a decimal comma and the old currency's code, as in "1,95583 DM". The extra
// sentence belongs to the case where the folder's table is in Euro before the portfolio is.
platform::MessageSpec EuroQuestion(const std::string& rateText, bool tableConverted = false) {
    return Question(
        "Das Depot wird zum amtlichen Umrechnungskurs 1 EUR = " + rateText +
            " auf Euro umgestellt." +
            (tableConverted ? " Die Währungstabelle ist bereits auf Euro umgestellt." : "") +
            " Fortfahren?",
        "Euro-Umstellung");
}

// Liquidity and capital are set to amounts other than zero so that their conversion can be seen;
// this has to follow Holding, which sets the liquidity to 0. The Siemens shares are worth 100 x
// 650 = 65000, the amount the expected list values start from.
PortfolioFileContent SmallDepot(const char* tradeCurrency) {
    PortfolioFileContent c = Holding({Share("Siemens", 100, 650), Share("BASF", 50, 210.5)});
    c.portfolio.header.SetTradeCurrency(tradeCurrency);
    c.portfolio.header.SetLiquidity(1000);
    c.portfolio.header.SetCapital(60000);
    return c;
}

CurrencyTable TableFor(const char* tradeCurrency) {
    CurrencyTable t = CurrencyTable::Defaults();
    ArrangeForTradeCurrency(t, tradeCurrency);
    return t;
}

// Puts a chosen currency table beside the portfolio file and keeps a copy of both as the program
// loaded them. The copies are taken by a step of the main window's script, so loaded_ and
// tableLoaded_ hold nothing useful until RunIt has returned. Tests build their expected state from
// them afterwards.
class EuroTest : public DialogTest {
  protected:
    // The portfolio and the table the program starts on, kept before it
    // changes anything.
    DialogScript& StartIn(const PortfolioFileContent& content, const CurrencyTable& table) {
        // Written anew at each start: tests that loop over cases would otherwise begin on the
        // table the previous case converted.
        EXPECT_TRUE(SaveCurrencyTable(dir_.File("Waehrung.W10"), table));
        return StartWith(content).Check([this](Window&) {
            loaded_ = state().data.content;
            tableLoaded_ = state().data.currencies;
        });
    }
    CurrencyTable TableOnDisk() {
        CurrencyTable t;
        EXPECT_TRUE(LoadCurrencyTable(dir_.File("Waehrung.W10"), t).ok);
        return t;
    }
    // The list of `content` in view 0, valued against `table`.
    static std::vector<std::string> LinesOf(const PortfolioFileContent& content,
                                            const CurrencyTable& table) {
        // Comparing list lines covers the positions and their valuation together, in the rounding
        // the user sees.
        return ListLines(content.portfolio.positions, 0,
                         Valuation(table, content.portfolio.header));
    }

    PortfolioFileContent loaded_;
    CurrencyTable tableLoaded_;
};

// DM and ÖS have an official rate and need only a Ja; for SFR the user types the rate. After that
// the same checks hold for the three.
TEST_F(EuroTest, ChoosingEurConvertsPortfolioAndTable) {
    struct Case {
        const char* trade;
        std::function<void()> agree;  // the question or the typed rate
        double rate;
        const char* firstValue;  // 65000 old units in Euro, as the list shows it
    };
    const Case cases[] = {
        {"DM", [this] { host_.ExpectMessage(EuroQuestion("1,95583 DM"), Answer::Yes); }, kMarkRate,
         "33233.97"},
        {"ÖS", [this] { host_.ExpectMessage(EuroQuestion("13,7603 ÖS"), Answer::Yes); },
         kSchillingRate, "4723.73"},
        {"SFR",
         [this] {
             // The typed "1,6" is read as 1.6 SFR per Euro, which turns 65000 into 40625.00.
             host_.ExpectDialog("INPUTDIALOG")
                 .Check([](Window& w) {
                     EXPECT_EQ(w.Caption(), "Euro-Umstellung");
                     EXPECT_EQ(w.Text(InputDialog::kPrompt), "Wie viele SFR ergeben 1 EUR?");
                 })
                 .Type(InputDialog::kEdit, "1,6")
                 .Press(1);
         },
         1.6, "40625.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        // The command is given twice: the first dialog makes the change, the second only looks at
        // the radio buttons it left behind.
        StartIn(SmallDepot(c.trade), TableFor(c.trade)).Menu(502).Menu(502);
        host_.ExpectDialog("OPTIONEN").Press(kEuro).Type(kStopShares, "20").Press(1);
        // Queued between the two OPTIONEN dialogs because the question or rate input appears after
        // OK in the first; the order of these calls is the order in which the boxes are expected.
        c.agree();
        // Opened again: no way back.
        host_.ExpectDialog("OPTIONEN")
            .Check([](Window& w) {
                EXPECT_TRUE(w.Checked(kEuro));
                for (int id : {kMark, kSchilling, kFranc}) EXPECT_FALSE(w.Enabled(id)) << id;
            })
            .Press(2);
        RunIt();

        PortfolioFileContent expected = loaded_;
        // The expected state comes from the same conversion functions the program has at hand,
        // applied to the copies from the load. The fixed values further down, such as firstValue,
        // check the arithmetic independently of them.
        ConvertToEuro(expected, c.rate);
        CurrencyTable expectedTable = tableLoaded_;
        ASSERT_TRUE(ConvertCurrencyTableToEuro(expectedTable, c.rate, c.trade));
        EXPECT_EQ(state().data.currencies, expectedTable);
        EXPECT_EQ(TableOnDisk(), expectedTable);
        // Row 0 holds the currency the portfolio is kept in.
        EXPECT_EQ(state().data.currencies.Code(0), "EUR");

        EXPECT_EQ(header().TradeCurrency(), "EUR");
        // Two roundings in this order: first to the cent, then to the precision of the stored
        // number. For DM, 1000 / 1.95583 = 511.2919 becomes 511.29 before it is stored.
        EXPECT_EQ(header().Liquidity(), RoundToReal48(RoundToCent(1000 / c.rate)));
        EXPECT_EQ(header().Capital(), RoundToReal48(RoundToCent(60000 / c.rate)));
        // The rest of the dialog's fields were stored after the change.
        EXPECT_EQ(header().StopLossFactor(kShare), RoundToReal48(0.8));
        const std::vector<std::string>& shown = window().Lines(shell::id::kList);
        EXPECT_EQ(shown, LinesOf(expected, expectedTable));
        // Has to stop the case here, since the next check reads the second line. That line is the
        // Siemens position, although it was added first.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].find(c.firstValue), std::string::npos) << shown[1];
        EXPECT_TRUE(window().Modified());
    }
}

// Whichever way the change is refused, OPTIONEN stays open with the old currency's button chosen
// again, and portfolio, table and file are as they were loaded.
TEST_F(EuroTest, NoCancelOrABadRateChangeNothing) {
    struct Case {
        const char* name;
        const char* trade;
        int oldButton;
        std::function<void()> refuse;
    };
    const Case cases[] = {
        {"Nein", "DM", kMark,
         [this] { host_.ExpectMessage(EuroQuestion("1,95583 DM"), Answer::No); }},
        {"Cancel", "SFR", kFranc,
         [this] { host_.ExpectDialog("INPUTDIALOG").Type(InputDialog::kEdit, "1,6").Press(2); }},
        {"a rate of 0 is asked again, then Cancel", "SFR", kFranc,
         [this] {
             // Zero, a negative rate and a text that is no number get the general number error.
             // The input then opens again with the refused text still in it.
             host_.ExpectDialog("INPUTDIALOG").Type(InputDialog::kEdit, "0").Press(1);
             host_.ExpectMessage(kNumberError);
             host_.ExpectDialog("INPUTDIALOG")
                 .Check(Shows(InputDialog::kEdit, "0"))
                 .Type(InputDialog::kEdit, "-1,5")
                 .Press(1);
             host_.ExpectMessage(kNumberError);
             host_.ExpectDialog("INPUTDIALOG").Type(InputDialog::kEdit, "x").Press(1);
             host_.ExpectMessage(kNumberError);
             host_.ExpectDialog("INPUTDIALOG").Press(2);
         }},
        {"rates outside 0,1 to 10 are asked again, then Cancel", "SFR", kFranc,
         [this] {
             // These are proper positive numbers, so they get the message about the range instead.
             // 10,01 and 0,099 lie just beyond its two ends; the other two are extreme sizes.
             for (const char* typed : {"1e38", "1e-30", "10,01", "0,099"}) {
                 host_.ExpectDialog("INPUTDIALOG").Type(InputDialog::kEdit, typed).Press(1);
                 host_.ExpectMessage(
                     Stop("Der Kurs muss zwischen 0,1 und 10 SFR je EUR liegen. "
                          "Bitte Korrigieren Sie!",
                          "Eingabefehler"));
             }
             host_.ExpectDialog("INPUTDIALOG").Press(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartIn(SmallDepot(c.trade), TableFor(c.trade)).Menu(502);
        // A refused field comes first, and asks nothing.
        DialogScript& d = host_.ExpectDialog("OPTIONEN")
                              .Press(kEuro)
                              .Type(kFeeShares, "0,5")
                              .Press(1)
                              .Type(kFeeShares, "0.5")
                              .Press(1);
        // Belongs to the first OK, with "0,5" in the fee field: the fields are tested before the
        // Euro is asked about. Only the second OK, with "0.5", leads to the refusal queued next.
        host_.ExpectMessage(kNumberError);
        c.refuse();
        // Continues the script of the same OPTIONEN dialog, which is still open once the question
        // or rate input has been refused.
        d.Check([&](Window& w) {
             EXPECT_TRUE(w.Checked(c.oldButton));
             EXPECT_FALSE(w.Checked(kEuro));
             EXPECT_TRUE(w.Enabled(kMark));
         }).Press(2);
        RunIt();
        // Comparing the whole header also shows that the accepted fee of 0.5 was not stored,
        // because the dialog was left with button 2.
        EXPECT_EQ(state().data.content.portfolio.header, loaded_.portfolio.header);
        EXPECT_EQ(LinesOf(state().data.content, state().data.currencies),
                  LinesOf(loaded_, tableLoaded_));
        EXPECT_EQ(state().data.currencies, tableLoaded_);
        EXPECT_EQ(TableOnDisk(), tableLoaded_);
        EXPECT_FALSE(window().Modified());
    }
}

// Without positions and with a liquidity of 0 there is no amount to convert, but the question is
// still asked and the table still changes.
TEST_F(EuroTest, AnEmptyPortfolioStartsInEuro) {
    PortfolioFileContent empty = Holding({});
    StartIn(empty, TableFor("DM")).Menu(502);
    host_.ExpectDialog("OPTIONEN").Press(kEuro).Press(1);
    host_.ExpectMessage(EuroQuestion("1,95583 DM"), Answer::Yes);
    RunIt();
    EXPECT_TRUE(positions().Empty());
    EXPECT_EQ(header().TradeCurrency(), "EUR");
    EXPECT_EQ(header().Liquidity(), 0);
    const CurrencyTable& t = state().data.currencies;
    EXPECT_EQ(t.Name(0), "Euro");
    EXPECT_EQ(t.Rate(0), 1.0);
    EXPECT_EQ(t.Code(10), "ÖS");
    // Rates in the table are Euro per foreign unit, the reverse of the official figure: 1 /
    // 13.7603, about 0.0727 EUR for one schilling.
    EXPECT_EQ(t.Rate(10), RoundToReal48(1 / kSchillingRate));
    EXPECT_EQ(TableOnDisk(), t);
}

// The folder's table in Euro, as a first portfolio's change left it, with a
// rate the user changed since.
CurrencyTable EuroTable() {
    CurrencyTable t = TableFor("DM");
    ConvertCurrencyTableToEuro(t, kMarkRate, "DM");
    // A rate set by hand after the conversion shows up any later rewrite of the table, which would
    // not leave this 0.9 in place.
    t.SetRate(1, 0.9);
    return t;
}

// The answers at a load, for the portfolio's (or the table's) old currency.
struct LoadCase {
    const char* name;
    const char* code;
    Answer answer;
    const char* rateText;
    double rate;  // 0: nothing converted
};
// SFR is missing because no change is offered for a currency without an official rate.
const LoadCase kLoadCases[] = {
    {"DM, Ja", "DM", Answer::Yes, "1,95583 DM", kMarkRate},
    {"DM, Nein", "DM", Answer::No, "1,95583 DM", 0},
    {"ÖS, Ja", "ÖS", Answer::Yes, "13,7603 ÖS", kSchillingRate},
};

TEST_F(EuroTest, LoadingBesideATableInEuroOffersTheChange) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        const PortfolioFileContent inFile = SmallDepot(c.code);
        StartIn(inFile, EuroTable());
        host_.ExpectMessage(EuroQuestion(c.rateText, true), c.answer);
        RunIt();
        PortfolioFileContent expected;
        // Reads the file again instead of using the copy from the load. The program has not saved
        // the portfolio, so the old amounts are still there even after Ja, and the conversion can
        // be applied to them exactly once.
        ASSERT_TRUE(ReadPortfolioFile(path_, 1, expected).ok());
        if (c.rate != 0) ConvertToEuro(expected, c.rate);
        PrepareLoadedPortfolio(expected.portfolio, EuroTable());
        EXPECT_EQ(header(), expected.portfolio.header);
        // After Nein the portfolio simply stays in its old currency beside the Euro table.
        EXPECT_EQ(header().TradeCurrency(), c.rate != 0 ? "EUR" : c.code);
        EXPECT_EQ(window().Lines(shell::id::kList), LinesOf(expected, EuroTable()));
        EXPECT_EQ(state().data.currencies, EuroTable());  // the table is left alone
        EXPECT_EQ(TableOnDisk(), EuroTable());
        EXPECT_EQ(window().Modified(), c.rate != 0);  // the file still holds the old currency
    }
}

TEST_F(EuroTest, NoOfferForAPortfolioWithoutOfficialRateOrInEuro) {
    for (const char* trade : {"SFR", "EUR"}) {
        SCOPED_TRACE(trade);
        // SFR has no official rate to offer and EUR needs no change, so the program must start
        // without a box in both cases.
        StartIn(SmallDepot(trade), EuroTable());  // a question would fail the script
        RunIt();
        EXPECT_EQ(header().TradeCurrency(), trade);
        EXPECT_FALSE(window().Modified());
    }
}

// A portfolio in Euro where the folder's table is still in DM or ÖS (a fresh
// folder starts with the DM table): the table is offered the change, and
// after Ja the foreign positions are valued at rates in Euro.
TEST_F(EuroTest, APortfolioInEuroBesideAnOldTableOffersTheTablesChange) {
    // The same cases with the roles exchanged: the code now names the currency of the table, while
    // the portfolio is in Euro.
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        PortfolioFileContent depot = SmallDepot("EUR");
        depot.portfolio.positions.MutableAt(0).SetCurrencyIndex(1);  // a share in US-Dollar
        StartIn(depot, TableFor(c.code));
        host_.ExpectMessage(EuroTableOffer(c.rateText), c.answer);
        RunIt();
        CurrencyTable expected = TableFor(c.code);
        if (c.rate != 0) {
            EXPECT_TRUE(ConvertCurrencyTableToEuro(expected, c.rate, c.code));
        }
        EXPECT_EQ(state().data.currencies, expected);
        // After Ja the converted table is on disk as well, without a save by the user; after Nein
        // the old one still stands there.
        EXPECT_EQ(TableOnDisk(), expected);
        EXPECT_EQ(header().TradeCurrency(), "EUR");
        EXPECT_FALSE(window().Modified());  // the portfolio itself is as it was
    }
}

TEST_F(EuroTest, ASecondPortfolioLeavesTheConvertedTableAlone) {
    // Loaded unconverted first, then changed through OPTIONEN.
    StartIn(SmallDepot("DM"), EuroTable()).Menu(502);
    // Asked at the load, then again from OPTIONEN. Both questions carry the sentence about the
    // table, since it is in Euro from the start.
    host_.ExpectMessage(EuroQuestion("1,95583 DM", true), Answer::No);
    host_.ExpectDialog("OPTIONEN").Press(kEuro).Press(1);
    host_.ExpectMessage(EuroQuestion("1,95583 DM", true), Answer::Yes);
    RunIt();
    // The copy is still in DM, as the offer at the load was answered with Nein, so it is converted
    // here once.
    PortfolioFileContent expected = loaded_;
    ConvertToEuro(expected, kMarkRate);
    EXPECT_EQ(header().TradeCurrency(), "EUR");
    EXPECT_EQ(window().Lines(shell::id::kList), LinesOf(expected, EuroTable()));
    // A second conversion would divide rates that are already in Euro; the table must keep them,
    // including the 0.9 set by hand.
    EXPECT_EQ(state().data.currencies, EuroTable());
    EXPECT_EQ(TableOnDisk(), EuroTable());
    EXPECT_TRUE(window().Modified());
}

// "Neu" (104): the new portfolio is in the currency of the folder's table,
// and a table still in DM is offered the Euro first.
TEST_F(EuroTest, ANewPortfolioTakesTheCurrencyOfTheTable) {
    struct Case {
        const char* name;
        CurrencyTable table;
        std::optional<Answer> offer;  // the answer to the table's change; none: not asked
        const char* trade;
        bool tableConverted;
    };
    const Case cases[] = {
        {"Euro table", EuroTable(), std::nullopt, "EUR", false},
        {"DM table, Ja", TableFor("DM"), Answer::Yes, "EUR", true},
        {"DM table, Nein", TableFor("DM"), Answer::No, "DM", false},
        {"SFR table", TableFor("SFR"), std::nullopt, "SFR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's currency serves twice: for the portfolio the program starts on and, further
        // down, as the one expected of the new portfolio.
        StartIn(SmallDepot(c.trade), c.table).Menu(104);
        if (c.offer) host_.ExpectMessage(EuroTableOffer("1,95583 DM"), *c.offer);
        host_.ExpectMessage(
            Information("Es wurde soeben ein neues Depot angelegt.", "Depot neu anlegen"));
        RunIt();
        EXPECT_TRUE(positions().Empty());
        EXPECT_EQ(header().TradeCurrency(), c.trade);
        CurrencyTable expected = c.table;
        // Only the case answered with Ja expects a changed table; in the others the folder keeps
        // the one it started with.
        if (c.tableConverted) {
            ASSERT_TRUE(ConvertCurrencyTableToEuro(expected, kMarkRate, "DM"));
        }
        EXPECT_EQ(state().data.currencies, expected);
        EXPECT_EQ(TableOnDisk(), expected);
        // A new, empty portfolio does not count as changed, even where the table was converted on
        // the way.
        EXPECT_FALSE(window().Modified());
    }
}

}  // namespace
}  // namespace falbrix::testing
