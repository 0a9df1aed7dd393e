#pragma once

#include <QObject>

#include "Transfers.h"

class QAction;
class QWidget;
class TSendDlg;
class TransferController;

// What the Mixer menu has beyond the actions it shares with the buttons
// below the pages (the window's table of actions): the Verify After Send
// item, which is the Verify box of Send All's confirmation under another
// name, Send Again while the last send left something to send again, and
// the question asked before the commands that change more of the mixer than
// the pages' settings.
class MixerMenu final : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        // The question's parent.
        QWidget &Widget;
        TSendDlg &SendDialog;
        TransferController &Transfers;
        QAction *VerifyItem;
        QAction *SendAgainItem;
    };

    MixerMenu(const Window &window, QObject *parent);

    // Asks first where the transfer of `kind` asks (Reset QVR1, Set
    // Defaults), with No as the default answer; true when it may go.
    bool Confirm(Transfers::Kind kind);
    // What the Verify box and the Verify After Send item say.
    bool Verify() const;

private:
    Window m_window;
};
