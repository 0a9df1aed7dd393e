/*
 * Keeps the Verify After Send item and the send dialog's Verify box alike, enables Send Again as
 * the transfers report it, and asks before the transfers that have a question.
 */
#include "MixerMenu.h"

#include <QAction>
#include <QMessageBox>

#include "Outcome.h"
#include "TSendDlg.h"
#include "TransferController.h"

MixerMenu::MixerMenu(const Window &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    connect(&window.Transfers, &TransferController::SendAgainChanged, window.SendAgainItem, &QAction::setEnabled);
    // Set before the connections are made, so the starting value is not sent back to the dialog.
    window.VerifyItem->setChecked(window.SendDialog.Verify());
    connect(window.VerifyItem, &QAction::toggled, &window.SendDialog, &TSendDlg::SetVerify);
    connect(&window.SendDialog, &TSendDlg::VerifyChanged, window.VerifyItem, &QAction::setChecked);
}

bool MixerMenu::Confirm(Transfers::Kind kind)
{
    const QString question = Outcome::QuestionBefore(kind);
    if (question.isEmpty())
        return true;
    // Refused without asking while a transfer runs.
    if (m_window.Transfers.IsRunning())
        return false;
    return QMessageBox::question(&m_window.Widget, Transfers::Title(kind), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

bool MixerMenu::Verify() const
{
    return m_window.SendDialog.Verify();
}
