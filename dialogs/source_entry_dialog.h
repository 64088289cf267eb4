// QUELLE: one price source as the user names it: its name, the address
// with {WKN}, {ISIN} or {SYMBOL} (or none, for one list of all), and
// whether it is asked.
#pragma once

#include "data/price_archive.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class SourceEntryDialog : public platform::Window {
  public:
    static constexpr int kName = 3431;
    static constexpr int kAddress = 3432;
    static constexpr int kActive = 3433;

    // `source` fills the fields; OK writes them back into it (its id stays).
    SourceEntryDialog(platform::Host& host, platform::Window* owner, PriceSourceEntry& source);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    PriceSourceEntry& source_;
};

// Asked once, when an address the user writes is fetched in the clear:
// true to keep it.
bool ConfirmPlainHttp(platform::Window& owner, const std::string& address, const char* caption);

}  // namespace falbrix::dialogs
