// A picture button: its own picture for the normal, the pressed and the
// focused state (resources 1000 + id, 3000 + id, 5000 + id), or one named
// picture for all three. Without its pictures it is drawn as a plain button
// labelled with its tooltip.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace falbrix::platform::qt {

// The resource path of a picture by name ("Logo", "1020").
QString PicturePath(const QString& name);

class PictureButton : public QAbstractButton {
  public:
    PictureButton(int id, const QString& tooltip, QWidget* parent, const QString& picture = {});
    ~PictureButton() override;

    bool HasPictures() const;
    // Which picture the button shows now: 1000 + id, 3000 + id or 5000 + id,
    // or 0 when it has none and shows its label (or shows its named picture).
    int ShownPicture() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSvgRenderer* Current(int* number) const;

    int id_;
    bool named_ = false;
    std::unique_ptr<QSvgRenderer> normal_, pressed_, focused_;
};

}  // namespace falbrix::platform::qt
