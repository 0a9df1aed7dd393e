#include "PortController.h"

#include <memory>

#include <QAction>
#include <QActionGroup>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include "CommandChannel.h"
#include "FindQvr1Dialog.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "PortDevicesDialog.h"
#include "PortList.h"
#include "PortNames.h"
#include "PortWatcher.h"
#include "ReadBack.h"
#include "StatusLabel.h"
#include "TransferController.h"
#include "TransferDialog.h"
#include "TransferReport.h"
#include "Transfers.h"

PortController::PortController(LineWorker &worker, const QList<QAction *> &portItems, QStatusBar &bar, QWidget *window,
                               std::function<bool()> lineFree)
    : QObject(window)
    , m_worker(worker)
    , m_window(window)
    , m_portItems(new QActionGroup(this))
    , m_label(new StatusLabel(QStringLiteral("ConnectionStatusLabel"), window))
    , m_watcher(new PortWatcher(worker, std::move(lineFree), this))
    , m_bar(bar)
{
    for (QAction *item : portItems)
        m_portItems->addAction(item);
    ShowPortDevices();
    bar.addPermanentWidget(m_label);
    m_label->SetMostShare(0.28);
    connect(m_watcher, &PortWatcher::Back, this, &PortController::PortIsBack);
}

int PortController::CheckedPort() const
{
    const QList<QAction *> items = m_portItems->actions();
    for (int n = 0; n < items.size(); ++n) {
        if (items.at(n)->isChecked())
            return n + 1;
    }
    return 0;
}

void PortController::ShowPortDevices()
{
    // The caption stays "Com1"; what it opens shows when pointed at.
    const QList<QAction *> items = m_portItems->actions();
    for (int n = 0; n < items.size(); ++n) {
        const QString device = PortDevice(n + 1);
        const QString tip = device == PortName(n + 1) || device.isEmpty()
                                ? PortName(n + 1)
                                : QStringLiteral("%1: %2").arg(PortName(n + 1), device);
        items.at(n)->setToolTip(tip);
        items.at(n)->setStatusTip(tip);
    }
}

void PortController::CheckPortItem(int port)
{
    m_portItems->actions().at(port - 1)->setChecked(true);
}

void PortController::SetFastLineItem(QAction *item)
{
    m_fastLineItem = item;
    item->setCheckable(true);
    connect(item, &QAction::toggled, this, [this](bool fast) {
        const int port = CheckedPort();
        if (port == 0)
            return;
        SetPortFastLine(port, fast);
        UseFastLine(fast);
    });
}

void PortController::UseFastLine(bool fast)
{
    m_worker.SetFastLine(fast);
    m_connection.SetFastLine(fast);
    ShowStatus();
}

void PortController::OpenPort(int port, std::function<void(const PortOpening &)> done)
{
    // The line's pacing is that of the port, from its first read on.
    const bool fast = PortFastLine(port);
    if (m_fastLineItem) {
        const QSignalBlocker quiet(m_fastLineItem);
        m_fastLineItem->setChecked(fast);
    }
    m_worker.SetFastLine(fast);
    m_connection.SetFastLine(fast);
    // The port belongs to the line thread; opening it is a job like any
    // other, queued behind whatever the line is doing, and the window goes on
    // meanwhile (a network device server may take seconds to answer).
    auto opening = std::make_shared<PortOpening>();
    opening->Port = port;
    // What the port was to open, for a port that cannot name its device
    // (one that failed, or a line without a device name).
    const QString assigned = PortDevice(port);
    m_worker.Queue(
        [port, opening](CommandChannel &channel) {
            LinePort &line = channel.Port();
            opening->Opened = line.Open(port);
            opening->Device = line.Device();
            if (!opening->Opened)
                opening->Reason = line.OpenError();
            else
                channel.ResetLoss();
            return opening->Opened ? Result::Success() : Result::Failure(opening->Reason);
        },
        this,
        [this, opening, assigned, done = std::move(done)](const Result &) {
            if (opening->Device.isEmpty())
                opening->Device = assigned;
            m_connection.PortOpened(*opening);
            ShowStatus();
            if (done)
                done(*opening);
            emit PortOpened(opening->Port, opening->Opened);
        });
}

void PortController::ShowStatus()
{
    const QString text = m_connection.Text();
    m_label->SetTexts(text, m_connection.ShortText());
    m_label->setToolTip(text);
}

