// AAUSWAHL: joins the position of the main list's selected line with another
// of the same security.
#pragma once

#include <string>

#include "data/startup.h"
#include "platform/window.h"

namespace falbrix::dialogs {

class MergeDialog : public platform::Window {
  public:
    static constexpr int kList = 2060;
    static constexpr int kFirst = 2061;
    static constexpr int kChosen = 2063;

    // first: the index of the first position of the pair.
    MergeDialog(platform::Host& host, platform::Window* owner, ProgramData& data, int first);

    // The line of a position in the dialog: nominal, " * ", title, purchase date.
    static std::string LineOf(const Position& p);

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    // The first failed test of the pair, with its message shown; true when all pass.
    bool Mergeable(const Position& b, const Position& c);

    ProgramData& data_;
    int first_;
};

}  // namespace falbrix::dialogs
