/*
 * Builds one widget for each control of a window's template and then acts as the window's
 * observer. Sync is the path from the window's state to a widget; signal handlers and eventFilter
 * are the path back. After a click or a selection the handlers call Sync again, so the widget ends
 * up showing what the window decided rather than what Qt did by itself. Three members keep the two
 * directions apart: syncing_ mutes the signal handlers while state is being shown, redirecting_
 * lets our own focus changes pass the filter, and closing_ stops the filter and the late calls to
 * Sync during destruction.
 */
#include "platform/qt/window_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QValidator>

#include "platform/qt/chart_view.h"
#include "platform/qt/lines_model.h"
#include "platform/qt/picture_button.h"
#include "platform/qt/progress_bar.h"
#include "platform/qt/qt_host.h"

namespace falbrix::platform::qt {

namespace {

// Lets a key change an edit field only when the window accepts the new text:
// its limit, the record code page and its input rule while typing.
class ModelValidator : public QValidator {
  public:
    // The edit field is the parent and owns the validator. The window is held by reference and
    // must outlive the field.
    ModelValidator(const Window& window, int id, QObject* parent)
        : QValidator(parent), window_(window), id_(id) {}
    // There is no Intermediate answer: a text is either taken or the keystroke is refused. A rule
    // that holds only for the finished text must therefore not be tested in Acceptable, or nobody
    // could type the first character.
    State validate(QString& input, int&) const override {
        return window_.Acceptable(id_, input.toStdString()) ? Acceptable : Invalid;
    }

