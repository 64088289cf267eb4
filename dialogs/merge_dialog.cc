#include "dialogs/merge_dialog.h"

#include <algorithm>
#include <cmath>

#include "arithmetic/bookings.h"
#include "data/numbers.h"

namespace falbrix::dialogs {

namespace {

constexpr const char* kCaption = "Wertpapierposten zusammenfassen";

// Moves the cursor to index with First and Next.
void Reach(PositionList& positions, int index) {
    Position buffer;
    positions.First(buffer);
    for (int i = 0; i < index; ++i) positions.Next(buffer);
}

}  // namespace

MergeDialog::MergeDialog(platform::Host& host, platform::Window* owner, ProgramData& data,
                         int first)
    : Window(host, "AAUSWAHL", owner), data_(data), first_(first) {}

std::string MergeDialog::LineOf(const Position& p) {
    const double nominal = p.Nominal();
    std::string line =
        FixedText(nominal, 8, nominal == std::floor(nominal) ? 0 : 6) + " * " + p.Title();
    // Padded by characters, as stored: an umlaut is one character but two UTF-8 bytes.
    const std::size_t titleLength = p.RawTextAt(Position::kTitleOffset, 17).size();
    if (titleLength < 17) line.append(17 - titleLength, ' ');
    return line + " " + p.PurchaseDate();
}

void MergeDialog::SetupWindow() {
    const PositionList& positions = data_.content.portfolio.positions;
    SetText(kFirst, LineOf(positions.At(first_)));
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(positions.Count()));
    for (const Position& p : positions.Items()) lines.push_back(LineOf(p));
    SetLines(kList, std::move(lines));
    Select(kList, 0);
}

bool MergeDialog::Mergeable(const Position& b, const Position& c) {
    const char* refusal = nullptr;
    if (b.Kind() != c.Kind())
        refusal = "Wertpapiere unterschiedlicher Gattung können nicht zusammengefaßt werden.";
    else if (b.CurrencyIndex() != c.CurrencyIndex())
        refusal = "Wertpapiere unterschiedlicher Währungen können nicht zusammengefaßt werden.";
    else if (b.InterestRate() != c.InterestRate())
        refusal =
            "Wertpapiere mit unterschiedlichen Zinssätzen können nicht zusammengefaßt "
            "werden.";
    else if (!std::equal(b.Bytes().begin() + Position::kInterestDateOffset,
                         b.Bytes().begin() + Position::kInterestDateOffset + 9,
                         c.Bytes().begin() + Position::kInterestDateOffset))  // all 9 bytes
        refusal =
            "Wertpapiere mit unterschiedlichen Zinsterminen können nicht zusammengefaßt "
            "werden.";
    else if (!CanWeighMerge(b, c))
        // Without a purchase value there is no rate to average.
        refusal =
            "Die Posten haben zusammen keinen Kaufwert und können nicht zusammengefasst "
            "werden.";
    if (!refusal) return true;
    Message(refusal, kCaption, platform::Icon::Stop);
    return false;
}

void MergeDialog::Ok() {
    PositionList& positions = data_.content.portfolio.positions;
    const int chosen = Selection(kList);
    if (chosen < 0 || chosen >= positions.Count()) return;
    if (chosen == first_) {
        Message("Dieser Posten wurde bereits ausgewählt, bitte anderen Posten wählen.", kCaption,
                platform::Icon::Exclamation);
        SetText(kChosen, LineOf(positions.At(chosen)));
        return;
    }
    SetText(kChosen, LineOf(positions.At(chosen)));
    const bool confirmed = Message("Ist die Auswahl richtig ?", kCaption, platform::Icon::Question,
                                   platform::Buttons::YesNo) == platform::Answer::Yes;
    Position b = positions.At(first_);
    Position c = positions.At(chosen);
    // The refusals are shown whatever the answer was: a user who said No
    // still learns that the two cannot be merged.
    if (!Mergeable(b, c) || !confirmed) return;
    EndDialog(platform::kIdOk);

    MergePositions(b, c, data_.currencies);
    // C keeps its kind and title, so it is replaced where it stands and B
    // keeps its number, also when the two are twins of equal kind and title.
    positions.MutableAt(chosen) = c;
    Reach(positions, first_);
    Position taken;
    positions.Take(taken);
}

}  // namespace falbrix::dialogs
