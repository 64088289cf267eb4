/*
 * Holds the state of one window's controls and applies the program's and the user's actions to it.
 * The constructor fills the states from the template; the Set methods change them for the program
 * without testing the values against limit or rule. The User methods act for the user: typing and
 * focus moves go through the fields' tests, and hooks such as Command, SelectionChanged and
 * FocusGained let a window react. Visible changes are passed to the observer, if there is one, and
 * messages go to the host.
 */
#include "platform/window.h"

#include <stdexcept>

#include "data/cp1252.h"

namespace falbrix::platform {

namespace {

// Splits a UTF-8 text into its characters; invalid bytes stand alone.
std::vector<std::string_view> Characters(std::string_view utf8) {
    // The pieces are views into the argument and last only as long as its bytes. The lead byte
    // alone decides the length: 0xC3 gives 2, 0xE2 gives 3, a stray 0x80 gives 1.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t n = lead < 0x80             ? 1
                        : (lead & 0xE0) == 0xC0 ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 1;
        // A character cut off at the end of the text becomes a shorter last piece.
        if (i + n > utf8.size()) n = utf8.size() - i;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::size_t CharacterCount(std::string_view utf8) {
    return Characters(utf8).size();
}

// The caption is read through template_, so template_ must stay declared before caption_ in the
// class: members are initialised in that order.
Window::Window(Host& host, std::string_view templateName, Window* owner)
    : host_(host),
      owner_(owner),
      template_(&GetTemplate(templateName)),
      caption_(template_->caption) {
    int groupStart = 0;
    bool previousWasRadio = false;
    for (const ControlTemplate& c : template_->controls) {
        const bool radio = c.kind == ControlKind::Radio;
        // A group starts at a marked radio button or at one that follows another kind of control.
        // Radio buttons 10 (marked), 11, 12 (marked), 13 map to 10, 10, 12, 12.
        if (radio && (c.group || !previousWasRadio)) groupStart = c.id;
        if (radio) radioGroup_[c.id] = groupStart;
        previousWasRadio = radio;
        if (controls_.count(c.id) && c.Decorative())
            continue;  // a frame sharing a real control's id
        // When the frame came first, the real control finds its entry here and overwrites it, so
        // the real control wins in either order.
        ControlState& s = controls_[c.id];
        s.kind = c.kind;
        s.text = c.text;
        s.visible = !c.hidden;
        s.limit = c.limit;
    }
    // The first control that takes the focus has it at the start.
    for (const ControlTemplate& c : template_->controls)
        if (Focusable(c)) {
            // Relies on the states filled above, since Focusable reads them. Neither the observer
            // nor FocusGained hears of this first focus.
            focus_ = c.id;
            break;
        }
}

std::vector<int> Window::Ids() const {
    std::vector<int> ids;
    for (const auto& [id, state] : controls_)
        if (id >= 0) ids.push_back(id);
    // Controls with negative ids have a state but are not listed.
    return ids;
}

const ControlState& Window::Control(int id) const {
    const auto it = controls_.find(id);
    if (it == controls_.end())
        throw std::out_of_range("template " + template_->name + " has no control " +
                                std::to_string(id));
    return it->second;
}

// Shares Control's lookup and its exception for an unknown id; the cast only takes off the const
// that Control adds.
ControlState& Window::MutableControl(int id) {
    return const_cast<ControlState&>(Control(id));
}

void Window::Notify(int id) {
    if (observer_) observer_->ControlChanged(id);
}

void Window::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    if (observer_) observer_->CaptionChanged();
}

void Window::SetText(int id, std::string_view text) {
    MutableControl(id).text = std::string(text);
    Notify(id);
}

void Window::SetChecked(int id, bool checked) {
    ControlState& s = MutableControl(id);
    if (s.kind == ControlKind::Radio && checked) {
        // Buttons that lose their mark are reported before the new one is set: with 10 checked,
        // checking 11 notifies 10, then 11. Unchecking a radio button leaves the rest of its group
        // alone.
        const int group = radioGroup_.at(id);
        for (auto& [other, g] : radioGroup_)
            if (g == group && other != id && controls_.at(other).checked) {
                controls_.at(other).checked = false;
                Notify(other);
            }
    }
    s.checked = checked;
    Notify(id);
}

void Window::SetVisible(int id, bool visible) {
    MutableControl(id).visible = visible;
    Notify(id);
}

void Window::SetEnabled(int id, bool enabled) {
    MutableControl(id).enabled = enabled;
    Notify(id);
}

void Window::SetLimit(int id, int limit) {
    MutableControl(id).limit = limit;
    Notify(id);
}

void Window::SetRule(int id, InputRule rule) {
    MutableControl(id).rule = std::move(rule);
}

void Window::SetRecordText(int id, bool recordText) {
    MutableControl(id).recordText = recordText;
}

void Window::SetLines(int id, std::vector<std::string> lines) {
    ControlState& s = MutableControl(id);
    s.lines = std::move(lines);
    // The old index would point into lines that are gone. AddLine appends, so it can keep the
    // selection.
    s.selection = -1;
    Notify(id);
}

void Window::AddLine(int id, std::string line) {
    MutableControl(id).lines.push_back(std::move(line));
    Notify(id);
}

void Window::Select(int id, int index) {
    ControlState& s = MutableControl(id);
    // Any index outside the list clears the selection: with 3 lines, 2 is kept, while 3 becomes
    // -1.
    s.selection = index >= 0 && index < static_cast<int>(s.lines.size()) ? index : -1;
    Notify(id);
}

void Window::SetProgress(int id, int value, int maximum) {
    ControlState& s = MutableControl(id);
    s.value = value;
    s.maximum = maximum;
    Notify(id);
}

void Window::SetChart(int id, Chart chart) {
    ControlState& s = MutableControl(id);
    // Lines and text are taken from the chart before it is moved into the state.
    s.lines = ChartLines(chart);
    s.text = chart.notice.empty() ? chart.title : chart.notice;
    s.chart = std::move(chart);
    Notify(id);
}

// Moves the focus for the program: no test of the field being left, and no FocusGained.
void Window::SetFocus(int id) {
    Control(id);  // must exist
    focus_ = id;
    if (observer_) observer_->FocusMoved(id);
}

bool Window::Acceptable(int id, std::string_view text) const {
    const ControlState& s = Control(id);
    // The limit counts characters, not bytes: "äöü" fits a limit of 3 although it takes 6 bytes in
    // UTF-8.
    if (s.limit > 0 && CharacterCount(text) > static_cast<std::size_t>(s.limit)) return false;
    if (s.recordText && !Cp1252FromUtf8(text)) return false;
    return AcceptsWhileTyping(s.rule, text);
}

// Starts from an empty text, so typing replaces the field's content. Each character is tried after
// those already accepted, and a refused one is dropped while the rest go on: "12345" with a limit
// of 3 leaves "123" and returns false. If the focus cannot move to the field, nothing changes.
bool Window::UserType(int id, std::string_view typed) {
    if (focus_ != id && !UserFocus(id)) return false;
    std::string text;
    bool all = true;
    for (std::string_view ch : Characters(typed)) {
        std::string candidate = text + std::string(ch);
        if (Acceptable(id, candidate))
            text = std::move(candidate);
        else
            all = false;
    }
    UserEdited(id, text);
    return all;
}

void Window::UserEdited(int id, std::string_view text) {
    MutableControl(id).text = std::string(text);
    Notify(id);
}

// A field whose text fails its leave test keeps the focus, and the caller must stop on false. OK
// and Cancel are reached without the test, and a hidden field is not tested, as the user could not
// correct it.
bool Window::UserFocus(int id) {
    if (id == focus_) return true;
    if (id != kIdOk && id != kIdCancel && Has(focus_)) {
        const ControlState& current = Control(focus_);
        if (current.visible) {
            if (auto failure = TestOnLeave(current.rule, current.text)) {
                host_.MessageBox(this, *failure);
                if (observer_) observer_->FocusMoved(focus_);
                return false;
            }
        }
    }
    // Set before the calls below, so that the observer and FocusGained see the new focus.
    focus_ = id;
    if (observer_) observer_->FocusMoved(id);
    FocusGained(id);
    return true;
}

bool Window::Focusable(const ControlTemplate& c) const {
    if (c.Decorative() || c.kind == ControlKind::Static || c.kind == ControlKind::Bar ||
        c.kind == ControlKind::Chart)
        return false;
    // Visibility and enabling come from the current state, not from the template, so the answer
    // changes as the program shows, hides or disables controls.
    const auto it = controls_.find(c.id);
    return it != controls_.end() && it->second.visible && it->second.enabled;
}

bool Window::UserTab() {
    const auto& list = template_->controls;
    std::size_t at = 0;
    while (at < list.size() && (list[at].id != focus_ || list[at].Decorative())) ++at;
    // Walks the template's order and wraps round: with 4 controls and the focus on index 3, the
    // first one tried is index 0. The last step returns to the starting control, so a sole
    // focusable control gets the focus again.
    for (std::size_t step = 1; step <= list.size(); ++step) {
        const ControlTemplate& next = list[(at + step) % list.size()];
        if (Focusable(next)) {
            // Tab tests the field even when the next control is OK or Cancel.
            const ControlState& current = Control(focus_);
            if (auto failure = TestOnLeave(current.rule, current.text)) {
                host_.MessageBox(this, *failure);
                return false;
            }
            focus_ = next.id;
            if (observer_) observer_->FocusMoved(focus_);
            FocusGained(focus_);
            return true;
        }
    }
    return false;
}

void Window::UserClick(int id) {
    const ControlState& s = Control(id);
    if (!s.enabled || !s.visible) return;
    // A refused focus change swallows the click, so no command runs while the field being left is
    // wrong.
    if (!UserFocus(id)) return;
    if (id == kIdOk) return Ok();
    if (id == kIdCancel) return Cancel();
    if (s.kind == ControlKind::Radio)
        SetChecked(id, true);
    else if (s.kind == ControlKind::CheckBox)
        SetChecked(id, !s.checked);
    // Comes after the mark has changed, so the handler reads the new state. OK and Cancel returned
    // above and do not get here.
    Command(id);
}

void Window::UserSelect(int id, int index) {
    Select(id, index);
    // Only a selection by the user calls this hook; Select alone just notifies the observer. The
    // index is already stored, as -1 if it was out of range.
    SelectionChanged(id);
}

void Window::UserDoubleClick(int id) {
    DoubleClicked(id);
}

void Window::EndDialog(int result) {
    // The first result stands: ending with 1 and then with 2 leaves 1. The flag is set before the
    // observer is told, so a call made from there returns at once.
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (observer_) observer_->WindowEnded(result);
}

Answer Window::Message(std::string text, std::string caption, Icon icon, Buttons buttons) {
    return host_.MessageBox(this, MessageSpec{std::move(text), std::move(caption), icon, buttons});
}

}  // namespace falbrix::platform
