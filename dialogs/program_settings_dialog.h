// PARA: the size of the main window at the next start.
#pragma once

#include "data/currency_table.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class ProgramSettingsDialog : public platform::Window {
  public:
    static constexpr int kSmall = 5101;  // .. 5103

    ProgramSettingsDialog(platform::Host& host, platform::Window* owner, ProgramSettings& settings);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    ProgramSettings& settings_;
};

}  // namespace falbrix::dialogs
