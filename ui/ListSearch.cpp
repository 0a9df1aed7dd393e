#include "ListSearch.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {

// How often a search that is due to end looks at the time: the time source
// may be one that a timer does not follow.
constexpr int PollMs = 50;

} // namespace

ListSearch::ListSearch(QObject *parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_now = [started] { return started->elapsed(); };
    m_poll->setSingleShot(true);
    connect(m_poll, &QTimer::timeout, this, &ListSearch::Poll);
}

void ListSearch::Watch(QComboBox *combo)
{
    combo->installEventFilter(this);
}

void ListSearch::SetTimeSource(TimeSource now)
{
    m_now = std::move(now);
}

bool ListSearch::IsSearchKey(const QKeyEvent &key)
{
    // What a closed list takes as the start of an entry; a blank opens it.
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint() && text != QStringLiteral(" ")
           && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool ListSearch::eventFilter(QObject *watched, QEvent *event)
{
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (IsSearchKey(*static_cast<QKeyEvent *>(event)) && !combo->isEditable()) {
            Type(combo, static_cast<QKeyEvent *>(event)->text());
            return true;
        }
        // Enter, the arrows, any other key: what was found is chosen first.
        Finish();
        return false;
    case QEvent::ShortcutOverride:
        // A shortcut (Undo, Send Changes) acts on the value chosen.
        if (!IsSearchKey(*static_cast<QKeyEvent *>(event)))
            Finish();
        return false;
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        Finish();
        return false;
    default:
        return false;
    }
}

void ListSearch::Type(QComboBox *combo, const QString &text)
{
    const qint64 now = m_now();
    const bool goingOn = m_combo == combo && now - m_lastKeyMs <= QApplication::keyboardInputInterval();
    bool skipShown = false;
    if (!goingOn) {
        // One that ended unseen is chosen before the next begins.
        Finish();
        m_combo = combo;
        m_startIndex = combo->currentIndex();
        m_typed = text;
        skipShown = combo->currentIndex() >= 0;
    } else {
        m_typed += text;
    }
    m_lastKeyMs = now;

    // The same key again and again steps to the next entry beginning with it.
    const bool sameKey = m_typed.size() > 1 && m_typed.count(m_typed.back()) == m_typed.size();
    const QString searched = sameKey ? m_typed.left(1) : m_typed;
    const int count = combo->count();
    if (count > 0) {
        int start = std::max(combo->currentIndex(), 0);
        if (skipShown || sameKey)
            start = (start + 1) % count;
        for (int k = 0; k < count; ++k) {
            const int n = (start + k) % count;
            if (combo->itemText(n).startsWith(searched, Qt::CaseInsensitive)) {
                combo->setCurrentIndex(n);
                break;
            }
        }
    }
    m_poll->start(PollMs);
}

void ListSearch::Poll()
{
    if (!m_combo)
        return;
    const qint64 quiet = m_now() - m_lastKeyMs;
    const qint64 interval = QApplication::keyboardInputInterval();
    if (quiet > interval) {
        Finish();
        return;
    }
    m_poll->start(int(std::clamp<qint64>(interval - quiet + 1, 1, PollMs)));
}

void ListSearch::Finish()
{
    m_poll->stop();
    const QPointer<QComboBox> combo = m_combo;
    m_combo.clear();
    m_typed.clear();
    if (combo && combo->currentIndex() != m_startIndex)
        emit combo->activated(combo->currentIndex());
}
