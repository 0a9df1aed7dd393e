#pragma once

#include <QLabel>

// A part of the status bar. Its text is kept whole (text() returns all of
// it), but where the bar has no room for it the label shows as much as fits
// with an ellipsis, rather than widen the window or push the other parts
// off; the whole text is then its tooltip, unless it was given one of its
// own.
class StatusLabel final : public QLabel
{
public:
    explicit StatusLabel(const QString &objectName, QWidget *parent = nullptr);

    // Room for an ellipsis and a few characters, or for `least` characters
    // where SetLeast gave that: the bar may shrink the label that far, and
    // no further.
    QSize minimumSizeHint() const override;
    void SetLeast(int characters);
    // At most `share` of the status bar's width (0 to 1; 0: no limit), so
    // that a part beside the bar's messages and hints leaves room for them.
    QSize sizeHint() const override;
    void SetMostShare(double share);

    // The whole text, and a shorter form of it for where the whole does not
    // fit (empty: none). The short form then shows, cut only where even it
    // does not fit, and the whole text is the tooltip.
    void SetTexts(const QString &whole, const QString &shortText);
    // Empty once setText() gave the label another text.
    QString ShortText() const { return text() == m_shortOf ? m_short : QString(); }

    // The text as it shows now: whole, its short form, or cut to the
    // label's width.
    QString ShownText() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_short;
    QString m_shortOf; // the whole text m_short belongs to
    int m_least = 0;
    double m_mostShare = 0;
};
