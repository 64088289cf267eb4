// EXPORT: what goes into the spreadsheet file, and in which form.
#pragma once

#include "platform/window.h"

namespace falbrix::dialogs {

class ExportDialog : public platform::Window {
  public:
    static constexpr int kPositions = 3110;
    static constexpr int kTransactions = 3111;
    static constexpr int kGerman = 3112;
    static constexpr int kInternational = 3113;

    ExportDialog(platform::Host& host, platform::Window* owner);

    // What OK left; meaningful after OK only.
    bool Transactions() const { return transactions_; }
    bool International() const { return international_; }

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    bool transactions_ = false;
    bool international_ = false;
};

}  // namespace falbrix::dialogs
