// STAMM: the owner's data in the portfolio header.
#pragma once

#include "data/portfolio_header.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class MasterDataDialog : public platform::Window {
  public:
    MasterDataDialog(platform::Host& host, platform::Window* owner, PortfolioHeader& header);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    PortfolioHeader& header_;
};

}  // namespace falbrix::dialogs
