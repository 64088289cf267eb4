/*
 * Checks the sorted position list and the byte-backed record it holds. Most tests build records
 * with Make, insert them through Add and read the resulting order with Titles, while the cursor
 * tests pass one buffer through First, Next, Prev, Take and Put. Put either inserts or replaces
 * the item at the cursor, depending on the add mode, which it also clears, so SetAddMode has to
 * come before an insertion into a list that has items. The last tests leave the list aside and
 * check how a record is built from purchase input and what its text and real fields keep.
 */
#include <gtest/gtest.h>

#include "data/portfolio.h"

namespace falbrix {
namespace {

// The nominal takes no part in the sort order, so tests can use it as a tag to tell apart records
// whose kind and title are equal.
Position Make(std::int16_t kind, const char* title, double nominal = 1) {
    Position p;
    p.SetKind(kind);
    p.SetTitle(title);
    p.SetNominal(nominal);
    return p;
}

// Joins both sort keys into one text, so {2, "Anleihe"} reads "Anleihe/2" and a failed comparison
// shows the whole order at once.
std::vector<std::string> Titles(const PositionList& list) {
    std::vector<std::string> out;
    for (const Position& p : list.Items())
        out.push_back(p.Title() + "/" + std::to_string(p.Kind()));
    return out;
}

// The mode has to be set for each insertion because Put clears it; without that the second Add
// would replace the first item. A failing ASSERT leaves only this helper, and the calling test
// runs on.
void Add(PositionList& list, const Position& p) {
    list.SetAddMode();
    ASSERT_TRUE(list.Put(p, true));
}

TEST(PositionList, SortOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int16_t, const char*>> inserted;
        std::vector<std::string> expected;
    };
    // The kind is compared first, as a signed number, then the title by byte value. That puts
    // "BASF" before "Bayer", since 'A' is 0x41 and 'a' is 0x61, and "Ökobank" after "zeta", since
    // Ö is above 'z'.
    const Case cases[] = {
        {"kind before title", {{2, "Anleihe"}, {0, "Zucker"}}, {"Zucker/0", "Anleihe/2"}},
        {"bond bought first still after share of same title",
         {{2, "BASF"}, {0, "BASF"}},
         {"BASF/0", "BASF/2"}},
        {"upper case before lower case", {{0, "Bayer"}, {0, "BASF"}}, {"BASF/0", "Bayer/0"}},
        {"shorter title first", {{0, "Bayer AG"}, {0, "Bayer"}}, {"Bayer/0", "Bayer AG/0"}},
        {"umlauts after z", {{0, "Ökobank"}, {0, "zeta"}}, {"zeta/0", "Ökobank/0"}},
        {"negative kind first", {{0, "A"}, {-1, "B"}}, {"B/-1", "A/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionList list;
        for (const auto& [kind, title] : c.inserted) Add(list, Make(kind, title));
        EXPECT_EQ(Titles(list), c.expected);
    }
}

TEST(PositionList, EqualKeysKeepTheirOrderOfInsertion) {
    PositionList list;
    // Equal keys go in behind those already there. Allianz then takes index 0 and pushes the three
    // Siemens records to 1, 2 and 3 with their order unchanged.
    for (double n : {1.0, 2.0, 3.0}) Add(list, Make(0, "Siemens", n));
    Add(list, Make(0, "Allianz"));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(1).Nominal(), 1.0);
    EXPECT_EQ(list.At(2).Nominal(), 2.0);
    EXPECT_EQ(list.At(3).Nominal(), 3.0);
}

TEST(PositionList, BytesBehindTheTerminatorTakePartInTheOrder) {
    Position a = Make(0, "X");
    Position b = Make(0, "X");
    // "X" fills the first title byte and the terminator the second, so byte 5 changes the sort key
    // but not the text Title returns. That is why the check below compares bytes and not titles.
    a.Bytes()[Position::kTitleOffset + 5] = 7;  // garbage behind the terminator
    PositionList list;
    Add(list, a);
    Add(list, b);  // b's zero bytes are smaller: it sorts first
    EXPECT_EQ(list.At(0).Bytes()[Position::kTitleOffset + 5], 0);
}

TEST(PositionList, CursorAtTheEnds) {
    PositionList list;
    Position buffer = Make(0, "Buffer");
    const Position untouched = buffer;
    EXPECT_FALSE(list.First(buffer));
    EXPECT_FALSE(list.Next(buffer));
    EXPECT_FALSE(list.Prev(buffer));
    EXPECT_FALSE(list.Take(buffer));
    EXPECT_EQ(buffer, untouched);
    // A new empty list has its cursor at 0, whereas taking the only item leaves it at -1. An empty
    // list therefore has to be recognised by its count, not by its cursor.
    EXPECT_EQ(list.Current(), 0);

    for (const char* t : {"A", "B", "C"}) Add(list, Make(0, t));
    ASSERT_TRUE(list.First(buffer));
    EXPECT_EQ(buffer.Title(), "A");
    EXPECT_FALSE(list.Prev(buffer));
    EXPECT_EQ(list.Current(), 0);
    EXPECT_TRUE(list.Next(buffer));
    EXPECT_TRUE(list.Next(buffer));
    EXPECT_EQ(buffer.Title(), "C");
    EXPECT_FALSE(list.Next(buffer));  // at the last item: nothing moves
    EXPECT_EQ(buffer.Title(), "C");
    EXPECT_EQ(list.Current(), 2);
    EXPECT_TRUE(list.Prev(buffer));
    EXPECT_EQ(buffer.Title(), "B");
}

TEST(PositionList, EveryOperationButSetAddModeClearsAddMode) {
    PositionList list;
    Add(list, Make(0, "A"));
    Position buffer;
    // The list holds one item, so Next and Prev are refused here and still have to clear the mode.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"First", [&] { list.First(buffer); }},
        {"Next", [&] { list.Next(buffer); }},
        {"Prev", [&] { list.Prev(buffer); }},
        {"Put", [&] { list.Put(buffer, true); }},
    };
    for (const auto& [name, operation] : operations) {
        list.SetAddMode();
        EXPECT_TRUE(list.AddMode());
        operation();
        EXPECT_FALSE(list.AddMode()) << name;
    }
}

TEST(PositionList, EditMovesItemButNotTheCursor) {
    PositionList list;
    for (const char* t : {"A", "B", "C"}) Add(list, Make(0, t));
    Position buffer;
    list.First(buffer);
    buffer.SetTitle("Z");
    // Without add mode Put removes the item at the cursor, A, and inserts Z at its sorted place.
    // The cursor stays an index, so another Put at this point would replace B.
    ASSERT_TRUE(list.Put(buffer, true));
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"B/0", "C/0", "Z/0"}));
    EXPECT_EQ(list.Current(), 0);  // now designates B, which moved up
    list.First(buffer);
    EXPECT_EQ(buffer.Title(), "B");
}

