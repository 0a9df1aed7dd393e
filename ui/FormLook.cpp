/*
 * Builds the forms' fonts, sized in pixels so that the screen's logical DPI does not change them.
 */
#include "FormLook.h"

QFont DialogFont(const QString &family, int pixelSize, QFontDatabase::SystemFont fallback)
{
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    font.setPixelSize(pixelSize);
    return font;
}

QFont FormFont()
{
    return DialogFont(QStringLiteral("MS Sans Serif"), 11);
}
