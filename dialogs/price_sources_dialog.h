// QUELLEN: the internet sources of prices, in the order they are asked,
// the positions with the ticker symbols a {SYMBOL} address needs, and the
// addresses of the ECB's rates. Nothing is written before OK; "Testen"
// asks the chosen source for the chosen position's price and books nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "arithmetic/internet_update.h"
#include "data/fetch.h"
#include "data/price_archive.h"
#include "platform/progress_dialog.h"
#include "platform/window.h"

namespace falbrix::dialogs {

// A progress dialog's turns for a batch of requests: a report per answer,
// which lets one input through, and the waits in between, which let the
// user's through but no script's.
FetchTurns FetchTurnsOf(platform::ProgressDialog& dialog);

class PriceSourcesDialog : public platform::Window {
  public:
    static constexpr int kSources = 3411;
    static constexpr int kNew = 3412;
    static constexpr int kChange = 3413;
    static constexpr int kDelete = 3414;
    static constexpr int kTest = 3415;
    static constexpr int kPositions = 3416;
    static constexpr int kSymbol = 3417;
    static constexpr int kSetSymbol = 3418;
    static constexpr int kEcbDaily = 3419;
    static constexpr int kEcbHistory = 3420;

    struct Archives {
        PriceArchive* folder = nullptr;       // the sources and the settings
        PriceArchive* identifiers = nullptr;  // where the symbols go
    };

    // `content` and `currencies`: what "Testen" books a copy of.
    PriceSourcesDialog(platform::Host& host, platform::Window* owner, Archives archives,
                       std::vector<HeldSecurity> held, const Fetcher& fetcher,
                       std::map<std::string, std::string> isins,
                       const PortfolioFileContent& content, const CurrencyTable& currencies);

    // After OK: whether a symbol was changed.
    bool SymbolsChanged() const { return !changedSymbols_.empty(); }

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Command(int id) override;
    void SelectionChanged(int id) override;

  private:
    void ShowSources(int selected);
    void ShowPositions(int selected);
    void NewSource();
    void ChangeSource();
    void DeleteSource();
    void SetSymbol();
    void Test();
    bool Write();

    Archives archives_;
    std::vector<HeldSecurity> held_;
    const Fetcher& fetcher_;
    std::map<std::string, std::string> isins_;
    const PortfolioFileContent& content_;
    const CurrencyTable& currencies_;
    InternetSettings settings_;
    std::vector<PriceSourceEntry> sources_;
    std::vector<std::int64_t> deleted_;
    std::map<std::string, std::string> changedSymbols_;  // WKN -> symbol
};

}  // namespace falbrix::dialogs
