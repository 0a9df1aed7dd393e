#pragma once

#include <functional>

#include <QList>
#include <QObject>

#include "SameMixer.h"

class LineWorker;
class MixerReads;
class MixerState;
class MixerStateView;
class QWidget;
class TransferController;
struct ConfigPart;
struct DeviceConfig;

// Send Changes, and the check before it that the mixer is still the one
// whose settings are known: after a quiet spell the line may lead to the
// next mixer of a rack, which answers every command as the first did.
class SendChangesController final : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        // The parent of the box a live edit's check may bring up.
        QWidget &Widget;
        DeviceConfig &Config;
        MixerState &Mixer;
        MixerStateView &View;
        TransferController &Transfers;
        LineWorker &Worker;
        // Reads the mixer first when asked, and verifies what went.
        MixerReads &Reads;
    };

    SendChangesController(const Window &window, QObject *parent);

    // Send Changes: only what the mixer is not known to hold; "The QVR-1
    // already holds these settings." in the status bar when that is nothing.
    // When parts would go whole, asks first, and may read the mixer first.
    // With `verify` what went is read back and compared.
    void SendChanges(QWidget *parent, bool verify);

    // Asks the mixer whether it is the one whose settings are known
    // (SameMixer), about the names of `parts`, which are about to go out:
    // an answer of another mixer, or none, forgets what is known, one of the
    // same confirms it. Then `then`, unless the check was cancelled or the
    // line lost. With the progress dialog, as a transfer.
    void CheckSameMixer(const QList<ConfigPart> &parts, std::function<void()> then);
    // The same on the line's queue, before a live edit of `part` that is
    // queued after it; the window stays editable. One at a time.
    void QueueSameMixerCheck(const ConfigPart &part);

private:
    // What the mixer's answers to a check mean for what is known; true when
    // it is the same one.
    bool TakeCheck(const SameMixer::Answer &answer);

    Window m_window;
    bool m_checkQueued = false;
};
