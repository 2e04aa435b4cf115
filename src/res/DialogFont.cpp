/*
 * Picks the font a dialog template names, adding installed fallback families that carry Japanese
 * glyphs, and derives the dialog base units from that font. BuildDialog uses those units to
 * convert template coordinates into pixels.
 */
#include "res/DialogFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace res {

namespace {

// Families that carry the Japanese glyphs, most preferred first.
const QStringList& CjkFallbacks()
{
    static const QStringList families = {
        QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("Noto Sans JP"),
        QStringLiteral("Source Han Sans JP"),
        QStringLiteral("IPAPGothic"),
        QStringLiteral("IPAGothic"),
        QStringLiteral("VL PGothic"),
        QStringLiteral("TakaoPGothic"),
        QStringLiteral("Droid Sans Fallback"),
        QStringLiteral("WenQuanYi Zen Hei"),
    };
    return families;
}

} // namespace

QFont DialogFont(const QString& family, int pointSize)
{
    // The requested family comes first only if it is installed; the fallbacks keep the order of
    // the list.
    QStringList families;
    if (QFontDatabase::hasFamily(family))
        families << family;
    for (const QString& fallback : CjkFallbacks()) {
        if (QFontDatabase::hasFamily(fallback))
            families << fallback;
    }
    // If none of the families is installed, the requested name is kept anyway, so Qt's own font
    // matching chooses a substitute.
    if (families.isEmpty())
        families << family;

    QFont font;
    font.setFamilies(families);
    font.setPointSize(pointSize);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    // The average width of the 52 Latin letters, rounded, as the platform
    // measures a dialog font.
    static const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(letters);
    // The letters' width divided by 26 is twice the average width; adding 1 and halving rounds it.
    // For example, 338 pixels gives 338/26 = 13, then (13+1)/2 = 7, which is 6.5 rounded up.
    const int averageWidth = (width / 26 + 1) / 2;
    // Neither unit is allowed to be 0, so dialog-unit conversions never collapse everything to
    // zero size.
    return { averageWidth > 0 ? averageWidth : 1, metrics.height() > 0 ? metrics.height() : 1 };
}

} // namespace res
