#include "tools/play_command.h"

#include <QGuiApplication>
#include <filesystem>
#include <iostream>
#include <optional>

#include "arithmetic/save_load.h"
#include "data/file_io.h"
#include "platform/play_host.h"
#include "platform/qt/qt_print_device.h"
#include "shell/main_window.h"
#include "tools/cli_options.h"
#include "tools/writer_lock.h"

namespace falbrix {

const char* const kPlayUsage =
    "       falbrix-cli play FILE SCRIPT [--today TT.MM.JJ] [--currencies FILE] [--save OUT]\n"
    "                                [--printer PDF]\n"
    "                                run a macro script on the program's windows; with\n"
    "                                --printer, what is printed goes into the PDF file\n";

namespace {

struct PlayOptions {
    std::string file, script;
    std::optional<std::string> today, currencies, save, printer;
};

std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    PlayOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* value = a == "--today"        ? &o.today
                                            : a == "--currencies" ? &o.currencies
                                            : a == "--save"       ? &o.save
                                            : a == "--printer"    ? &o.printer
                                                                  : nullptr;
        if (value) {
            if (i + 1 == args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            *value = args[++i];
        } else if (a.starts_with("--")) {
            error = "unexpected argument " + a;
            return std::nullopt;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        error = "play needs a portfolio file and a script";
        return std::nullopt;
    }
    o.file = files[0];
    o.script = files[1];
    return o;
}

}  // namespace

int RunPlayCommand(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<PlayOptions> o = ParsePlayOptions(args, error);
    if (!o) return CliFail(error);
    if (o->today && !SetToday(*o->today))
        return CliFail("--today takes a date TT.MM.JJ, not " + *o->today);

    FileBytes script;
    if (ReadWholeFile(o->script, 1 << 24, script) != FileReadError::kNone)
        return CliFail("cannot read " + o->script);
    platform::PlayHost host(std::cout, {shell::id::kList,
                                        {shell::id::kViewPurchase, shell::id::kViewPurchase + 1,
                                         shell::id::kViewPurchase + 2, shell::id::kViewChange}});
    if (!host.Load(std::string_view(reinterpret_cast<const char*>(script.data()), script.size()),
                   &error))
        return CliFail(o->script + ": " + error);

    // A file another Falbrix window holds is not written. The check comes
    // first, so that a refused run does nothing; the lock is let go while
    // the script runs, because the script's own window may load that file
    // and take the lock itself.
    FileLock saveLock;
    if (o->save) {
        if (const auto refusal = LockForWriting(*o->save, saveLock)) return CliFail(*refusal);
        saveLock.Release();
    }

    // The program's start: the configuration files of this directory, the
    // currency table of --currencies when it is given.
    shell::ProgramState state{StartupData(), 0};
    if (o->currencies) {
        state.data.config.currencyFile = std::filesystem::absolute(*o->currencies);
        if (!LoadCurrencyTable(*o->currencies, state.data.currencies).objectRead)
            return CliFail("cannot read the currency table " + *o->currencies);
    }
    // "Als PDF speichern" writes a real file, and so does the printer of
    // --printer (without it there is none). Their fonts need a GUI
    // application, made when the first is needed; nothing is shown.
    std::unique_ptr<QGuiApplication> gui;
    int guiArgc = 1;
    char guiName[] = "falbrix-cli";
    char* guiArgv[] = {guiName, nullptr};
    const auto pdf = [&](std::string_view path) -> std::unique_ptr<platform::PrintDevice> {
        if (!gui) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
        }
        return std::make_unique<platform::qt::QtPrintDevice>(
            QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    };
    host.SetPdfDevice(pdf);
    if (o->printer) {
        const std::string printed = std::filesystem::absolute(*o->printer).string();
        host.SetPrinterDevice([&pdf, printed](std::string_view) { return pdf(printed); });
    }
    shell::MainWindow main(host, state);
    main.SetStartFile(std::filesystem::absolute(o->file).string());
    if (const auto difference = host.Run([&] { host.RunMainWindow(main); })) {
        std::cout.flush();
        return CliFail(*difference);
    }
    if (o->save) {
        // The window holds the file it loaded; any other file is locked here.
        std::error_code ec;
        const bool windowsFile = std::filesystem::equivalent(*o->save, main.FileName(), ec);
        if (!windowsFile)
            if (const auto refusal = LockForWriting(*o->save, saveLock)) return CliFail(*refusal);
    }
    if (o->save &&
        !SavePortfolio(state.data.content, state.data.currencies, state.data.fileVersion, *o->save)
             .targetWritten)
        return CliFail("cannot write " + *o->save);
    return 0;
}

}  // namespace falbrix