  private:
    const Window& window_;
    int id_;
};

// Reads the text as UTF-8; toStdString gives UTF-8 on the way back.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Any other value, an empty one included, means left.
Qt::Alignment AlignmentOf(const std::string& align) {
    if (align == "right") return Qt::AlignRight;
    if (align == "center") return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// Decides both which widgets get a focus policy and which controls TakesFocus accepts. The switch
// has no default, so a compiler can warn when a new kind is missing here.
bool FocusKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
        case ControlKind::Button:
        case ControlKind::Radio:
        case ControlKind::CheckBox:
        case ControlKind::ListBox:
        case ControlKind::ComboBox:
        case ControlKind::Picture:
            return true;
        case ControlKind::Static:
        case ControlKind::Frame:
        case ControlKind::Icon:
        case ControlKind::Bar:
        case ControlKind::Chart:
            return false;
    }
    return false;
}

// Gives a null pixmap when the file is missing, the size is empty or the SVG cannot be read; the
// label or button then simply shows no picture.
QPixmap RenderPicture(const std::string& name, QSize size) {
    const QString path = PicturePath(Q(name));
    if (!QFile::exists(path) || size.isEmpty()) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size);
    // A new pixmap has undefined contents, and the SVG need not paint every pixel.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// Gives -1 for no selection, the form in which SyncSelection and UserSelected expect it.
int SelectedRow(const QListView* view) {
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace

// The order matters: all widgets are built first, then the view becomes the observer, and only
// then is the state shown. The closing loop over bound_ brings in whatever the window's controls
// already held before there was a view.
WindowView::WindowView(QtHost& host, Window& window, QWidget* canvas)
    : host_(host),
      window_(window),
      canvas_(canvas),
      units_(TemplateFont(window.Template().font, QApplication::font())) {
    const DialogTemplate& t = window.Template();
    canvas_->setFont(TemplateFont(t.font, QApplication::font()));
    // The controls keep their template places; a resizable window's canvas
    // grows with its frame, never below the template's size.
    const QSize size(units_.X(t.width), units_.Y(t.height));
    if (t.style.resizable) {
        canvas_->setMinimumSize(size);
        canvas_->resize(size);
    } else {
        canvas_->setFixedSize(size);
    }

    // Radio groups as the window forms them: a radio button with the group
    // flag, or one that follows no radio button, starts a group.
    QButtonGroup* group = nullptr;
    // For the sequence radio with group flag, radio, button, radio this gives two groups: the
    // first two radios, and the last one alone because a button came before it.
    bool previousWasRadio = false;
    for (const ControlTemplate& c : t.controls) {
        const bool radio = c.kind == ControlKind::Radio;
        if (radio && (c.group || !previousWasRadio)) {
            // The view is the parent, so the groups are deleted with it.
            group = new QButtonGroup(this);
            group->setExclusive(true);
        }
        previousWasRadio = radio;
        // widgets_ gets one entry per template control in template order. Grow and the loop below
        // use the same index for both lists.
        widgets_.push_back(Create(c, radio ? group : nullptr));
    }
    // Runs after all controls exist, because a new child widget is placed on top of its older
    // siblings.
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        if (t.controls[i].Decorative()) widgets_[i]->lower();  // frames stay behind

    host_.Register(window_, this);
    window_.SetObserver(this);
    for (const auto& [id, bound] : bound_) Sync(id);
}

// The widgets are children of the canvas and not of the view, so they can live on after it; their
// filters are taken off to keep events from reaching a dead view. The loop uses the raw pointers
// in ids_, so the widgets must still exist at this point. closing_ is set first so that events
// arriving meanwhile are ignored.
WindowView::~WindowView() {
    closing_ = true;
    window_.SetObserver(nullptr);
    host_.Unregister(window_);
    for (const auto& [object, id] : ids_) const_cast<QObject*>(object)->removeEventFilter(this);
}

// The switch makes the widget and connects what is special to its kind. The part after it is
// common to all kinds: font, place, tooltip, focus policy, click handler and the binding to the
// id. Widgets that are not bound keep what they get here, since Sync does not reach them.
QWidget* WindowView::Create(const ControlTemplate& c, QButtonGroup* radioGroup) {
    const int id = c.id;
    QWidget* w = nullptr;
    LinesModel* lines = nullptr;
    switch (c.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(Q(c.text), canvas_);
            // Without this a text that looks like HTML would be shown as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(AlignmentOf(c.align) | Qt::AlignTop);
            // A static two lines high or more wraps its text at blanks, as
            // the old system's statics did.
            label->setWordWrap(c.height >= 16);
            // A bordered static is centred vertically, which replaces the top alignment set above.
            if (c.border) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setAlignment(AlignmentOf(c.align) | Qt::AlignVCenter);
                label->setMargin(2);
            }
            w = label;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(canvas_);
            if (c.password) edit->setEchoMode(QLineEdit::Password);
            if (c.align == "right") edit->setAlignment(Qt::AlignRight);
            edit->setValidator(new ModelValidator(window_, id, edit));
            // textEdited reports the user's edits but not setText, so a text shown by Sync does
            // not come back as input.
            connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                if (!syncing_) window_.UserEdited(id, text.toStdString());
            });
            w = edit;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(Q(c.text), canvas_);
            button->setDefault(c.isDefault);
            if (!c.icon.empty()) {  // a picture beside the text, as on OK and Cancel
                // A button 30 pixels high gets a picture of 20 by 20 pixels (30 * 2 / 3).
                const int side = units_.Y(c.height) * 2 / 3;
                button->setIcon(QIcon(RenderPicture(c.icon, QSize(side, side))));
                button->setIconSize(QSize(side, side));
            }
            w = button;
            break;
        }
        case ControlKind::Picture:
            w = new PictureButton(id, Q(c.tooltip), canvas_, Q(c.icon));
            break;
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(Q(c.text), canvas_);
            radio->setAutoExclusive(false);  // the template's groups decide
            if (radioGroup) radioGroup->addButton(radio);
            w = radio;
            break;
        }
        case ControlKind::CheckBox:
            w = new QCheckBox(Q(c.text), canvas_);
            break;
        case ControlKind::ListBox: {
            auto* view = new QListView(canvas_);
            lines = new LinesModel(window_, id, view);
            view->setModel(lines);
            view->setUniformItemSizes(true);  // lays out 32,767 lines without measuring each
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setTextElideMode(Qt::ElideNone);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // Must follow setModel, which gives the view a new selection model; a connection made
            // earlier would hang on the old one.
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this, id, view] {
                        if (!syncing_) UserSelected(id, SelectedRow(view));
                    });
            connect(view, &QListView::doubleClicked, this, [this, id] {
                if (!syncing_) window_.UserDoubleClick(id);
            });
            // Mouse presses on a list arrive at its viewport and not at the list itself. The
            // viewport therefore needs its own filter and its own way back to the id.
            ids_[view->viewport()] = id;
            view->viewport()->installEventFilter(this);
            w = view;
            break;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(canvas_);
            lines = new LinesModel(window_, id, combo);
            combo->setModel(lines);
            // activated reports a choice made by the user, even of the row already shown, and
            // stays silent on setCurrentIndex.
            connect(combo, &QComboBox::activated, this, [this, id](int row) {
                if (!syncing_) UserSelected(id, row);
            });
            w = combo;
            break;
        }
        case ControlKind::Frame: {
            auto* frame = new QFrame(canvas_);
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // Lets clicks through to controls that lie inside the frame's rectangle.
            frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            w = frame;
            break;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(canvas_);
            icon->setPixmap(RenderPicture(c.icon, units_.Rect(0, 0, c.width, c.height).size()));
            w = icon;
            break;
        }
        case ControlKind::Bar:
            w = new ProgressBar(c.color.empty() ? QColor(Qt::darkBlue) : QColor(Q(c.color)),
                                canvas_);
            break;
        case ControlKind::Chart:
            w = new ChartView(canvas_);
            // A chart takes what a resizable window grows by.
            if (window_.Style().resizable) {
                growing_.push_back(w);
                // Several charts may ask for this; Qt keeps a single filter when the same object
                // is installed again.
                canvas_->installEventFilter(this);
            }
            break;
    }

    if (c.font.points > 0 || !c.font.face.empty())
        w->setFont(TemplateFont(c.font, canvas_->font()));
    QRect geometry = units_.Rect(c.x, c.y, c.width, c.height);
    // With a template height of 120 pixels and a size hint of 24 the box becomes 24 pixels high. A
    // template height below the hint is kept.
    if (c.kind == ControlKind::ComboBox)  // the template's height includes the open list
        geometry.setHeight(std::min(geometry.height(), w->sizeHint().height()));
    w->setGeometry(geometry);
    w->setObjectName(QString("control%1").arg(id));
    if (!c.tooltip.empty()) w->setToolTip(Q(c.tooltip));
    // Only we give the focus: a click alone must not move it past a leaving test.
    w->setFocusPolicy(FocusKind(c.kind) ? Qt::TabFocus : Qt::NoFocus);
    // For widgets that are not bound this is the only place where the template's hidden flag takes
    // effect.
    w->setVisible(!c.hidden);

    // Push buttons, picture buttons, radio buttons and check boxes share this one handler. clicked
    // is not emitted by setChecked, so Sync cannot set it off.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (syncing_) return;
            window_.UserClick(id);
            // Qt has toggled the check itself; the window has the last word.
            if (!closing_) Sync(id);
        });
    }

    // The window's control for an id is its real control; frames and icons
    // only stand in when nothing real has the id.
    const ControlTemplate* owner = window_.Template().Find(id);
    // Compares addresses: c must be the element inside the window's own template, as the
    // constructor's loop passes it. A copy would never match, and the control would stay unbound.
    // Controls with a negative id are not bound either.
    if (owner == &c && window_.Has(id) && id >= 0) {
        // A radio button carries its group, so that Sync on one button refreshes the whole group.
        bound_[id] = Bound{c.kind, w, lines, radioGroup};
        ids_[w] = id;
        w->installEventFilter(this);
    }
    return w;
}

