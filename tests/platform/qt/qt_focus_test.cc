// Focus and the leaving tests on real widgets and real message boxes: a
// failed test shows one box, keeps the focus and swallows the click; OK,
// Cancel, Escape and the close button never test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "contract_template.h"
#include "platform/qt/qt_host.h"
#include "qt_driver.h"
#include "qt_test_support.h"

namespace falbrix::testing {
namespace {

using platform::InputRule;
using platform::kIdCancel;
using platform::kIdOk;

// The text of the box a failed date test must show, without its caption.
constexpr const char* kDateText = "Bitte geben Sie das Datum in der Form TT.MM.JJ ein.";

// Opens a fresh contract window for each test, with a filter rule on field 100, a date rule on
// field 101 and button 200 checked. A failed rule opens a real box that blocks its caller, so a
// test that expects one needs a ModalAnswerer in place beforehand.
class QtFocus : public ::testing::Test {
  public:  // the case tables act through these
    void SetUp() override {
        RegisterContractTemplate();
        window_ = std::make_unique<RecordingWindow>(host_, "CONTRACT", [](RecordingWindow& w) {
            w.SetRule(100, InputRule::FilterA());
            w.SetRule(101, InputRule::DatePicture());
            w.SetChecked(200, true);
        });
        // Qt reports a focus widget only for the active window, so the focus checks in these tests
        // rest on this.
        ASSERT_TRUE(user::Activate(host_.Open(*window_)));
    }
    // Tests also call this in the middle, and the framework calls it once more at the end, so
    // discarding the same window twice has to do no harm.
    void TearDown() override { host_.Discard(*window_); }

    QWidget* W(int id) { return host_.ControlWidget(*window_, id); }
    // Types into field 101 through the widgets; the focus comes from 100,
    // whose empty text passes.
    void TypeDate(const char* text) {
        user::Click(W(101));
        ASSERT_EQ(QApplication::focusWidget(), W(101));
        user::TypeKeys(text);
        // Checks that the window's own copy of the text has followed the keys. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(window_->Text(101), text);
    }

