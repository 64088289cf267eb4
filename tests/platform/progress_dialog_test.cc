// The progress dialog on the scripted and the play host: its work runs
// once it is shown, reports let the user's input through, and "Abbrechen"
// stops the work at its next report.
#include "platform/progress_dialog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/play_host.h"
#include "platform/scripted_host.h"

namespace falbrix::testing {
namespace {

using namespace platform;

// Ten steps of work; how many ran, and what the dialog showed at the last.
// Each step may first wait a few times, as for an answer over the network.
struct TenSteps {
    int waitsPerStep = 0;
    int ran = 0;
    std::string lastCount, lastCurrent;
    ProgressDialog::Work Work() {
        return [this](ProgressDialog& dialog) {
            for (int i = 1; i <= 10; ++i) {
                for (int w = 0; w < waitsPerStep; ++w)
                    if (!dialog.Wait()) return;
                ++ran;
                lastCount = dialog.Text(ProgressDialog::kCount);
                if (!dialog.Report(i, 10, "Posten " + std::to_string(i))) return;
                lastCount = dialog.Text(ProgressDialog::kCount);
                lastCurrent = dialog.Text(ProgressDialog::kCurrent);
            }
        };
    }
};

TEST(ProgressDialog, RunsItsWorkAndStopsAtAbbrechen) {
    struct Case {
        const char* what;
        int idleTurns;  // -1: no input at all
        int waitsPerStep;
        int ran;
        int result;
    };
    // Waiting lets no script action through: the turns are the reports.
    const Case cases[] = {
        {"to its end", -1, 0, 10, kIdOk},
        {"Abbrechen at once", 0, 0, 1, kIdCancel},
        {"Abbrechen after three turns", 3, 0, 4, kIdCancel},
        {"Abbrechen after three turns that waited", 3, 5, 4, kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host([](const std::string& failure) { ADD_FAILURE() << failure; });
        DialogScript& script = host.ExpectDialog("FORTSCHR");
        if (c.idleTurns >= 0) {
            for (int i = 0; i < c.idleTurns; ++i) script.Idle();
            script.Press(ProgressDialog::kCancel);
        }
        TenSteps work;
        work.waitsPerStep = c.waitsPerStep;
        ProgressDialog dialog(host, nullptr, "Kurse importieren", "Zeilen", work.Work());
        EXPECT_EQ(host.RunModal(dialog), c.result);
        EXPECT_EQ(work.ran, c.ran);
        EXPECT_EQ(dialog.Cancelled(), c.result == kIdCancel);
        EXPECT_EQ(dialog.Caption(), "Kurse importieren");
        host.Verify();
    }
}

TEST(ProgressDialog, ShowsItsCountWithGroupedDigits) {
    EXPECT_EQ(ProgressDialog::CountText(0, 0, "Zeilen"), "0 von 0 Zeilen");
    EXPECT_EQ(ProgressDialog::CountText(1234, 1000000, "Zeilen"), "1.234 von 1.000.000 Zeilen");
    EXPECT_EQ(ProgressDialog::CountText(3, 200, "Wertpapiere"), "3 von 200 Wertpapiere");
    ScriptedHost host([](const std::string& failure) { ADD_FAILURE() << failure; });
    host.ExpectDialog("FORTSCHR");
    TenSteps work;
    ProgressDialog dialog(host, nullptr, "x", "Wertpapiere", work.Work());
    host.RunModal(dialog);
    EXPECT_EQ(work.lastCount, "10 von 10 Wertpapiere");
    EXPECT_EQ(work.lastCurrent, "Posten 10");
    EXPECT_EQ(dialog.Control(ProgressDialog::kBar).value, 1000);
}

// A play script lets a number of turns pass, then presses "Abbrechen".
TEST(ProgressDialog, APlayScriptWaitsAndCancels) {
    struct Case {
        const char* script;
        int waitsPerStep;
        int ran;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {R"([{"dialog": "FORTSCHR"}])", 0, 10, kIdOk, nullptr},
        {R"([{"dialog": "FORTSCHR", "do": [{"wait": 2}, {"press": 3403}]}])", 0, 3, kIdCancel,
         nullptr},
        {R"([{"dialog": "FORTSCHR", "do": [{"wait": 2}, {"press": 3403}]}])", 4, 3, kIdCancel,
         nullptr},
        {R"([{"dialog": "FORTSCHR", "do": [{"wait": 0}]}])", 0, 0, 0,
         "\"wait\" takes a number of turns from 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::ostringstream transcript;
        PlayHost host(transcript);
        std::string error;
        const bool loaded = host.Load(c.script, &error);
        if (c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(loaded) << error;
        TenSteps work;
        work.waitsPerStep = c.waitsPerStep;
        int result = -1;
        const auto difference = host.Run([&] {
            ProgressDialog dialog(host, nullptr, "Kurse", "Zeilen", work.Work());
            result = host.RunModal(dialog);
        });
        EXPECT_EQ(difference, std::nullopt) << *difference;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(work.ran, c.ran);
    }
}

}  // namespace
}  // namespace falbrix::testing
