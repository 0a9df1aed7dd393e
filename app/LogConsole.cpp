/*
 * Supplies the log window's header and save folder, decides when its console line takes input, and
 * sends what is typed there as a transfer of one command. An opened port, the end of a transfer
 * and a change of the main window's enabled state all lead to ShowAvailability. Entered checks the
 * body, runs it through the transfer dialog and hands what the exchange showed to CommandSent,
 * which either forgets the mixer's state or passes its version on.
 */
#include "LogConsole.h"

#include <memory>

#include <QEvent>
#include <QFileInfo>
#include <QWidget>

#include "CommandChannel.h"
#include "Console.h"
#include "MixerStateView.h"
#include "PortController.h"
#include "PortNames.h"
#include "ReadBack.h"
#include "TLogDlog.h"
#include "TransferDialog.h"

namespace {

const QString NoPort = QStringLiteral("No port is open: pick one in the Port menu.");
const QString Busy = QStringLiteral("Not while a transfer runs: wait for it to end.");

} // namespace

LogConsole::LogConsole(const Window &window, QObject *parent)
    : QObject(parent)
    , m_transfer(window.Transfer)
    , m_log(window.Log)
    , m_mainWindow(window.MainWindow)
    , m_ports(window.Ports)
    , m_view(window.View)
{
    // A function is handed over and not a finished header, so port, device and version are those
    // of the moment it is called.
    m_log.SetHeaderSource([this] {
        const int port = m_ports.CheckedPort();
        const ConnectionStatus &connection = m_ports.Connection();
        // The version of the last version reply the log holds, whichever
        // exchange asked it; the port's own knowledge where it holds none.
        QString version = connection.MixerVersion();
        const QByteArrayList lines = m_log.Lines();
        // Goes from the newest line back and stops at the first readable version; a line with the
        // marker but no readable version is passed over.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const qsizetype at = line->indexOf("<sy,vq");
            if (const QByteArray said = at < 0 ? QByteArray() : ReadBack::VersionOfReply(line->mid(at));
                !said.isEmpty()) {
                version = QString::fromLatin1(said);
                break;
            }
        }
        return LogHeader{port != 0 ? PortName(port) : QString(), connection.Device(), version};
    });
    m_log.SetFolderSource(
        [&file = window.ConfigFileName] { return file.isEmpty() ? QString() : QFileInfo(file).absolutePath(); });
    connect(&m_log, &TLogDlog::ConsoleCommandEntered, this, &LogConsole::Entered);
    connect(&m_transfer, &TransferDialog::Ended, this, &LogConsole::ShowAvailability);
    // A transfer disables the main window for as long as it runs.
    if (m_mainWindow)
        m_mainWindow->installEventFilter(this);
    ShowAvailability();
}

void LogConsole::PortOpened(int, bool opened)
{
    m_portOpen = opened;
    ShowAvailability();
}

bool LogConsole::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::EnabledChange)
        ShowAvailability();
    return QObject::eventFilter(watched, event);
}

void LogConsole::ShowAvailability()
{
    const bool busy = m_transfer.IsRunning() || (m_mainWindow && !m_mainWindow->isEnabled());
    // With no port open and a transfer running, the missing port is the reason given.
    m_log.SetConsoleAvailable(m_portOpen && !busy, !m_portOpen ? NoPort : Busy);
}

void LogConsole::Entered(const QString &typed)
{
    if (const QString refusal = Console::Refusal(typed); !refusal.isEmpty()) {
        m_log.ShowConsoleError(refusal);
        return;
    }
    if (!m_portOpen) {
        m_log.ShowConsoleError(NoPort);
        return;
    }
    const QByteArray body = typed.toLatin1();
    auto heard = std::make_shared<Console::Heard>();
    const bool started = m_transfer.Start(
        QStringLiteral("Send a Command"),
        [body, heard](CommandChannel &channel) {
            // A line lost before is tried again, as every transfer does.
            channel.ResetLoss();
            // The count before the send is the index of the exchange about to be made: with 7
            // before and 8 after, the reply is at 7. If the count has not grown, nothing was
            // exchanged and `heard` keeps its defaults.
            const qint64 number = channel.ExchangeCount();
            const Result sent = Console::Send(channel, body);
            if (channel.ExchangeCount() > number)
                *heard = Console::Judge(body, channel.ExchangeAt(number));
            return sent;
        },
        1, -1,
        [this, heard](const TransferEnd &end) {
            // After a failure the typed body stays in the console; it is cleared only when the
            // transfer ended well.
            if (!end.Status.Ok) {
                m_log.ShowConsoleError(end.Status.Message);
                return;
            }
            m_log.ClearConsole();
            // A cancelled transfer counts as one that may have changed the mixer, whatever the
            // exchange was judged to be.
            CommandSent(heard->KeepsMemory && !end.Cancelled, heard->Version);
        });
    if (!started)
        m_log.ShowConsoleError(Busy);
}

// A query of the program's own changes nothing on the mixer; its version,
// when it asked that, may show another mixer.
void LogConsole::CommandSent(bool keepsMemory, const QByteArray &version)
{
    if (!keepsMemory) {
        m_view.Forget();
        return;
    }
    if (!version.isEmpty()) {
        m_ports.NoteVersion(version);
        m_ports.ShowStatus();
        // The memory takes the version before the view is shown, so the view already reflects a
        // mixer found to be another one.
        m_view.Memory().VersionReported(version);
    }
    m_view.Show();
}
