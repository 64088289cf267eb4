/*
 * Turns a template's font and layout numbers into Qt's terms: TemplateFont picks the font,
 * DialogUnits measures it once, and Scale converts coordinates from those measurements.
 */
#include "platform/qt/dialog_units.h"

#include <QFontMetrics>

namespace falbrix::platform::qt {

QFont TemplateFont(const FontSpec& fontSpec, const QFont& fallback) {
    QFont font = fallback;
    if (fontSpec.face == "MS Sans Serif" || fontSpec.face == "Helv") {
        font = QFont("Liberation Sans");
        font.setStyleHint(QFont::SansSerif);
    } else if (fontSpec.face == "Courier New" || fontSpec.face == "Courier") {
        font = QFont("Liberation Mono");
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else if (!fontSpec.face.empty()) {
        font = QFont(QString::fromStdString(fontSpec.face));
    }
    font.setPointSizeF(fontSpec.points > 0 ? fontSpec.points : fallback.pointSizeF());
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    // The average width of the 52 letters, rounded the way the old windowing
    // system rounded it, and the full character height.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Halves with rounding up: letters 390 pixels wide together give 15, then (15 + 1) / 2 = 8.
    averageWidth_ = (letters / 26 + 1) / 2;
    height_ = metrics.height();
}

int DialogUnits::Scale(int units, int base, int divisor) {
    const long product = static_cast<long>(units) * base;
    const long half = divisor / 2;
    // Integer division cuts toward zero, so the half takes the product's sign: 50 units at base 7
    // over 4 give 352 / 4 = 88, and -50 give -88.
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace falbrix::platform::qt
