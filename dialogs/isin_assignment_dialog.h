// The summary of a price import that met foreign ISINs no position is known
// by (KURSBER, with "Zuordnen …"), and the assignment of such an ISIN to a
// position (ZUORDNEN). The archive remembers an assignment for every later
// import: this is how an ISIN-only list reaches foreign shares and funds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/portfolio.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class ImportSummaryDialog : public platform::Window {
  public:
    static constexpr int kLines = 3381;
    static constexpr int kAssign = 3382;  // "Zuordnen …": ends the dialog with this id

    ImportSummaryDialog(platform::Host& host, platform::Window* owner,
                        std::vector<std::string> lines);

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    std::vector<std::string> lines_;
};

class IsinAssignmentDialog : public platform::Window {
  public:
    static constexpr int kIsins = 3391;
    static constexpr int kPositions = 3392;
    static constexpr int kAssign = 3393;
    static constexpr int kAssigned = 3394;  // what the last press assigned

    IsinAssignmentDialog(platform::Host& host, platform::Window* owner,
                         std::vector<std::string> isins, const PositionList& positions);

    // ISIN -> WKN, as chosen; meaningful after OK.
    const std::map<std::string, std::string>& Assignments() const { return assignments_; }

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    void Fill();

    std::vector<std::string> isins_;                              // not yet assigned
    std::vector<std::pair<std::string, std::string>> positions_;  // line text, WKN
    std::map<std::string, std::string> assignments_;
};

}  // namespace falbrix::dialogs
