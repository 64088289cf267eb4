/*
 * Draws a button from SVG resources loaded once in the constructor. Painting and ShownPicture both
 * go through Current, so the number reported matches the picture drawn; with no picture to draw,
 * the style paints a push button instead.
 */
#include "platform/qt/picture_button.h"

#include <QFile>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QSvgRenderer>

namespace falbrix::platform::qt {

namespace {

// Null for a missing or unreadable picture, which callers take as a state without its own picture.
std::unique_ptr<QSvgRenderer> LoadPicture(const QString& name) {
    const QString path = PicturePath(name);
    if (!QFile::exists(path)) return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(path);
    if (!renderer->isValid()) return nullptr;
    return renderer;
}

}  // namespace

QString PicturePath(const QString& name) {
    return ":/pictures/" + name + ".svg";
}

PictureButton::PictureButton(int id, const QString& tooltip, QWidget* parent,
                             const QString& picture)
    : QAbstractButton(parent), id_(id) {
    if (picture.isEmpty()) {
        // For id 20 these are 1020, 3020 and 5020.
        normal_ = LoadPicture(QString::number(1000 + id));
        pressed_ = LoadPicture(QString::number(3000 + id));
        focused_ = LoadPicture(QString::number(5000 + id));
    } else {
        // The pressed and focused pictures stay null, so Current falls back to this one in every
        // state.
        normal_ = LoadPicture(picture);
        named_ = true;
    }
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

PictureButton::~PictureButton() = default;

bool PictureButton::HasPictures() const {
    return normal_ != nullptr;
}

// Pressed is tested before focused, because a button being clicked often has both states. The
// number is set on every path; a named picture reports 0, having no number of its own.
QSvgRenderer* PictureButton::Current(int* number) const {
    // A missing pressed or focused picture falls back to the normal one.
    if (isDown() && pressed_) {
        *number = 3000 + id_;
        return pressed_.get();
    }
    if (hasFocus() && focused_) {
        *number = 5000 + id_;
        return focused_.get();
    }
    *number = normal_ && !named_ ? 1000 + id_ : 0;
    return normal_.get();
}

int PictureButton::ShownPicture() const {
    int number = 0;
    Current(&number);
    return number;
}

QSize PictureButton::sizeHint() const {
    // The size follows the normal picture alone, so it does not jump when the state changes.
    if (normal_) return normal_->defaultSize();
    return QSize(32, 32);
}

void PictureButton::paintEvent(QPaintEvent*) {
    int number = 0;
    QSvgRenderer* picture = Current(&number);
    if (!picture) {
        QStylePainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        // The button's own text comes first, if it has been given one.
        option.text = text().isEmpty() ? toolTip() : text();
        if (isDown()) option.state |= QStyle::State_Sunken;
        if (hasFocus()) option.state |= QStyle::State_HasFocus;
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // There is no separate disabled picture, so the current one is drawn faded.
    if (!isEnabled()) painter.setOpacity(0.4);
    picture->render(&painter, QRectF(rect()));
}

}  // namespace falbrix::platform::qt
