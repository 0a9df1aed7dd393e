#include "FormLook.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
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

namespace {

void FitButtonsNow(QWidget *form)
{
    const QList<QPushButton *> buttons = form->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // The caption and the style's own margins; under the skin's style
        // sheet, whose padding no pixel metric reports, what the button
        // itself asks for.
        QStyle *style = button->style();
        int needed = button->fontMetrics().horizontalAdvance(button->text())
                     + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                     + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (!qApp->styleSheet().isEmpty())
            needed = qMax(needed, button->sizeHint().width());
        if (button->width() >= needed)
            continue;
        const int grow = needed - button->width();
        button->setGeometry(button->x() - grow / 2, button->y(), needed, button->height());
    }
    // A grown button must not run into its neighbour on the same row.
    constexpr int Gap = 6;
    QList<QPushButton *> row = buttons;
    std::sort(row.begin(), row.end(), [](const QPushButton *a, const QPushButton *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    for (qsizetype i = 1; i < row.size(); ++i) {
        QPushButton *left = row.at(i - 1);
        QPushButton *right = row.at(i);
        const int overlap = left->geometry().right() + Gap - right->x() + 1;
        if (left->y() == right->y() && overlap > 0)
            right->move(right->x() + overlap, right->y());
    }
}

// The face and padding of a caption are known only once the form is
// polished, and change when the skin is switched: fit again then.
class CaptionFitter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::StyleChange)
            FitButtonsNow(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void FitButtonCaptions(QWidget *form)
{
    FitButtonsNow(form);
    form->installEventFilter(new CaptionFitter(form));
}
