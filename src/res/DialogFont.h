#pragma once

#include <QFont>
#include <QString>

namespace res {

// The font a dialog template names, or a CJK-capable family in its place
// when the template's family ("MS Shell Dlg", "MS UI Gothic") is not
// installed, so that the Japanese texts render.
QFont DialogFont(const QString& family, int pointSize);

// Dialog base units of a font: the average character width and the
// character height in pixels, as dialog units are measured against.
struct DialogBaseUnits {
    int x;
    int y;
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Converts dialog units to pixels: x * baseX / 4, y * baseY / 8.
inline int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base)
{
    return units * base.x / 4;
}
inline int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base)
{
    return units * base.y / 8;
}

} // namespace res
