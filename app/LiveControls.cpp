/*
 * Keeps the menu item and the check box for Live in step with LiveMode, and asks what to do when
 * the pages and the mixer may differ at the start. Clicked() handles both directions of the
 * switch, and Show() then sets both controls from LiveMode::IsOn(). Signals from LiveMode come
 * back through UnitEnded() and ShowStopped(), which update the window. Sending the changes is not
 * done here but asked for by SendChangesAsked().
 */
#include "LiveControls.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "LiveMode.h"
#include "MixerState.h"
#include "MixerStateView.h"
#include "TransferController.h"
#include "TransferReport.h"

LiveControls::LiveControls(const Window &window, QWidget *parent)
    : QObject(parent)
    , m_window(window)
    , m_parent(parent)
{
    connect(&m_window.Live, &LiveMode::UnitEnded, this, &LiveControls::UnitEnded);
    connect(&m_window.Live, &LiveMode::StoppedByFailure, this, &LiveControls::ShowStopped);
}

void LiveControls::Clicked(bool checked)
{
    LiveMode &live = m_window.Live;
    // The clicked control has already changed its own tick, so each way out of this method calls
    // Show() to make both controls tell the real state.
    if (!checked) {
        Stop();
        return;
    }
    // While a transfer runs Live is not started; Show() takes the tick back.
    if (live.IsOn() || m_window.Transfers.IsRunning()) {
        Show();
        return;
    }
    // Live edits change one setting at a time: what the mixer holds beyond
    // them stays as it is.
    if (m_window.Mixer.DifferingParts(m_window.Config) > 0) {
        QMessageBox box(
            QMessageBox::Question, QStringLiteral("Live"),
            QStringLiteral("The pages and the QVR-1 may not agree: %1.").arg(m_window.Mixer.Summary(m_window.Config)),
            QMessageBox::NoButton, m_parent);
        box.setObjectName(QStringLiteral("LiveQuestionBox"));
        box.setInformativeText(QStringLiteral("Send the changes first, so that they agree before live edits go out, "
                                              "or send only the edits made from now on?"));
        // This button and the next have the same role, so they are told apart by pointer after
        // exec().
        QPushButton *sendChanges = box.addButton(QStringLiteral("Send Changes"), QMessageBox::AcceptRole);
        QPushButton *editsOnly = box.addButton(QStringLiteral("Edits only"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(sendChanges);
        // Both show what is being asked for, whichever was clicked.
        m_window.Item->setChecked(true);
        m_window.Box->setChecked(true);
        box.exec();
        if (box.clickedButton() == sendChanges) {
            // Live is on and shown before the signal goes out, so whoever answers it finds the
            // mode already started.
            live.Start();
            Show();
            emit SendChangesAsked();
            return;
        }
        // Cancel and Escape end here: Live was never started, and Show() clears the ticks set for
        // the question.
        if (box.clickedButton() != editsOnly) {
            Show();
            return;
        }
    }
    live.Start();
    Show();
}

void LiveControls::Stop()
{
    m_window.Live.Stop();
    Show();
}

// Both controls read the one source, so they cannot disagree after this call.
void LiveControls::Show()
{
    m_window.Item->setChecked(m_window.Live.IsOn());
    m_window.Box->setChecked(m_window.Live.IsOn());
}

void LiveControls::UnitEnded(const QString &words, const TransferReport &report)
{
    // The view is refreshed for a unit that failed as well as for one that went through; the
    // outcome text and the report follow.
    m_window.View.Show();
    m_window.Transfers.SetOutcomeText(QStringLiteral("Live: ") + words);
    emit LineHeard(report);
}

void LiveControls::ShowStopped(const QString &message)
{
    Show();
    // The window stays usable meanwhile: the edits are still on the pages.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Live"),
                                message
                                    + QStringLiteral("\n\nLive is off. The edits stay on the pages; Send Changes "
                                                     "sends what the QVR-1 is not known to hold."),
                                QMessageBox::Ok, m_parent);
    box->setObjectName(QStringLiteral("LiveStoppedBox"));
    // The box is on the heap because this method returns while it is still open. Closing it
    // deletes it, and its parent does so if the window goes first.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
