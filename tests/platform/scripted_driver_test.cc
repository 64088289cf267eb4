// The host contract on the scripted host, and the scripted host's own rules.
#include <gtest/gtest.h>

#include "contract_template.h"
#include "host_contract.h"
#include "platform/scripted_host.h"

namespace falbrix::testing {
namespace {

using namespace platform;

// Runs the parameterised HostContract suite on a ScriptedHost, then tests how that host reports a
// deviation from its script. The driver forwards each step of the contract to the window last
// given to Show and reads the shown state back from it, so Show has to come before any step or
// reading that uses the window. The rule tests queue dialogs and messages first, let RunModal play
// them, and compare the texts that the failure handler gathered in the fixture.
class ScriptedDriver : public HostDriver {
  public:
    ScriptedDriver() : host_([](const std::string& failure) { ADD_FAILURE() << failure; }) {
        host_.SetAutoAnswer(true);
    }
    Host& host() override { return host_; }
    void Show(Window& window) override {
        window_ = &window;
        window.Setup();
    }
    // Hands out what came since the previous call: with three messages in the host and taken_ at
    // 2, the result is the third one and taken_ becomes 3. This relies on a list that only grows;
    // a shorter one would put the start behind the end.
    std::vector<MessageSpec> TakeMessages() override {
        std::vector<MessageSpec> out(host_.Messages().begin() + static_cast<std::ptrdiff_t>(taken_),
                                     host_.Messages().end());
        taken_ = host_.Messages().size();
        return out;
    }
    void Type(int id, const std::string& text) override { window_->UserType(id, text); }
    void Focus(int id) override { window_->UserFocus(id); }
    void Click(int id) override { window_->UserClick(id); }
    void Tab() override { window_->UserTab(); }
    void SelectLine(int id, int index) override { window_->UserSelect(id, index); }
    std::string ShownText(int id) override { return window_->Text(id); }
    bool ShownChecked(int id) override { return window_->Checked(id); }
    bool ShownVisible(int id) override { return window_->Visible(id); }
    bool ShownEnabled(int id) override { return window_->Enabled(id); }
    std::vector<std::string> ShownLines(int id) override { return window_->Lines(id); }
    int ShownSelection(int id) override { return window_->Selection(id); }
    int ShownFocus() override { return window_->FocusId(); }
    std::string ShownCaption() override { return window_->Caption(); }

  private:
    ScriptedHost host_;
    // Not owned and null until Show; the window has to outlive the steps that follow.
    Window* window_ = nullptr;
    std::size_t taken_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Scripted, HostContract, ::testing::Values(DriverFactory([] {
                             return std::make_unique<ScriptedDriver>();
                         })));

// The scripted host reports what a test did not expect.
class ScriptedHostRules : public ::testing::Test {
  protected:
    void SetUp() override { RegisterContractTemplate(); }
    std::vector<std::string> failures;
    // Gathers failures instead of failing the test, so that a test can assert on them. The handler
    // holds this, so a host using it must not outlive the fixture.
    ScriptedHost::FailureHandler Collect() {
        return [this](const std::string& f) { failures.push_back(f); };
    }
};

TEST_F(ScriptedHostRules, RunsTheScriptOfADialogAndAnswersItsMessages) {
    ScriptedHost host(Collect());
    // The "1" breaks the date rule of field 101 when the focus moves on: the message below appears
    // and the focus is back on 101, as the check sees. With a full date typed, button 1 closes the
    // dialog.
    host.ExpectDialog("CONTRACT")
        .Type(101, "1")
        .Focus(102)
        .Check([](Window& w) { EXPECT_EQ(w.FocusId(), 101); })
        .Type(101, "01.01.93")
        .Press(1);
    host.ExpectMessage({"Bitte geben Sie das Datum in der Form TT.MM.JJ ein.",
                        "Datum falsch eingegeben !", Icon::Exclamation, Buttons::Ok});
    Window w(host, "CONTRACT");
    w.SetRule(101, InputRule::DatePicture());
    EXPECT_EQ(host.RunModal(w), kIdOk);
    EXPECT_EQ(w.Text(101), "01.01.93");
    host.Verify();
    EXPECT_TRUE(failures.empty());
}

TEST_F(ScriptedHostRules, ReportsTheUnexpectedAndTheLeftOver) {
    {
        // The block ends the host before the asserts: its destruction is what reports the leftover
        // message, as Verify is not called here.
        ScriptedHost host(Collect());
        Window w(host, "CONTRACT");
        EXPECT_EQ(host.RunModal(w), kIdCancel);  // no dialog expected
        host.ExpectMessage({"a", "b", Icon::Stop, Buttons::Ok});
    }  // the expected message never came
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("unexpected dialog CONTRACT"), std::string::npos);
    EXPECT_NE(failures[1].find("never happened"), std::string::npos);
}

TEST_F(ScriptedHostRules, ReportsAWrongMessageAndADialogLeftOpen) {
    ScriptedHost host(Collect());
    // Button 500 does not close the dialog, so the script runs out with it open; the host reports
    // that and RunModal returns kIdCancel.
    host.ExpectDialog("CONTRACT").Press(500);
    host.ExpectMessage({"erwartet", "Titel", Icon::Stop, Buttons::Ok});
    Window w(host, "CONTRACT");
    EXPECT_EQ(host.RunModal(w), kIdCancel);
    EXPECT_EQ(w.Message("anders", "Titel", Icon::Stop), Answer::Ok);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("still open"), std::string::npos);
    EXPECT_NE(failures[1].find("instead of"), std::string::npos);
}

