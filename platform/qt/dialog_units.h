// Template fonts and dialog units. A template places its controls in dialog
// units of its own font: a quarter of the average character width across,
// an eighth of the character height down.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/templates.h"

namespace falbrix::platform::qt {

// The Qt font for a template font. The faces the templates name are mapped
// to the fonts this system has: a sans font for "MS Sans Serif", the
// metric-compatible "Liberation Mono" for "Courier New". Points are kept; an
// empty face or zero points take the fallback's.
QFont TemplateFont(const FontSpec& fontSpec, const QFont& fallback);

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int averageWidth, int height) : averageWidth_(averageWidth), height_(height) {}

    int AverageWidth() const { return averageWidth_; }
    int Height() const { return height_; }
    int X(int units) const { return Scale(units, averageWidth_, 4); }
    int Y(int units) const { return Scale(units, height_, 8); }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }

  private:
    // units * base / divisor, rounded half away from zero.
    static int Scale(int units, int base, int divisor);

    int averageWidth_;
    int height_;
};

}  // namespace falbrix::platform::qt
