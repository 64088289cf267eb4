// The program's entry into Qt, in a process of its own: it creates the one
// QApplication itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "platform/qt/qt_host.h"
#include "platform/qt/run_with_qt.h"

namespace falbrix::testing {
namespace {

TEST(QtRun, TheProgramRunsInAGermanFalbrixApplicationWithAQtHost) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char name[] = "falbrix", style[] = "-style", fusion[] = "fusion", file[] = "depot.fbq";
    char* argv[] = {name, style, fusion, file, nullptr};
    bool ran = false;
    const int code = platform::RunWithQt(4, argv, [&](platform::Host& host) {
        ran = true;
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
    // Qt took "-style fusion" from its own copy; the caller still has all.
    EXPECT_STREQ(argv[1], "-style");
    EXPECT_STREQ(argv[3], "depot.fbq");
}

}  // namespace
}  // namespace falbrix::testing
