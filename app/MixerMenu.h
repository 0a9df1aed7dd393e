#pragma once

#include <functional>

#include <QObject>

#include "Transfers.h"

class QAction;
class QPushButton;
class QWidget;
class TLogoAppForm;
class TSendDlg;
class TransferController;

namespace Ui {
class TLogoAppForm;
}

// The Mixer menu: the same actions as the buttons below the pages (an item
// does what its button does, and only while that button is enabled), the
// Verify After Send item, which is the Verify box of Send All's
// confirmation under another name, and the question asked before the
// commands that change more of the mixer than the pages' settings.
class MixerMenu final : public QObject
{
    Q_OBJECT

public:
    MixerMenu(TLogoAppForm &window, Ui::TLogoAppForm &ui, TSendDlg &sendDialog, TransferController &transfers);

    // Asks first where the transfer of `kind` asks (Reset QVR1, Set
    // Defaults), with No as the default answer; true when it may go.
    bool Confirm(Transfers::Kind kind);
    // What the Verify box and the Verify After Send item say.
    bool Verify() const;

private:
    struct Item
    {
        QAction *Action;
        QPushButton *Button;
        std::function<void()> Handler;
    };

    QWidget &m_window;
    TSendDlg &m_sendDialog;
    TransferController &m_transfers;
    QAction *m_verifyItem;
};