TEST_F(ScriptedHostRules, AStyledDialogMustOpenWithThatFrame) {
    ScriptedHost host(Collect());
    // Both windows have the template's frame, fixed with a title bar, which equals the empty
    // style. The second expectation asks for no title bar, so that one is reported.
    host.ExpectDialog("CONTRACT").Styled({}).Press(2);
    host.ExpectDialog("CONTRACT").Styled({.resizable = false, .titleBar = false}).Press(2);
    Window first(host, "CONTRACT");
    EXPECT_EQ(host.RunModal(first), kIdCancel);
    EXPECT_TRUE(failures.empty());
    Window second(host, "CONTRACT");
    EXPECT_EQ(host.RunModal(second), kIdCancel);  // the script still runs
    EXPECT_EQ(failures, std::vector<std::string>{"dialog CONTRACT has the frame \"fixed, title "
                                                 "bar\" instead of \"fixed, no title bar\""});
}

// A long operation that lets input through between its steps takes the
// script's next input (checks before it run too); queued work runs between
// steps and inside message boxes, never inside Post.
TEST_F(ScriptedHostRules, LongOperationsTakeTheNextInputAndQueuedWorkRunsInLoops) {
    ScriptedHost host(Collect());
    std::vector<std::string> seen;
    struct Stepper : Window {
        Stepper(Host& h, std::vector<std::string>& seen) : Window(h, "CONTRACT"), seen_(seen) {}
        void Command(int id) override {
            if (id == 500) {
                for (int step = 1; step <= 3; ++step) {
                    host().DispatchPending(*this);
                    seen_.push_back("step " + std::to_string(step));
                }
                // Only queued here: "posted" comes after "after post", once the message box runs
                // its loop. The lambda holds this, so the window must still live then.
                host().Post([this] { seen_.push_back("posted"); });
                seen_.push_back("after post");
                Message("box", "", Icon::None);
            }
        }
        // Records the Escape without closing, so the operation goes on and the dialog can still
        // end with kIdOk.
        void Cancel() override { seen_.push_back("cancel"); }
        std::vector<std::string>& seen_;
    };
    // Idle gives step 1 nothing to handle; the check and the Escape both fall into step 2, before
    // its entry is written.
    host.ExpectDialog("CONTRACT")
        .Press(500)
        .Idle()
        .Check([&](Window&) { seen.push_back("check"); })
        .Escape()
        .Press(1);
    host.ExpectMessage({"box", "", Icon::None, Buttons::Ok});
    Stepper w(host, seen);
    EXPECT_EQ(host.RunModal(w), kIdOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"step 1", "check", "cancel", "step 2", "step 3",
                                              "after post", "posted"}));
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace falbrix::testing
