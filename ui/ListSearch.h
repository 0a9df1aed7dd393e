#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QKeyEvent;
class QTimer;

// The keyboard search of the pages' lists, which picks the entry that
// begins with what was typed ("-15" in a list of levels), and reports the
// pick only once the user has chosen it: when the search ends
// (QApplication::keyboardInputInterval() after the last key), Enter or any
// other key is pressed, the list is clicked or opened, or the focus leaves
// it. Meanwhile the list shows where the search is, and the entries it
// passes on the way ("-11" on the way to "-15") reach nobody: the pages
// take a list's pick as the user's, and with Live on it would go to the
// mixer. A pick goes as the list's activated(), as a pick with the mouse or
// the arrow keys does; those still report every step.
//
// The search follows the one every Qt list makes: a new search starts after
// the entry shown, one going on from it, a key typed again and again steps
// through the entries that begin with it, and every search wraps around.
class ListSearch final : public QObject
{
public:
    using TimeSource = std::function<qint64()>;

    explicit ListSearch(QObject *parent);

    void Watch(QComboBox *combo);
    // Milliseconds from a fixed start, where the time between keys is read.
    void SetTimeSource(TimeSource now);
    // A search is going on, and what it found is not chosen yet.
    bool IsSearching() const { return !m_combo.isNull(); }
    // Ends the search under way: the entry it found counts as chosen.
    void Finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool IsSearchKey(const QKeyEvent &key);
    void Type(QComboBox *combo, const QString &text);
    // Ends the search once the time between keys has run out.
    void Poll();

    TimeSource m_now;
    QPointer<QComboBox> m_combo; // the list searched, while a search goes on
    QString m_typed;
    qint64 m_lastKeyMs = 0;
    int m_startIndex = -1; // the entry chosen before the search
    QTimer *m_poll;
};
