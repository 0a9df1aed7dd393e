/*
 * Asks the layout for less width than the text may need, then paints whichever form of the text
 * fits the width it was given. The two size hints set the bounds, and a filter on the parent
 * renews them when the bar is resized. ShownText() makes the choice between whole, short and cut
 * text, and both painting and the tooltip rely on it, so they agree on whether something is
 * hidden.
 */
#include "StatusLabel.h"

#include <algorithm>

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

StatusLabel::StatusLabel(const QString &objectName, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    // A panel of its own, as the parts of a status bar have always looked,
    // so that the parts read apart.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMargin(1);
    setContentsMargins(3, 0, 3, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize StatusLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int few = m_least > 0 ? fontMetrics().averageCharWidth() * m_least
                                : fontMetrics().horizontalAdvance(QStringLiteral("QVR…"));
    const int whole = fontMetrics().horizontalAdvance(text());
    // A text narrower than the usual minimum asks only for itself: 20 pixels of text against a
    // minimum of 30 gives 20, plus margins and frame.
    size.setWidth(std::min(whole, few) + margins.left() + margins.right() + 2 * margin() + frameWidth() * 2);
    return size;
}

void StatusLabel::SetLeast(int characters)
{
    m_least = characters;
    updateGeometry();
}

QSize StatusLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    if (m_mostShare > 0 && parentWidget()) {
        // Beyond its share only as far as its short form needs, where the
        // whole text does not fit in it.
        int most = int(parentWidget()->width() * m_mostShare);
        // With a bar of 1000 pixels and a share of 0.3, most is 300. A whole text of 500 then asks
        // for 300, or for 350 if its short form takes 340 and the chrome around it 10.
        if (!ShortText().isEmpty() && size.width() > most) {
            const int chrome = size.width() - fontMetrics().horizontalAdvance(text());
            most = std::max(most, fontMetrics().horizontalAdvance(ShortText()) + chrome);
        }
        // Never below the minimum hint, even when the share of a narrow bar is smaller than that.
        size.setWidth(std::max(std::min(size.width(), most), minimumSizeHint().width()));
    }
    return size;
}

void StatusLabel::SetTexts(const QString &whole, const QString &shortText)
{
    m_short = shortText == whole ? QString() : shortText;
    m_shortOf = whole;
    setText(whole);
    // setText() does nothing when the text is unchanged, so a new short form alone needs these
    // calls to be laid out and painted.
    updateGeometry();
    update();
}

void StatusLabel::SetMostShare(double share)
{
    // The filter goes on the parent of this moment, so the label must already be in its bar.
    // Calling this again does not make the filter run twice.
    m_mostShare = share;
    // What it asks for follows the bar's width.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    updateGeometry();
}

bool StatusLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        updateGeometry();
    return QLabel::eventFilter(watched, event);
}

QString StatusLabel::ShownText() const
{
    const int room = contentsRect().width() - 2 * margin();
    if (ShortText().isEmpty() || fontMetrics().horizontalAdvance(text()) <= room)
        return fontMetrics().elidedText(text(), Qt::ElideRight, room);
    return fontMetrics().elidedText(ShortText(), Qt::ElideRight, room);
}

bool StatusLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (ShownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void StatusLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // An empty part shows as room, not as an empty panel.
    if (text().isEmpty())
        return;
    drawFrame(&painter);
    // This is the width ShownText() measures against; the two must stay equal or the text would be
    // cut wrongly.
    const QRect room = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}
