/*
 * Lets the user match ISINs to the WKNs of the given positions, one pair at a time.
 * ImportSummaryDialog shows lines of text and ends with kAssign when that command arrives.
 * IsinAssignmentDialog shows its ISINs beside the distinct WKNs and drops an ISIN once it is
 * assigned. Selected rows serve as vector indexes, so both lists must show their vectors in stored
 * order.
 */
#include "dialogs/isin_assignment_dialog.h"

#include <algorithm>

#include "arithmetic/euro.h"
#include "platform/host.h"

namespace falbrix::dialogs {

ImportSummaryDialog::ImportSummaryDialog(platform::Host& host, platform::Window* owner,
                                         std::vector<std::string> lines)
    : Window(host, "KURSBER", owner), lines_(std::move(lines)) {}

void ImportSummaryDialog::SetupWindow() {
    SetLines(kLines, lines_);
}

void ImportSummaryDialog::Command(int id) {
    if (id == kAssign) EndDialog(kAssign);
}

IsinAssignmentDialog::IsinAssignmentDialog(platform::Host& host, platform::Window* owner,
                                           std::vector<std::string> isins,
                                           const PositionList& positions)
    : Window(host, "ZUORDNEN", owner), isins_(std::move(isins)) {
    // One line per security: twins of one WKN are one choice.
    for (const Position& p : positions.Items()) {
        const std::string wkn = NormalCode(p.SecurityNo());
        if (wkn.empty()) continue;
        // The first position with a given WKN supplies the title shown for it.
        const bool seen = std::any_of(positions_.begin(), positions_.end(),
                                      [&](const auto& line) { return line.second == wkn; });
        if (!seen) positions_.emplace_back(p.Title() + "  " + wkn, wkn);
    }
}

void IsinAssignmentDialog::SetupWindow() {
    Fill();
}

void IsinAssignmentDialog::Fill() {
    SetLines(kIsins, isins_);
    std::vector<std::string> lines;
    for (const auto& [text, wkn] : positions_) lines.push_back(text);
    SetLines(kPositions, lines);
    SetEnabled(kAssign, !isins_.empty());
}

void IsinAssignmentDialog::Command(int id) {
    if (id != kAssign) return;
    const int isin = Selection(kIsins), position = Selection(kPositions);
    if (isin < 0 || position < 0) {
        Message("Bitte wählen Sie eine ISIN und eine Position.", "ISIN zuordnen",
                platform::Icon::Exclamation);
        return;
    }
    // A copy, since the erase below removes this entry while its text is still needed for the
    // closing message. wkn can be a reference because positions_ does not change here; its row
    // also stays available for further ISINs.
    const std::string chosen = isins_[static_cast<std::size_t>(isin)];
    const std::string& wkn = positions_[static_cast<std::size_t>(position)].second;
    assignments_[chosen] = wkn;
    isins_.erase(isins_.begin() + isin);
    Fill();
    SetText(kAssigned, chosen + " gehört zu WKN " + wkn);
}

}  // namespace falbrix::dialogs
