// The control model: a dialog or template window as a plain object bound to
// its template. It holds the state of every control by id and receives the
// user's input from a host (the Qt one, or the scripted one of the tests), so
// that every behaviour of a window can be tested without a display.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chart.h"
#include "platform/host.h"
#include "platform/input_rules.h"
#include "platform/templates.h"

namespace falbrix::platform {

struct ControlState {
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    int limit = 0;           // most characters an edit field takes, 0: no limit
    bool recordText = true;  // refuses characters that a record cannot hold (cp1252)
    InputRule rule;
    std::vector<std::string> lines;  // list and combo boxes
    int selection = -1;
    int value = 0, maximum = 0;  // bars: value of maximum done; nothing filled while maximum is 0
    Chart chart;                 // charts; `lines` holds its ChartLines
};

// Hosts that show a window learn of every change the program makes to it.
class WindowObserver {
  public:
    virtual ~WindowObserver() = default;
    virtual void ControlChanged(
        int id) = 0;  // text, check, visibility, enabling, lines or selection
    virtual void FocusMoved(int id) = 0;
    virtual void CaptionChanged() {}
    virtual void WindowEnded(int result) = 0;
};

class Window {
  public:
    Window(Host& host, std::string_view templateName, Window* owner = nullptr);
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const DialogTemplate& Template() const { return *template_; }
    const WindowStyle& Style() const { return template_->style; }
    Host& host() const { return host_; }
    Window* Owner() const { return owner_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    // The program's side. Every id must exist in the template.
    bool Has(int id) const { return controls_.count(id) != 0; }
    // The ids of the window's own controls in ascending order (not the
    // decorations without an id of their own).
    std::vector<int> Ids() const;
    const ControlState& Control(int id) const;
    const std::string& Text(int id) const { return Control(id).text; }
    void SetText(int id, std::string_view text);
    bool Checked(int id) const { return Control(id).checked; }
    // Checking a radio button unchecks the others of its group.
    void SetChecked(int id, bool checked);
    bool Visible(int id) const { return Control(id).visible; }
    void SetVisible(int id, bool visible);
    bool Enabled(int id) const { return Control(id).enabled; }
    void SetEnabled(int id, bool enabled);
    void SetLimit(int id, int limit);
    void SetRule(int id, InputRule rule);
    void SetRecordText(int id, bool recordText);
    const std::vector<std::string>& Lines(int id) const { return Control(id).lines; }
    void SetLines(int id, std::vector<std::string> lines);  // clears the selection
    void AddLine(int id, std::string line);
    void ClearLines(int id) { SetLines(id, {}); }
    int Selection(int id) const { return Control(id).selection; }
    void SetProgress(int id, int value, int maximum);
    const Chart& ChartOf(int id) const { return Control(id).chart; }
    // Shows the chart; its data become the control's lines (ChartLines), its
    // notice or else its title the control's text.
    void SetChart(int id, Chart chart);
    void Select(int id, int index);  // -1 for none; out-of-range indexes select nothing
    int FocusId() const { return focus_; }
    void SetFocus(int id);  // moved by the program: nothing is tested

    // Whether an edit field may hold this text (limit, record characters,
    // the rule while typing). Hosts ask it before they let a key change a field.
    bool Acceptable(int id, std::string_view text) const;

    // The user's side, called by hosts.
    // Replaces the field's text character by character as a user types it;
    // refused characters are dropped. True when every character was taken.
    bool UserType(int id, std::string_view typed);
    // An edit the host already checked with Acceptable (Qt's editing).
    void UserEdited(int id, std::string_view text);
    // The focus moves to id. Leaving a field with a rule tests it, unless the
    // new control is OK or Cancel; a failed test shows its message box and
    // keeps the focus (false).
    bool UserFocus(int id);
    // Tab in the focused field: tests it and moves on to the next control.
    bool UserTab();
    // A click on a button, picture button, radio button or check box.
    void UserClick(int id);
    void UserSelect(int id, int index);
    void UserDoubleClick(int id);
    void UserMenu(int id) { Command(id); }
    // Escape or the system menu.
    void UserCancel() { Cancel(); }

    // Lifecycle: hosts call Setup once before showing the window, and Shown
    // once it is on the screen.
    void Setup() { SetupWindow(); }
    void Shown() { WindowShown(); }
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    void EndDialog(int result);

    // A message box owned by this window.
    Answer Message(std::string text, std::string caption, Icon icon, Buttons buttons = Buttons::Ok);

    void SetObserver(WindowObserver* observer) { observer_ = observer; }

    // Asked before the window closes.
    virtual bool CanClose() { return true; }

  protected:
    virtual void SetupWindow() {}
    virtual void WindowShown() {}
    virtual void Ok() { EndDialog(kIdOk); }
    virtual void Cancel() { EndDialog(kIdCancel); }
    // A click or menu command other than OK and Cancel.
    virtual void Command(int /*id*/) {}
    virtual void FocusGained(int /*id*/) {}
    virtual void SelectionChanged(int /*id*/) {}
    virtual void DoubleClicked(int /*id*/) {}

    ControlState& MutableControl(int id);
    void Notify(int id);

  private:
    bool Focusable(const ControlTemplate& c) const;

    Host& host_;
    Window* owner_;
    const DialogTemplate* template_;
    std::string caption_;
    std::map<int, ControlState> controls_;
    std::map<int, int> radioGroup_;  // radio id -> first id of its group
    int focus_ = 0;
    bool ended_ = false;
    int result_ = 0;
    WindowObserver* observer_ = nullptr;
};

// The number of characters (code points) of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

}  // namespace falbrix::platform