QWidget* WindowView::Widget(int id) const {
    const auto it = bound_.find(id);
    return it == bound_.end() ? nullptr : it->second.widget;
}

std::optional<int> WindowView::IdOf(const QObject* widget) const {
    const auto it = ids_.find(widget);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

// Shows the window's complete state of one control and is cheap to repeat, because texts,
// selections and flags are compared before they are set. Ids without a bound widget are ignored.
void WindowView::Sync(int id) {
    const auto it = bound_.find(id);
    if (it == bound_.end()) return;
    const Bound& b = it->second;
    const ControlState& s = window_.Control(id);
    QWidget* w = b.widget;
    // A counter and not a flag: when one Sync runs inside another, the end of the inner one must
    // not let the outer one's signals through as user input. Nothing between here and the
    // decrement may return.
    ++syncing_;
    switch (b.kind) {
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(w);
            // With a limit of 10 and a program text of 15 characters the maximum becomes 15; a
            // limit of 0 means 32767. This has to come before setText, which cuts a text at the
            // maximum length.
            const QString text = Q(s.text);
            // The limit binds the user; a longer text set by the program stays whole.
            edit->setMaxLength(std::max<int>(s.limit > 0 ? s.limit : 32767, text.size()));
            // Setting an equal text would still move the cursor to the end while the user is
            // typing in the middle.
            if (edit->text() != text) edit->setText(text);
            break;
        }
        case ControlKind::Static:
            if (auto* label = static_cast<QLabel*>(w); label->text() != Q(s.text))
                label->setText(Q(s.text));
            break;
        case ControlKind::Button:
        case ControlKind::Picture:
        case ControlKind::Radio:
        case ControlKind::CheckBox: {
            auto* button = static_cast<QAbstractButton*>(w);
            // A picture button's text is left alone.
            if (b.kind != ControlKind::Picture && button->text() != Q(s.text))
                button->setText(Q(s.text));
            if (b.group)
                SyncRadioGroup(b.group);
            else if (b.kind == ControlKind::CheckBox)
                button->setChecked(s.checked);
            break;
        }
        case ControlKind::ListBox:
            // The lines come first, so that the selection is looked up among the current ones.
            b.lines->Sync();
            SyncSelection(b, s.selection);
            break;
        case ControlKind::ComboBox:
            b.lines->Sync();
            if (auto* combo = static_cast<QComboBox*>(w); combo->currentIndex() != s.selection)
                combo->setCurrentIndex(s.selection);
            break;
        case ControlKind::Bar:
            static_cast<ProgressBar*>(w)->SetProgress(s.value, s.maximum);
            break;
        case ControlKind::Chart:
            static_cast<ChartView*>(w)->SetChart(s.chart);
            break;
        case ControlKind::Frame:
        case ControlKind::Icon:
            break;
    }
    // A focused control that disappears leaves the focus nowhere, as it did
    // on the old system, instead of Qt handing it to the next control.
    if ((!s.visible || !s.enabled) && w->hasFocus()) w->clearFocus();
    if (w->isEnabled() != s.enabled) w->setEnabled(s.enabled);
    // isHidden tells whether this widget itself was hidden. isVisible would also be false while
    // the canvas has not been shown yet.
    if (w->isHidden() == s.visible) w->setVisible(s.visible);
    --syncing_;
}

