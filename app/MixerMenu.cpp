#include "MixerMenu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "Outcome.h"
#include "TLogoAppForm.h"
#include "TSendDlg.h"
#include "TransferController.h"
#include "ui_TLogoAppForm.h"

MixerMenu::MixerMenu(TLogoAppForm &window, Ui::TLogoAppForm &ui, TSendDlg &sendDialog, TransferController &transfers)
    : QObject(&window)
    , m_window(window)
    , m_sendDialog(sendDialog)
    , m_transfers(transfers)
    , m_verifyItem(ui.VerifyAfterSendItem)
{
    // Keys for the day's commonest steps, clear of the File and Edit menus'
    // Ctrl keys and of the log's Ctrl+F.
    const QList<Item> items = {
        {ui.MixerGetVersionItem, ui.VersionButton, [&window] { window.VersionButtonClick(); }},
        {ui.MixerSendAllItem, ui.SendButton, [&window] { window.SendButtonClick(); }},
        {ui.MixerReadQvr1Item, ui.ReadQvr1Button, [&window] { window.ReadQvr1ButtonClick(); }},
        {ui.MixerSetDefaultsItem, ui.SetDefaultButton, [&window] { window.SetDefaultButtonClick(); }},
        {ui.MixerResetItem, ui.ResetButton, [&window] { window.ResetButtonClick(); }},
    };
    for (const Item &item : items) {
        connect(item.Action, &QAction::triggered, this, [item] {
            if (item.Button->isEnabled())
                item.Handler();
        });
    }
    // Send Again: what the last send left refused or without an answer,
    // while Send All could go.
    QAction *again = ui.MixerSendAgainItem;
    QPushButton *send = ui.SendButton;
    connect(again, &QAction::triggered, &transfers, [&transfers, send] {
        if (send->isEnabled())
            transfers.AskSendAgain();
    });
    connect(&transfers, &TransferController::SendAgainChanged, again, &QAction::setEnabled);
    connect(ui.MixerMenu, &QMenu::aboutToShow, this, [items, again, send, &transfers] {
        for (const Item &item : items)
            item.Action->setEnabled(item.Button->isEnabled());
        again->setEnabled(send->isEnabled() && !transfers.SendAgainOffered().isEmpty());
    });

    m_verifyItem->setChecked(m_sendDialog.Verify());
    connect(m_verifyItem, &QAction::toggled, &m_sendDialog, &TSendDlg::SetVerify);
    connect(&m_sendDialog, &TSendDlg::VerifyChanged, m_verifyItem, &QAction::setChecked);
}

bool MixerMenu::Confirm(Transfers::Kind kind)
{
    const QString question = Outcome::QuestionBefore(kind);
    if (question.isEmpty())
        return true;
    if (m_transfers.IsRunning())
        return false;
    return QMessageBox::question(&m_window, Transfers::Title(kind), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

bool MixerMenu::Verify() const
{
    return m_sendDialog.Verify();
}
