// What long operations need of the Qt host: work queued with Post runs from
// whichever loop turns next (here a message box's), DispatchPending lets a
// click through in the middle of an operation, and a bar shows its share.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <cmath>

#include "contract_template.h"
#include "platform/qt/progress_bar.h"
#include "platform/qt/qt_host.h"
#include "qt_driver.h"
#include "qt_test_support.h"

namespace falbrix::testing {
namespace {

using platform::qt::QtHost;

class QtLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterContractTemplate(); }
    QtHost host_;
};

TEST_F(QtLoopTest, PostedWorkRunsInTheNextLoopNotInPost) {
    std::vector<std::string> seen;
    host_.Post([&] { seen.push_back("posted"); });
    seen.push_back("after post");
    ModalAnswerer answerer([&](QWidget* modal) {
        seen.push_back("box open");
        ClickBoxButton()(modal);
    });
    platform::Window owner(host_, "CONTRACT");
    host_.MessageBox(&owner, {"Text", "", platform::Icon::None, platform::Buttons::Ok});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "after post");
    // The box's loop ran it, before or as the box came up.
    EXPECT_EQ(seen[1], "posted");
}

TEST_F(QtLoopTest, AClickWaitingDuringALongOperationGetsThrough) {
    struct Operation : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        int stepsDone = 0;
        bool stopped = false;
        void Command(int id) override {
            RecordingWindow::Command(id);
            if (id != 500) return;
            for (int step = 0; step < 5 && !stopped; ++step) {
                host().DispatchPending(*this);
                ++stepsDone;
            }
        }
        void Cancel() override { stopped = true; }
    };
    Operation window(host_, "CONTRACT");
    host_.Open(window);
    QWidget* cancel = host_.ControlWidget(window, platform::kIdCancel);
    // The user's click on Cancel is waiting when the operation starts.
    window.onCommand = [&](int) { host_.Post([cancel] { user::Click(cancel); }); };
    window.UserClick(500);
    EXPECT_TRUE(window.stopped);
    EXPECT_EQ(window.stepsDone, 1);
    host_.Discard(window);
}

TEST_F(QtLoopTest, ABarFillsItsShareFromTheLeftInItsColour) {
    platform::Window window(host_, "COPYDLG");
    host_.Open(window);
    auto* bar = dynamic_cast<platform::qt::ProgressBar*>(host_.ControlWidget(window, 101));
    ASSERT_NE(bar, nullptr);
    struct Case {
        int value, maximum;
    };
    for (const Case c : {Case{0, 0}, Case{1, 3}, Case{2, 3}, Case{3, 3}}) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.maximum));
        window.SetProgress(101, c.value, c.maximum);
        const int expected =
            c.maximum ? static_cast<int>(std::lround(bar->width() * double(c.value) / c.maximum))
                      : 0;
        EXPECT_EQ(bar->FilledWidth(), expected);
        const QImage picture = bar->grab().toImage();
        const int middle = picture.height() / 2;
        EXPECT_EQ(picture.pixelColor(0, middle), QColor(Qt::black));  // the outline
        if (expected > 2) {
            EXPECT_EQ(picture.pixelColor(expected - 2, middle), QColor(255, 0, 0));
        }
        if (expected < bar->width() - 3) {
            EXPECT_NE(picture.pixelColor(expected + 2, middle), QColor(255, 0, 0));
        }
    }
    host_.Discard(window);
}

}  // namespace
}  // namespace falbrix::testing