// Starts from the template's geometry each time and not from the current one, so repeated resizing
// does not add up. With a template 400 pixels wide and a canvas of 460, a chart gets 60 pixels
// more than its template width; its top left corner stays. A canvas smaller than the template
// counts as no growth.
void WindowView::Grow() {
    const DialogTemplate& t = window_.Template();
    const int wider = std::max(0, canvas_->width() - units_.X(t.width));
    const int higher = std::max(0, canvas_->height() - units_.Y(t.height));
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        QWidget* w = widgets_[i];
        if (std::find(growing_.begin(), growing_.end(), w) == growing_.end()) continue;
        const ControlTemplate& c = t.controls[i];
        QRect geometry = units_.Rect(c.x, c.y, c.width, c.height);
        geometry.setSize(geometry.size() + QSize(wider, higher));
        w->setGeometry(geometry);
    }
}

void WindowView::SyncRadioGroup(QButtonGroup* group) {
    // An exclusive group refuses to uncheck its checked button; the window
    // may leave a group with none checked.
    group->setExclusive(false);
    // Buttons that are not bound have no state in the window and are skipped.
    for (QAbstractButton* button : group->buttons())
        if (const auto id = IdOf(button)) button->setChecked(window_.Checked(*id));
    group->setExclusive(true);
}

// Leaves the view alone when the right row is already selected, so that a Sync for another reason
// does not scroll the list under the user.
void WindowView::SyncSelection(const Bound& b, int selection) {
    auto* view = static_cast<QListView*>(b.widget);
    if (SelectedRow(view) == selection) return;
    QItemSelectionModel* model = view->selectionModel();
    if (selection < 0) {
        // Drops the current row along with the selection.
        model->clear();
        return;
    }
    const QModelIndex index = b.lines->index(selection);
    model->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
}

// Serves list boxes and combo boxes. If row 3 is selected and Ctrl+click clears it, row is -1: the
// window hears nothing, and Sync selects row 3 again. Choosing the row that is already selected is
// not reported either.
void WindowView::UserSelected(int id, int row) {
    // A single-selection list box cannot be emptied by the user (Ctrl+click
    // would do it in Qt): the window's selection stands.
    if (row >= 0 && row != window_.Selection(id)) window_.UserSelect(id, row);
    if (!closing_) Sync(id);
}

void WindowView::ControlChanged(int id) {
    Sync(id);
}

