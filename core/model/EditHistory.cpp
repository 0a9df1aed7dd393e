/*
 * Keeps two stacks of snapshots: Record pushes the state before an edit, and Undo and Redo pass
 * steps from one stack to the other through Take.
 */
#include "EditHistory.h"

#include <algorithm>

EditHistory::EditHistory(int limit)
    : m_limit(std::max(limit, 1))
{
}

void EditHistory::Record(const QString &text, const DeviceConfig &before, const DeviceConfig &after, bool typing)
{
    if (before == after)
        return;
    m_redo.clear();
    const bool joins = typing && m_typing && !m_undo.empty() && m_undo.back().Text == text;
    m_typing = typing;
    if (joins) {
        // Typed back to what it was before: no step is left.
        if (after == m_undo.back().Config) {
            m_undo.pop_back();
            // Otherwise the next character could join an older step of the same text.
            m_typing = false;
        }
        // The older step already holds the state before the first character, so nothing is added.
        return;
    }
    m_undo.push_back({text, before});
    while (int(m_undo.size()) > m_limit)
        m_undo.pop_front();
}

QString EditHistory::UndoText() const
{
    return m_undo.empty() ? QString() : m_undo.back().Text;
}

QString EditHistory::RedoText() const
{
    return m_redo.empty() ? QString() : m_redo.back().Text;
}

DeviceConfig EditHistory::Take(std::deque<Step> &from, std::deque<Step> &to, const DeviceConfig &current)
{
    if (from.empty())
        return current;
    Step step = std::move(from.back());
    from.pop_back();
    // The words go along, but the state stored is the one being left, which the opposite move
    // brings back.
    to.push_back({step.Text, current});
    step.Config.System.DeviceVersion = current.System.DeviceVersion;
    return step.Config;
}

DeviceConfig EditHistory::Undo(const DeviceConfig &current)
{
    m_typing = false;
    return Take(m_undo, m_redo, current);
}

DeviceConfig EditHistory::Redo(const DeviceConfig &current)
{
    m_typing = false;
    return Take(m_redo, m_undo, current);
}

void EditHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_typing = false;
}
