#include "tools/play_command.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "arithmetic/save_load.h"
#include "data/file_io.h"
#include "platform/play_host.h"
#include "shell/main_window.h"
#include "tools/cli_options.h"
#include "tools/pdf_files.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

int RunPlay(const CliOptions& o) {
    if (const auto failure = ApplyToday(o)) return CliFail(*failure);
    std::string error;
    const std::string& scriptFile = o.operands[0];
    const std::optional<std::string> save = o.Own("--save"), printer = o.Own("--printer");

    FileBytes script;
    if (ReadWholeFile(scriptFile, 1 << 24, script) != FileReadError::kNone)
        return CliFail("cannot read " + scriptFile);
    platform::PlayHost host(std::cout, {shell::id::kList,
                                        {shell::id::kViewPurchase, shell::id::kViewPurchase + 1,
                                         shell::id::kViewPurchase + 2, shell::id::kViewChange}});
    if (!host.Load(std::string_view(reinterpret_cast<const char*>(script.data()), script.size()),
                   &error))
        return CliFail(scriptFile + ": " + error);

    // A file another Falbrix window holds is not written. The check comes
    // first, so that a refused run does nothing; the lock is let go while
    // the script runs, because the script's own window may load that file
    // and take the lock itself.
    FileLock saveLock;
    if (save) {
        if (const auto refusal = LockForWriting(*save, saveLock)) return CliFail(*refusal);
        saveLock.Release();
    }

    // The program's start: the configuration files of this directory, the
    // currency table of --currencies when it is given.
    shell::ProgramState state{StartupData(), 0, {}, {}};
    if (o.currencies) {
        state.data.config.currencyFile = std::filesystem::absolute(*o.currencies);
        if (!LoadCurrencyTable(*o.currencies, state.data.currencies).objectRead)
            return CliFail("cannot read the currency table " + *o.currencies);
    }
    // "Als PDF speichern" writes a real file, and so does the printer of
    // --printer (without it there is none).
    PdfFiles pdfFiles;
    const auto pdf = [&pdfFiles](std::string_view path) { return pdfFiles.Device(path); };
    host.SetPdfDevice(pdf);
    // The charts' pictures and printouts are drawn by the same module.
    host.SetChartPainter(
        [&pdfFiles](const platform::Chart& chart, platform::Picture::Format format, int width,
                    int height) { return pdfFiles.ChartPicture(chart, format, width, height); });
    if (printer) {
        const std::string printed = std::filesystem::absolute(*printer).string();
        host.SetPrinterDevice([&pdf, printed](std::string_view) { return pdf(printed); });
    }
    shell::MainWindow main(host, state);
    main.SetStartFile(std::filesystem::absolute(o.file).string());
    if (const auto difference = host.Run([&] { host.RunMainWindow(main); })) {
        std::cout.flush();
        return CliFail(*difference);
    }
    if (save) {
        // The window holds the file it loaded; any other file is locked here.
        std::error_code ec;
        const bool windowsFile = std::filesystem::equivalent(*save, main.FileName(), ec);
        if (!windowsFile)
            if (const auto refusal = LockForWriting(*save, saveLock)) return CliFail(*refusal);
    }
    // The program's own save: the portfolio's history goes with it.
    if (save) {
        const HistorySave saved = shell::SaveProgramPortfolio(state, *save);
        if (!saved.written) return CliFail("cannot write " + *save);
        if (!saved.archiveError.empty())
            std::cerr << ArchiveUnwritableText(saved.archiveError) << "\n";
    }
    return 0;
}

}  // namespace

const CliCommand kPlayCommand{
    "play",
    "play FILE SCRIPT [--today TT.MM.JJ] [--currencies FILE] [--save OUT]\n"
    "                                [--printer PDF]\n"
    "                                run a macro script on the program's windows; with\n"
    "                                --printer, what is printed goes into the PDF file\n",
    {{"--save", "--printer"}, 1, "play needs a portfolio file and a script"},
    RunPlay};

}  // namespace falbrix