// Also called by eventFilter and ShowModelFocus to bring Qt's focus to where the window has it.
// Controls without a focus policy are left out, and a widget that has the focus already is not
// given it again.
void WindowView::FocusMoved(int id) {
    QWidget* w = Widget(id);
    if (w && w->focusPolicy() != Qt::NoFocus && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
}

void WindowView::CaptionChanged() {
    if (onCaption) onCaption();
}

void WindowView::WindowEnded(int result) {
    if (onEnded) onEnded(result);
}

void WindowView::ShowModelFocus() {
    FocusMoved(window_.FocusId());
}

// Asks the window's state and not the widget.
bool WindowView::TakesFocus(int id) const {
    const auto it = bound_.find(id);
    if (it == bound_.end() || !FocusKind(it->second.kind)) return false;
    const ControlState& s = window_.Control(id);
    return s.visible && s.enabled;
}

// True only if the focus really rests on the control afterwards. UserFocus may succeed and the
// window still have ended, or have passed the focus on to another control.
bool WindowView::RequestFocus(int id) {
    const bool moved = window_.UserFocus(id);
    return moved && !window_.Ended() && window_.FocusId() == id;
}

// Handles a focus that arrived at control id while the window has its focus elsewhere. The result
// goes back to eventFilter: true means that the focus was put back and the event must not reach
// the widget any more.
bool WindowView::StrayFocus(int id, Qt::FocusReason reason) {
    QWidget* back = Widget(window_.FocusId());
    // The widget must be able to take the focus now, and must not be the very one that just
    // received it.
    const bool canGoBack = back && back->isVisible() && back->isEnabled() &&
                           back->focusPolicy() != Qt::NoFocus && back != Widget(id);
    if (canGoBack) {
        // setFocus delivers its events at once, through eventFilter again; the flag lets them pass
        // instead of treating them as another stray focus.
        redirecting_ = true;
        back->setFocus(reason == Qt::ActiveWindowFocusReason ? reason : Qt::OtherFocusReason);
        redirecting_ = false;
    }
    // The window system restoring a focus is no move of the user's.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return canGoBack;
    // The user moved it (arrow keys in a radio group, a mnemonic, Tab into
    // the window): the window decides, with the focus back where it was so
    // that a failed test returns to the field.
    RequestFocus(id);
    // Tells whether the focus was put back, not whether the request succeeded.
    return canGoBack;
}

// Walks backwards through the template and wraps round at its start. With four controls and the
// focus on index 1 the candidates are 0, 3, 2 and finally 1 itself. The first one that can take
// the focus is asked for, and the search ends there even if the window refuses.
void WindowView::BackTab() {
    const auto& list = window_.Template().controls;
    const std::size_t n = list.size();
    std::size_t at = 0;
    while (at < n && (list[at].id != window_.FocusId() || list[at].Decorative())) ++at;
    // Without a focused control the search starts from the first entry, so the last control is the
    // first candidate.
    if (at == n) at = 0;
    for (std::size_t step = 1; step <= n; ++step) {
        // Adding n keeps the unsigned difference from dropping below zero.
        const ControlTemplate& previous = list[(at + n - step) % n];
        if (!previous.Decorative() && TakesFocus(previous.id)) {
            window_.UserFocus(previous.id);
            return;
        }
    }
}

// Returning true swallows the event, returning false lets the widget handle it as usual.
bool WindowView::eventFilter(QObject* watched, QEvent* event) {
    if (closing_) return false;
    if (watched == canvas_) {
        if (event->type() == QEvent::Resize) Grow();
        return false;
    }
    const auto found = ids_.find(watched);
    if (found == ids_.end()) return false;
    const int id = found->second;
    switch (event->type()) {
        // A mnemonic arrives as a Shortcut event and has to pass the same question as a mouse
        // press before the button acts on it.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Shortcut: {
            QWidget* w = Widget(id);
            if (!TakesFocus(id) || !w->isEnabled() || window_.Ended()) return false;
            if (window_.FocusId() != id && !RequestFocus(id)) return true;  // the press is dropped
            // The focus policy is Tab only, so Qt does not move the focus on a press; this does
            // it.
            if (!w->hasFocus()) FocusMoved(id);
            return false;
        }
        case QEvent::FocusIn:
            // These are focus changes the window already knows of or that we caused ourselves.
            if (redirecting_ || window_.FocusId() == id || window_.Ended()) return false;
            return StrayFocus(id, static_cast<QFocusEvent*>(event)->reason());
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Shift is left out of the mask, because Shift+Tab arrives as Key_Backtab and is
            // handled below.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
            // Swallowed, or Qt would move the focus along its own tab chain as well.
            if (key->key() == Qt::Key_Tab) {
                window_.UserTab();
                return true;
            }
            if (key->key() == Qt::Key_Backtab) {
                BackTab();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace falbrix::platform::qt
