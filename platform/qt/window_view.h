// Shows a window's controls as Qt widgets and keeps both sides in step: the
// program's changes reach the widgets through WindowObserver, the user's
// typing, clicks, selections and focus moves reach the window through its
// User* calls.
//
// Focus: a click gives no focus by itself (the controls take the focus only
// from us). A press asks the window first; when the leaving test of the
// focused field fails, the window shows its one message box, the focus stays
// in the field and the press is dropped, so the click never happens. Tab is
// the window's own Tab. Focus that moves without us (arrow keys in a radio
// group, mnemonics, the window system) is put back and then asked for the
// same way.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "platform/window.h"

class QButtonGroup;
class QWidget;

namespace falbrix::platform::qt {

class LinesModel;
class QtHost;

class WindowView : public QObject, public WindowObserver {
  public:
    // Builds the controls inside canvas, sized to the template, and binds them.
    WindowView(QtHost& host, Window& window, QWidget* canvas);
    ~WindowView() override;

    Window& window() const { return window_; }
    QWidget* Canvas() const { return canvas_; }
    const DialogUnits& Units() const { return units_; }

    // The widget showing control id (the real control where a frame shares
    // its id), or nullptr.
    QWidget* Widget(int id) const;
    // The widget built for the template's control at this index.
    QWidget* WidgetAt(std::size_t index) const { return widgets_.at(index); }
    // The control a widget (or a list's viewport) shows.
    std::optional<int> IdOf(const QObject* widget) const;

    // Gives the Qt focus to the control the window has focused.
    void ShowModelFocus();

    std::function<void(int)> onEnded;
    std::function<void()> onCaption;

    void ControlChanged(int id) override;
    void FocusMoved(int id) override;
    void CaptionChanged() override;
    void WindowEnded(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Bound {
        ControlKind kind;
        QWidget* widget;
        LinesModel* lines = nullptr;
        QButtonGroup* group = nullptr;
    };

    QWidget* Create(const ControlTemplate& c, QButtonGroup* radioGroup);
    void Sync(int id);
    void SyncRadioGroup(QButtonGroup* group);
    // Widens and heightens the growing controls by what the canvas grew.
    void Grow();
    void SyncSelection(const Bound& bound, int selection);
    void UserSelected(int id, int row);
    bool TakesFocus(int id) const;
    bool RequestFocus(int id);
    bool StrayFocus(int id, Qt::FocusReason reason);
    void BackTab();

    QtHost& host_;
    Window& window_;
    QWidget* canvas_;
    DialogUnits units_;
    std::vector<QWidget*> widgets_;      // one per template control
    std::vector<QWidget*> growing_;      // follow a resizable canvas (charts)
    std::map<int, Bound> bound_;         // the widget that shows each id
    std::map<const QObject*, int> ids_;  // widgets and viewports to ids
    int syncing_ = 0;                    // showing program changes: no user input
    bool redirecting_ = false;           // putting the focus back ourselves
    bool closing_ = false;
};

}  // namespace falbrix::platform::qt
