#pragma once

#include <deque>

#include <QString>

#include "DeviceConfig.h"

// Undo and redo for the configuration the pages edit. A step keeps the
// whole configuration as it was before the step, with the words the Edit
// menu names it by ("Zone 3 Level", "Read QVR1", "Open lobby.qvx"): a
// DeviceConfig is a few hundred bytes, so a snapshot costs less than
// describing the change, and undoing a read-back or a file is no different
// from undoing one level.
//
// At most Limit() steps are kept; the oldest go first. A new step drops
// whatever could be redone. A step that changes nothing is no step.
class EditHistory
{
public:
    static constexpr int DefaultLimit = 200;

    explicit EditHistory(int limit = DefaultLimit);

    // A step from `before` to `after`, named `text`. With `typing` (the
    // characters of a name as they are typed) it joins the step before when
    // that was typing of the same name too and nothing came between, so a
    // name typed in full is undone in one; typing that ends where that step
    // began leaves no step.
    void Record(const QString &text, const DeviceConfig &before, const DeviceConfig &after, bool typing = false);
    // The next step starts a step of its own, also when it is typing of the
    // same name (the name edit lost the focus meanwhile).
    void EndTyping() { m_typing = false; }

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The words of the step an undo or a redo would take; empty when none.
    QString UndoText() const;
    QString RedoText() const;

    // The configuration before the last step, given `current`, the one the
    // pages show now, which a redo then brings back. The mixer's version is
    // no edit: both keep the version in `current`. Without a step to take,
    // `current` as it is.
    DeviceConfig Undo(const DeviceConfig &current);
    DeviceConfig Redo(const DeviceConfig &current);

    void Clear();
    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }
    int Limit() const { return m_limit; }

private:
    struct Step
    {
        QString Text;
        DeviceConfig Config;
    };

    static DeviceConfig Take(std::deque<Step> &from, std::deque<Step> &to, const DeviceConfig &current);

    int m_limit;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    bool m_typing = false;
};
