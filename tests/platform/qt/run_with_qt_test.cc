// The program's entry into Qt, in a process of its own: it creates the one
// QApplication itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <string>
#include <vector>

#include "platform/qt/qt_host.h"
#include "platform/qt/run_with_qt.h"

namespace falbrix::testing {
namespace {

TEST(QtRun, TheProgramRunsInAGermanFalbrixApplicationWithTheArgumentsQtLeaves) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char name[] = "falbrix", style[] = "-style", fusion[] = "fusion", file[] = "depot.fbq";
    char* argv[] = {name, style, fusion, file, nullptr};
    bool ran = false;
    std::vector<std::string> given;
    const int code = platform::RunWithQt(
        4, argv, [&](platform::Host& host, const std::vector<std::string>& args) {
            ran = true;
            given = args;
            EXPECT_NE(dynamic_cast<platform::qt::QtHost*>(&host), nullptr);
            EXPECT_EQ(QApplication::applicationName(), "Falbrix");
            EXPECT_FALSE(QApplication::windowIcon().isNull());
            EXPECT_EQ(QLocale().language(), QLocale::German);
            // Qt's own dialogs speak German.
            EXPECT_EQ(QApplication::translate("QFileDialog", "&Open"), "&Öffnen");
            return 42;
        });
    EXPECT_TRUE(ran);
    EXPECT_EQ(code, 42);
    // Qt took its own "-style fusion"; the program sees only its file.
    EXPECT_EQ(given, std::vector<std::string>{"depot.fbq"});
}

}  // namespace
}  // namespace falbrix::testing
