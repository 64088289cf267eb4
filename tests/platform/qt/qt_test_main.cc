// Runs the Qt tests headless unless a display is chosen: discovery runs this
// binary too, outside the tests' environment. Qt's settings (the file
// dialog's last folders among them) go into a folder of the run's own, so
// that no earlier run and no user's settings steer a dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string settings = (std::filesystem::temp_directory_path() / "falbrix-qt-XXXXXX").string();
    const bool own = ::mkdtemp(settings.data()) != nullptr;
    if (own) qputenv("XDG_CONFIG_HOME", settings.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ec;
    if (own) std::filesystem::remove_all(settings, ec);
    return result;
}