TEST(PositionList, TakeTheOnlyItemThenPutInserts) {
    PositionList list;
    Add(list, Make(0, "A"));
    Position buffer;
    list.First(buffer);
    ASSERT_TRUE(list.Take(buffer));
    EXPECT_EQ(buffer.Title(), "A");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Current(), -1);
    ASSERT_TRUE(list.Put(Make(0, "B"), true));  // AddMode false: nothing to remove
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"B/0"}));
}

TEST(PositionList, TakeTheLastItemMovesTheCursorBack) {
    PositionList list;
    for (const char* t : {"A", "B"}) Add(list, Make(0, t));
    Position buffer;
    list.First(buffer);
    list.Next(buffer);
    // The cursor stands at 1 on B. Once B is gone index 1 is past the end, so it falls back to 0,
    // while the buffer keeps the item taken.
    list.Take(buffer);
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(buffer.Title(), "B");
}

TEST(PositionList, LimitGrowsByDelta) {
    PositionList list;
    for (int i = 0; i < 100; ++i) Add(list, Make(0, "S"));
    EXPECT_EQ(list.Limit(), 100);
    Add(list, Make(0, "S"));
    EXPECT_EQ(list.Limit(), 110);
    EXPECT_EQ(list.Delta(), 10);
}

TEST(PositionList, RefusesToGrowPastTheFileBound) {
    PositionList list;
    PositionList::ItemVector items(kMaxListItems, Make(0, "S"));
    // Restore fills the list in one step, which spares inserting up to the bound one by one.
    list.Restore(items, kMaxListItems, 10, 0, false);
    list.SetAddMode();
    // The refused Put clears the add mode as well, which is why the next Put replaces an item and
    // succeeds.
    EXPECT_FALSE(list.Put(Make(0, "T"), true));
    EXPECT_EQ(list.Count(), kMaxListItems);
    EXPECT_TRUE(list.Put(Make(0, "T"), true));  // replacing still works
    EXPECT_EQ(list.Count(), kMaxListItems);
}

