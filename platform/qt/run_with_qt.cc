/*
 * Sets up one Qt application for the program's whole run and passes the program's result back as
 * the exit code. The application object comes first because the later calls build on it. The
 * translator and the host are locals declared after it, so they are gone before the application
 * is.
 */
#include "platform/qt/run_with_qt.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <vector>

#include "platform/qt/picture_button.h"
#include "platform/qt/qt_host.h"

namespace falbrix::platform {

int RunWithQt(int argc, char** argv,
              const std::function<int(Host&, const std::vector<std::string>&)>& program,
              std::string_view applicationName, std::string_view icon) {
    // Qt takes its own options out of argc and argv; what remains is the program's.
    QApplication application(argc, argv);
    // A string_view need not end in a zero, so the length goes along.
    QApplication::setApplicationName(
        QString::fromUtf8(applicationName.data(), static_cast<qsizetype>(applicationName.size())));
    QApplication::setWindowIcon(QIcon(
        qt::PicturePath(QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size())))));
    // Qt's own dialogs (files, printer) speak the program's German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Qt keeps only a pointer to an installed translator, so it must live until the program
    // returns. When loading fails, the program runs on with Qt's untranslated texts.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::German), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    std::vector<std::string> arguments;
    const QStringList left = QCoreApplication::arguments();
    // Index 0 is the program's name and is skipped.
    for (qsizetype i = 1; i < left.size(); ++i) arguments.push_back(left[i].toStdString());
    qt::QtHost host;
    return program(host, arguments);
}

}  // namespace falbrix::platform
