// AERASE: removes the position at the list's cursor as if it had never been
// bought; the dialog itself is the confirmation.
#pragma once

#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class DeletePositionDialog : public platform::Window {
  public:
    static constexpr int kTitle = 2501;
    static constexpr int kTitle2 = 2502;
    static constexpr int kSecurityNo = 2503;
    static constexpr int kBank = 2504;
    static constexpr int kNominal = 2505;
    static constexpr int kDate = 2506;

    DeletePositionDialog(platform::Host& host, platform::Window* owner, Portfolio& portfolio);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    Portfolio& portfolio_;
};

}  // namespace falbrix::dialogs
