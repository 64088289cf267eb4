#include "tools/play_command.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "arithmetic/save_load.h"
#include "data/file_io.h"
#include "platform/play_host.h"
#include "shell/main_window.h"
#include "tools/book_commands.h"

namespace falbrix {

const char* const kPlayUsage =
    "       falbrix-cli play FILE SCRIPT [--today TT.MM.JJ] [--currencies FILE] [--save OUT]\n"
    "                                        run a macro script on the program's windows\n";

namespace {

struct PlayOptions {
    std::string file, script;
    std::optional<std::string> today, currencies, save;
};

int Fail(const std::string& message) {
    std::cerr << "falbrix-cli: " << message << "\n";
    return 1;
}

std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    PlayOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string>* value = a == "--today"        ? &o.today
                                            : a == "--currencies" ? &o.currencies
                                            : a == "--save"       ? &o.save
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
    if (!o) return Fail(error);
    if (o->today && !SetToday(*o->today))
        return Fail("--today takes a date TT.MM.JJ, not " + *o->today);

    FileBytes script;
    if (ReadWholeFile(o->script, 1 << 24, script) != FileReadError::kNone)
        return Fail("cannot read " + o->script);
    platform::PlayHost host(std::cout, {shell::id::kList,
                                        {shell::id::kViewPurchase, shell::id::kViewPurchase + 1,
                                         shell::id::kViewPurchase + 2, shell::id::kViewChange}});
    if (!host.Load(std::string_view(reinterpret_cast<const char*>(script.data()), script.size()),
                   &error))
        return Fail(o->script + ": " + error);

    // The program's start: the configuration files of this directory, the
    // currency table of --currencies when it is given.
    shell::ProgramState state{StartupData(), 0};
    if (o->currencies) {
        state.data.config.currencyFile = std::filesystem::absolute(*o->currencies);
        if (!LoadCurrencyTable(*o->currencies, state.data.currencies).objectRead)
            return Fail("cannot read the currency table " + *o->currencies);
    }
    shell::MainWindow main(host, state);
    main.SetStartFile(std::filesystem::absolute(o->file).string());
    if (const auto difference = host.Run([&] { host.RunMainWindow(main); })) {
        std::cout.flush();
        return Fail(*difference);
    }
    if (o->save &&
        !SavePortfolio(state.data.content, state.data.currencies, state.data.fileVersion, *o->save)
             .targetWritten)
        return Fail("cannot write " + *o->save);
    return 0;
}

}  // namespace falbrix