TEST(Position, ConstructionFromPurchaseInput) {
    Position input;
    input.SetTitle("Siemens");
    input.SetTitle2("Stamm");
    input.SetBank("Sparkasse");
    input.SetSecurityNo("723610");
    input.SetNominal(40);
    input.SetPurchaseDate("15.03.93");
    input.SetPurchasePrice(115);
    input.SetPurchaseRate(1.5);
    input.SetPurchaseFees(12.5);
    input.SetTargetPrice(150);
    input.SetStopPrice(102.35);
    input.SetInterestRate(0);
    input.SetAccruedInterest(3);
    input.SetCurrencyIndex(1);
    input.SetKind(0);
    input.SetInterestDate("00.00.00");
    input.SetMaturityDate("00.00.00");
    // Fields that are no input must not leak into the new position.
    input.SetIncome(99);
    input.SetSpare1(5);
    input.SetSpareDate("01.01.01");
    // "Siemens" ends at byte 7, so this byte lies behind the terminator and would show up if the
    // title field were copied raw.
    input.Bytes()[Position::kTitleOffset + 15] = 0x55;

    const Position p = Position::FromPurchaseInput(input);
    EXPECT_EQ(p.Title(), "Siemens");
    EXPECT_EQ(p.Bytes()[Position::kTitleOffset + 15], 0);  // built texts are zero-filled
    EXPECT_EQ(p.SecurityNo(), "723610");
    EXPECT_EQ(p.Nominal(), 40);
    EXPECT_EQ(p.PurchaseFees(), 12.5);
    // 102.35 has no exact 6-byte form, so it is compared with what the input stored; 40 and 12.5
    // are exact and can be compared with literals.
    EXPECT_EQ(p.StopPrice(), input.StopPrice());
    EXPECT_EQ(p.CurrencyIndex(), 1);
    for (double v : {p.HighPrice(), p.LowPrice(), p.RefPrice(), p.CurrentPrice()})
        EXPECT_EQ(v, 115);
    EXPECT_EQ(p.RefRate(), 1.5);
    EXPECT_EQ(p.CurrentRate(), 1.5);
    EXPECT_EQ(p.RefAccruedInterest(), 3);
    for (const std::string& d :
         {p.HighDate(), p.LowDate(), p.RefDate(), p.CurrentDate(), p.SpareDate()})
        EXPECT_EQ(d, "15.03.93");
    for (double v :
         {p.SaleFees(), p.Income(), p.RefIncome(), p.WithholdingTax(), p.TaxCredit(), p.Reserved1(),
          p.LimitFees(), p.MergeMark(), p.Spare1(), p.Spare2(), p.Spare3()})
        EXPECT_EQ(v, 0);

    PositionList list;
    list.SetAddMode();
    // With false as second argument Put builds the stored record as FromPurchaseInput does, rather
    // than keeping the input's other fields.
    list.Put(input, false);
    EXPECT_EQ(list.At(0), p);
}

TEST(Position, TextFieldsRefuseCharactersWithoutCp1252Form) {
    Position p;
    ASSERT_TRUE(p.SetTitle("Müller"));
    // Ł and ź have no CP1252 code. The whole text is refused and the old title stays, with nothing
    // written in part.
    EXPECT_FALSE(p.SetTitle("Łódź"));
    EXPECT_EQ(p.Title(), "Müller");
    EXPECT_EQ(p.Bytes()[Position::kTitleOffset + 1], 0xFC);
    ASSERT_TRUE(p.SetTitle("A very long title that does not fit"));
    EXPECT_EQ(p.Title(), "A very long titl");  // 16 characters and the terminator
}

TEST(Position, RealFieldsHoldWhatAFileWouldHold) {
    Position p;
    p.SetPurchasePrice(0.85);
    EXPECT_EQ(p.PurchasePrice(), RoundToReal48(0.85));
    EXPECT_NE(p.PurchasePrice(), 0.85);
}

}  // namespace
}  // namespace falbrix
