#include "FormLook.h"

#include <QPushButton>
#include <QStyle>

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

void FitButtonCaptions(QWidget *form)
{
    const QList<QPushButton *> buttons = form->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // The caption and the style's own margins; not sizeHint(), which
        // would also widen every button to the style's minimum.
        QStyle *style = button->style();
        const int needed = button->fontMetrics().horizontalAdvance(button->text())
                           + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                           + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (button->width() >= needed)
            continue;
        const int grow = needed - button->width();
        button->setGeometry(button->x() - grow / 2, button->y(), needed, button->height());
    }
}
