/*
 * Runs one set of checks against whichever host driver the test binary supplies. Each test crosses
 * two sides: d() acts and looks as the user does, w() is the window as the program sees it, and a
 * change made on one side must appear on the other. The window records the commands and focus
 * changes it receives, so tests can also check what was reported and in which order. Messages
 * collect in the driver until TakeMessages empties it.
 */
#include "host_contract.h"

#include "contract_template.h"

namespace falbrix::testing {

using platform::Icon;
using platform::InputRule;
using platform::MessageSpec;
using platform::Window;

class ContractWindow : public Window {
  public:
    explicit ContractWindow(platform::Host& host) : Window(host, "CONTRACT") {}
    std::vector<int> commands;
    std::vector<int> focusGained;

  protected:
    // Runs when the driver shows the window, not at construction. The text of 400 and the check on
    // 200 differ from the template, so tests can tell that the set-up ran.
    void SetupWindow() override {
        SetRule(100, InputRule::FilterA());
        SetRule(101, InputRule::DatePicture());
        SetText(400, "Eingerichtet");
        SetChecked(200, true);
    }
    void Command(int id) override { commands.push_back(id); }
    void FocusGained(int id) override { focusGained.push_back(id); }
};

// Constructor and destructor are defined here because the header only forward-declares
// ContractWindow, and unique_ptr needs the complete type to delete it.
HostContract::HostContract() = default;
HostContract::~HostContract() = default;

// The order matters: the template must be registered before the window looks it up by name, and
// the window needs the host that the driver owns.
void HostContract::SetUp() {
    RegisterContractTemplate();
    driver_ = GetParam()();
    window_ = std::make_unique<ContractWindow>(driver_->host());
    driver_->Show(*window_);
}

namespace {

// Compared as a whole, so text, caption, icon and buttons must all match.
const MessageSpec kDateMessage{"Bitte geben Sie das Datum in der Form TT.MM.JJ ein.",
                               "Datum falsch eingegeben !", Icon::Exclamation,
                               platform::Buttons::Ok};

TEST_P(HostContract, TextsSetByTheProgramAreShown) {
    EXPECT_EQ(d().ShownCaption(), "Vertrag");
    EXPECT_EQ(d().ShownText(400), "Eingerichtet");  // written by the set-up
    EXPECT_EQ(d().ShownText(99), "Betrag:");
    w().SetText(102, "Münchener Rück");
    EXPECT_EQ(d().ShownText(102), "Münchener Rück");
    w().SetCaption("Anders");
    EXPECT_EQ(d().ShownCaption(), "Anders");
}

TEST_P(HostContract, TypedTextReachesTheModel) {
    d().Type(102, "Siemens AG");
    EXPECT_EQ(w().Text(102), "Siemens AG");
    EXPECT_EQ(d().ShownText(102), "Siemens AG");
    d().Type(104, "geheim");
    EXPECT_EQ(w().Text(104), "geheim");
}

TEST_P(HostContract, TypingObeysLimitsFiltersAndTheCodePage) {
    struct Case {
        int id;
        const char* typed;
        const char* kept;
    };
    // The order of rows matters, because typing into another field leaves the current one. The
    // last text for 101, "01.02.19", is a complete date, so the focus can move on to 102. In
    // "1.2.93" the first point is refused after a single digit, the 2 then completes "12", and the
    // rest fits, giving "12.93".
    const Case cases[] = {
        {100, "12a,5", "12,5"},     // filter A: digits, "," and "."
        {100, "1234567", "12345"},  // limit 5
        {100, "-3", "3"},           // no minus in filter A
        {101, "1.2.93", "12.93"},   // the date picture refuses what cannot continue it
        {101, "01.02.1993", "01.02.19"},
        {102, "Łódź", "ód"},  // no cp1252 form for Ł and ź
        {102, "Preis 5 €", "Preis 5 €"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d().Type(c.id, c.typed);
        EXPECT_EQ(w().Text(c.id), c.kept);
        EXPECT_EQ(d().ShownText(c.id), c.kept);
    }
    EXPECT_TRUE(d().TakeMessages().empty());
}

TEST_P(HostContract, ALeavingTestKeepsTheFocusUntilTheFieldIsRight) {
    d().Type(101, "12.93");
    d().Focus(102);
    // Taking the messages empties the record, so the check after Tab proves that a second box was
    // opened.
    EXPECT_EQ(d().TakeMessages(), std::vector<MessageSpec>{kDateMessage});
    EXPECT_EQ(d().ShownFocus(), 101);
    EXPECT_EQ(w().FocusId(), 101);
    d().Tab();  // Tab tests too
    EXPECT_EQ(d().TakeMessages(), std::vector<MessageSpec>{kDateMessage});
    EXPECT_EQ(d().ShownFocus(), 101);
    d().Type(101, "12.03.93");
    d().Focus(102);
    EXPECT_TRUE(d().TakeMessages().empty());
    EXPECT_EQ(d().ShownFocus(), 102);
}

TEST_P(HostContract, AnEmptyDateFieldPasses) {
    d().Focus(101);
    d().Focus(102);
    EXPECT_TRUE(d().TakeMessages().empty());
    EXPECT_EQ(d().ShownFocus(), 102);
}

TEST_P(HostContract, CancelLeavesAWrongFieldWithoutTest) {
    // A lone "1" would fail the leaving test, so an empty message list shows that Cancel skips it.
    d().Type(101, "1");
    d().Click(2);
    EXPECT_TRUE(d().TakeMessages().empty());
    EXPECT_TRUE(w().Ended());
    EXPECT_EQ(w().Result(), platform::kIdCancel);
}

TEST_P(HostContract, OkEndsWithItsIdEvenFromAWrongField) {
    d().Type(101, "1");
    d().Click(1);
    EXPECT_TRUE(d().TakeMessages().empty());
    EXPECT_EQ(w().Result(), platform::kIdOk);
}

TEST_P(HostContract, ChecksAndRadioGroups) {
    EXPECT_TRUE(d().ShownChecked(200));
    d().Click(201);
    EXPECT_FALSE(w().Checked(200));
    EXPECT_TRUE(w().Checked(201));
    EXPECT_FALSE(d().ShownChecked(200));
    EXPECT_TRUE(d().ShownChecked(201));
    // A check set by the program must clear the others in the group as a click does, but it is not
    // reported: 202 is absent from the commands below.
    w().SetChecked(202, true);
    EXPECT_TRUE(d().ShownChecked(202));
    EXPECT_FALSE(d().ShownChecked(201));
    d().Click(210);
    EXPECT_TRUE(w().Checked(210));
    d().Click(210);
    EXPECT_FALSE(d().ShownChecked(210));
    EXPECT_EQ(w().commands, (std::vector<int>{201, 210, 210}));
}

TEST_P(HostContract, VisibilityAndEnabling) {
    EXPECT_FALSE(d().ShownVisible(103));  // created hidden
    w().SetVisible(103, true);
    EXPECT_TRUE(d().ShownVisible(103));
    w().SetVisible(102, false);
    EXPECT_FALSE(d().ShownVisible(102));
    w().SetEnabled(500, false);
    EXPECT_FALSE(d().ShownEnabled(500));
    // The same click on an enabled 500 is recorded as a command in the last test.
    d().Click(500);
    EXPECT_TRUE(w().commands.empty());
}

TEST_P(HostContract, ListsAndSelection) {
    w().SetLines(300, {"eins", "zwei", "drei"});
    w().Select(300, 1);
    EXPECT_EQ(d().ShownLines(300), (std::vector<std::string>{"eins", "zwei", "drei"}));
    EXPECT_EQ(d().ShownSelection(300), 1);
    d().SelectLine(300, 2);
    EXPECT_EQ(w().Selection(300), 2);
    w().AddLine(300, "vier");
    EXPECT_EQ(d().ShownLines(300).size(), 4u);
    w().ClearLines(300);
    EXPECT_TRUE(d().ShownLines(300).empty());
    // Clearing the lines also drops the selection; -1 means none.
    EXPECT_EQ(d().ShownSelection(300), -1);
}

TEST_P(HostContract, ButtonsReachTheWindowAndFocusIsReported) {
    d().Click(500);
    EXPECT_EQ(w().commands, std::vector<int>{500});
    EXPECT_FALSE(w().Ended());
    d().Focus(102);
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    // Only the last entry is compared, so earlier focus reports do not matter.
    ASSERT_FALSE(w().focusGained.empty());
    EXPECT_EQ(w().focusGained.back(), 102);
}

}  // namespace
}  // namespace falbrix::testing