    platform::qt::QtHost host_;  // real message boxes: no handler
    std::unique_ptr<RecordingWindow> window_;
};

TEST_F(QtFocus, AFailedLeavingTestShowsOneBoxKeepsTheFocusAndDropsTheAct) {
    struct Case {
        const char* how;
        std::function<void(QtFocus&)> leave;
    };
    const Case cases[] = {
        {"click a button", [](QtFocus& t) { user::Click(t.W(500)); }},
        {"click a radio button", [](QtFocus& t) { user::Click(t.W(201)); }},
        {"click a check box", [](QtFocus& t) { user::Click(t.W(210)); }},
        {"click another field", [](QtFocus& t) { user::Click(t.W(102)); }},
        {"click a list", [](QtFocus& t) { user::Click(t.W(300)); }},
        {"double-click a button",
         [](QtFocus& t) {
             QTest::mouseDClick(t.W(500), Qt::LeftButton);
             // This act bypasses user::Click, so it has to process the pending events itself.
             QApplication::processEvents();
         }},
        {"Tab", [](QtFocus&) { user::Key(Qt::Key_Tab); }},
        {"Shift+Tab", [](QtFocus&) { user::Key(Qt::Key_Backtab, Qt::ShiftModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The framework has already opened a window, so it is discarded first and each case starts
        // from an untouched one.
        TearDown();
        SetUp();
        // Only two of the three parts of TT.MM.JJ, so the date rule on field 101 fails when the
        // field is left.
        TypeDate("12.93");
        ModalAnswerer answerer(ClickBoxButton());
        c.leave(*this);
        // An ASSERT, because the next line reads the first entry of Seen, which holds caption and
        // text joined by a colon and a blank.
        ASSERT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(answerer.Seen()[0], std::string("Datum falsch eingegeben !: ") + kDateText);
        EXPECT_EQ(QApplication::focusWidget(), W(101));
        // Qt's focus and the window's own record of it have to agree; either could be put back
        // without the other.
        EXPECT_EQ(window_->FocusId(), 101);
        // The act itself must be lost: no command arrives, 201 and 210 stay off, and 200 keeps its
        // check.
        EXPECT_TRUE(window_->commands.empty());
        EXPECT_FALSE(window_->Checked(201));
        EXPECT_FALSE(window_->Checked(210));
        EXPECT_TRUE(window_->Checked(200));
        EXPECT_FALSE(window_->Ended());
    }
}

TEST_F(QtFocus, ARightFieldLetsTheClickThrough) {
    TypeDate("12.03.93");
    // No box is expected, but an answerer is there so that a wrong one is counted instead of
    // blocking the test.
    ModalAnswerer answerer(ClickBoxButton());
    user::Click(W(500));
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_EQ(window_->commands, std::vector<int>{500});
    EXPECT_EQ(QApplication::focusWidget(), W(500));
    EXPECT_EQ(window_->focusGained.back(), 500);
}

TEST_F(QtFocus, OkCancelEscapeAndTheCloseButtonNeverTest) {
    struct Case {
        const char* how;
        std::function<void(QtFocus&)> end;
        int result;
    };
    const Case cases[] = {
        {"OK", [](QtFocus& t) { user::Click(t.W(kIdOk)); }, kIdOk},
        {"Cancel", [](QtFocus& t) { user::Click(t.W(kIdCancel)); }, kIdCancel},
        {"Enter presses the default button", [](QtFocus&) { user::Key(Qt::Key_Return); }, kIdOk},
        {"Escape", [](QtFocus&) { user::Key(Qt::Key_Escape); }, kIdCancel},
        {"close button", [](QtFocus& t) { t.host_.Frame(*t.window_)->close(); }, kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TearDown();
        SetUp();
        // A lone "1" is no date, so a test on leaving the field would open a box and show up in
        // Answered.
        TypeDate("1");
        ModalAnswerer answerer(ClickBoxButton());
        c.end(*this);
        EXPECT_EQ(answerer.Answered(), 0);
        EXPECT_TRUE(window_->Ended());
        EXPECT_EQ(window_->Result(), c.result);
        // An ended window keeps its frame, only hidden, until it is discarded, so Frame can still
        // be used here.
        EXPECT_FALSE(host_.Frame(*window_)->isVisible());
    }
}

TEST_F(QtFocus, AWindowThatRefusesCancelStaysOpen) {
    struct Stubborn : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        // Records the request and does not call the base, so nothing ends the window. The -1 is
        // just a mark for the list below.
        void Cancel() override { commands.push_back(-1); }
    };
    TearDown();  // this window alone
    Stubborn stubborn(host_, "CONTRACT");
    ASSERT_TRUE(user::Activate(host_.Open(stubborn)));
    user::Key(Qt::Key_Escape);
    host_.Frame(stubborn)->close();
    // One entry from Escape and one from the close button, so both go through Cancel.
    EXPECT_EQ(stubborn.commands, (std::vector<int>{-1, -1}));
    EXPECT_FALSE(stubborn.Ended());
    EXPECT_TRUE(host_.Frame(stubborn)->isVisible());
    // The window is a local one the fixture does not know, so it has to leave the host before it
    // goes out of scope.
    host_.Discard(stubborn);
}

TEST_F(QtFocus, FocusQtMovesByItselfIsAskedForLikeAClick) {
    TypeDate("12.93");
    {
        ModalAnswerer answerer(ClickBoxButton());
        // Here Qt has moved the focus before the host can ask, so after the failed test the host
        // has to bring it back to 101.
        W(102)->setFocus(Qt::TabFocusReason);  // as a mnemonic or an arrow key would
        QApplication::processEvents();
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(QApplication::focusWidget(), W(101));
        EXPECT_EQ(window_->FocusId(), 101);
    }
    // The block above has ended the first answerer, so the count for the passing date starts at
    // zero.
    TearDown();
    SetUp();
    TypeDate("12.03.93");
    ModalAnswerer answerer(ClickBoxButton());
    W(102)->setFocus(Qt::ShortcutFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_EQ(QApplication::focusWidget(), W(102));
    EXPECT_EQ(window_->FocusId(), 102);
    EXPECT_EQ(window_->focusGained.back(), 102);
}

TEST_F(QtFocus, TheWindowSystemRestoringTheFocusIsNoMoveOfTheUser) {
    ASSERT_EQ(window_->FocusId(), 100);
    // Qt gives this reason when a window becomes active again. The host puts the focus back where
    // its own record says, on 100, and reports no gain.
    W(102)->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), W(100));
    EXPECT_EQ(window_->FocusId(), 100);
    EXPECT_TRUE(window_->focusGained.empty());
}

TEST_F(QtFocus, TheProgramMovesTheFocusWithoutATest) {
    TypeDate("12.93");
    ModalAnswerer answerer(ClickBoxButton());
    window_->SetFocus(104);
    QApplication::processEvents();
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_EQ(QApplication::focusWidget(), W(104));
    // A move by the program is not reported as a gain. The list may hold entries from the click in
    // TypeDate, and back must not be called on an empty one.
    EXPECT_TRUE(window_->focusGained.empty() || window_->focusGained.back() != 104);
}

TEST_F(QtFocus, AFocusedFieldThatIsHiddenTakesTheFocusAlong) {
    user::Click(W(102));
    ASSERT_EQ(QApplication::focusWidget(), W(102));
    // A copy taken before the field is hidden, so that a gain added later shows as a difference.
    const auto gained = window_->focusGained;
    window_->SetVisible(102, false);
    QApplication::processEvents();
    // Qt would hand the focus to the next control; nothing must gain it.
    EXPECT_EQ(host_.ControlId(*window_, QApplication::focusWidget()), -1);
    EXPECT_EQ(window_->focusGained, gained);
}

TEST_F(QtFocus, TabFollowsTheTemplateOrderAndSkipsHiddenAndDisabledControls) {
    window_->SetEnabled(102, false);
    // Field 101 is left empty, which passes the date rule; otherwise Tab would open a box that
    // nobody answers.
    user::Click(W(101));
    user::Key(Qt::Key_Tab);  // 102 disabled, 103 hidden
    EXPECT_EQ(QApplication::focusWidget(), W(104));
    EXPECT_EQ(window_->FocusId(), 104);
    user::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), W(101));
    EXPECT_EQ(window_->FocusId(), 101);
}

TEST_F(QtFocus, EditFieldsKeepTheirLimitAndPasswordStyle) {
    const auto* password = qobject_cast<QLineEdit*>(W(104));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->maxLength(), 10);
    // A longer text from the program is shown whole.
    window_->SetText(100, "1234567890");
    // QLineEdit cuts even a text set by the program at its maxLength, so the host has to let the
    // limit give way.
    EXPECT_EQ(qobject_cast<QLineEdit*>(W(100))->text(), "1234567890");
}

}  // namespace
}  // namespace falbrix::testing