void PortController::Choose(int port)
{
    // The check mark stays on the chosen item whether or not it opens.
    CheckPortItem(port);
    // Another port may lead to another mixer, which live mode must not
    // write to unasked.
    m_watcher->Stop();
    emit PortChanging();
    OpenPort(port, [this, port](const PortOpening &opening) {
        if (opening.Opened) {
            if (!m_openFailureMessage.isEmpty() && m_bar.currentMessage() == m_openFailureMessage)
                m_bar.clearMessage();
            m_openFailureMessage.clear();
            return;
        }
        // The box keeps its words; the device and the system's reason show
        // beside it. Shown once the box is up: the widget under the mouse
        // clears the status bar's message as the box takes the input.
        m_openFailureMessage = m_connection.OpenFailure();
        QTimer::singleShot(0, this, [this] { m_bar.showMessage(m_openFailureMessage); });
        QMessageBox::critical(m_window, QStringLiteral("Error"), QStringLiteral("Cannot connect on ") + PortName(port));
    });
}

void PortController::EditPortDevices()
{
    PortDevicesDialog dialog(m_window, m_systemPorts);
    QStringList devices;
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n)
        devices << PortDevice(n);
    dialog.SetDevices(devices);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.Devices();
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n)
        SetPortDevice(n, chosen.value(n - 1));
    ShowPortDevices();
    // The line must not stay on the device the checked port stood for.
    const int checked = CheckedPort();
    if (checked != 0 && PortDevice(checked) != devices.value(checked - 1))
        Choose(checked);
}

void PortController::FindQvr1(TransferController &transfers)
{
    if (transfers.IsRunning())
        return;
    QStringList assigned;
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n)
        assigned << PortDevice(n);
    const QList<PortProbe::Candidate> candidates =
        PortList::Ports(m_systemPorts ? m_systemPorts() : QList<PortList::SystemPort>(), assigned);
    auto answers = std::make_shared<QList<PortProbe::Answer>>();
    LineWorker *worker = &m_worker;
    // Every port is asked as the described line paces it: a fast line is
    // the user's choice for one port, not for those being looked through.
    const qint64 eachMs = CommandChannel::ExchangeBudgetMs(CommandChannel::Frame(ReadBack::VersionQuery));
    const int inUse = CheckedPort();
    // A job on the line like a transfer: it never runs beside one, and the
    // port the window holds is asked through its own channel.
    transfers.Run(
        Transfers::Title(Transfers::Kind::FindQvr1),
        [candidates, answers, worker, inUse](CommandChannel &channel) {
            // A lost line is asked too, opened anew: its device may be back.
            if (channel.IsLost() && inUse != 0)
                channel.Port().Open(inUse);
            channel.ResetLoss();
            PortProbe::ProbeLine line;
            line.LineClock = &channel.GetClock();
            line.OpenChannel = &channel;
            line.Stop = [&channel] { return channel.IsCancelled(); };
            // An exchange on the window's port counts itself.
            line.OnAsked = [worker](const PortProbe::Answer &answer) {
                if (!answer.OnOpenPort)
                    worker->CountStep();
            };
            *answers = PortProbe::Probe(candidates, line);
            return Result::Success();
        },
        int(candidates.size()), eachMs * candidates.size(),
        [this, answers](const TransferEnd &end) {
            if (end.Cancelled || !end.Status.Ok)
                return;
            // The port in use told its version as Get Version would have.
            QList<FindQvr1Dialog::Port> found;
            for (const PortProbe::Answer &answer : std::as_const(*answers)) {
                if (answer.OnOpenPort && answer.Answered) {
                    NoteVersion(answer.Version);
                    emit VersionFound(answer.Version);
                    m_watcher->Stop();
                }
                found << FindQvr1Dialog::Port{PortList::Line(answer.Where),
                                              PortProbe::Outcome(answer),
                                              answer.Answered,
                                              answer.OnOpenPort,
                                              answer.Where.Port,
                                              answer.Where.Device};
            }
            const int chosen = FindQvr1Dialog::Ask(m_window, found, CheckedPort(), !PortNamesAreDevices());
            if (chosen >= 0)
                UseFoundPort(answers->at(chosen));
        });
}

void PortController::UseFoundPort(const PortProbe::Answer &answer)
{
    if (answer.Where.Port != 0) {
        Choose(answer.Where.Port);
        return;
    }
    // The checked port now stands for the device the mixer answered on.
    const int checked = CheckedPort();
    SetPortDevice(checked, answer.Where.Device);
    ShowPortDevices();
    Choose(checked);
}

void PortController::NoteVersion(const QByteArray &version)
{
    m_connection.VersionReported(QString::fromLatin1(version), QTime::currentTime());
}

void PortController::TransferEnded(const TransferReport &line)
{
    m_connection.TransferEnded({line.Sent(), line.Answered() + line.Refused()}, QTime::currentTime());
    if (line.Lost) {
        emit LineLost();
        m_connection.LineLost(line.LostSaid);
        if (const int port = CheckedPort())
            m_watcher->Watch(port, PortDevice(port));
    }
    ShowStatus();
}

void PortController::PortIsBack(const PortOpening &opening)
{
    m_connection.PortBack(opening);
    emit LineBack();
    ShowStatus();
}
