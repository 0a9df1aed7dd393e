#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "ConnectionStatus.h"
#include "PortList.h"
#include "PortProbe.h"

class LineWorker;
class PortWatcher;
class QAction;
class QActionGroup;
class QStatusBar;
class QWidget;
class StatusLabel;
class TransferController;
struct TransferReport;

// The port the window talks on: the Port menu's COM1 to COM4, opening one
// on the line thread, the status bar's words about it and the mixer on it,
// looking for a lost line until it is back, the devices COM1 to COM4
// stand for, and Find QVR-1.
class PortController final : public QObject
{
    Q_OBJECT

public:
    // `lineFree` says whether nothing runs on the line, so that a lost
    // port may be looked for.
    PortController(LineWorker &worker, const QList<QAction *> &portItems, QStatusBar &bar, QWidget *window,
                   std::function<bool()> lineFree);

    // The port whose Port menu item is checked, 1-4, or 0 when none is.
    int CheckedPort() const;
    // Port > Fast Line: checked while the port in use is taken as a fast
    // line, stored per port; it follows the port as another is opened.
    void SetFastLineItem(QAction *item);
    void CheckPortItem(int port);
    // Opens COM`port` on the line thread; `done` hears how that went.
    void OpenPort(int port, std::function<void(const PortOpening &)> done = {});
    // A port picked in the menu (or by Find QVR-1): checked whether or not
    // it opens, and a box when it does not.
    void Choose(int port);
    // Port > Port Devices...
    void EditPortDevices();
    // Each Port item's tooltip and status tip name the device it opens.
    void ShowPortDevices();
    // Port > Find QVR-1..., a job on the line like a transfer.
    void FindQvr1(TransferController &transfers);
    // The connection as the status bar shows it: port, device, mixer version.
    const ConnectionStatus &Connection() const { return m_connection; }
    void SetSystemPorts(PortList::SystemPortLister lister) { m_systemPorts = std::move(lister); }

    // The mixer told its version at `version` (Get Version, Find QVR-1);
    // ShowStatus() shows it.
    void NoteVersion(const QByteArray &version);
    // After every transfer: what the line showed of the mixer, and a line
    // that went, which is then looked for.
    void TransferEnded(const TransferReport &line);
    void ShowStatus();
    PortWatcher &Watcher() { return *m_watcher; }

signals:
    // An open of COM`port` has ended with this outcome.
    void PortOpened(int port, bool opened);
    // Another port is being picked; it may lead to another mixer.
    void PortChanging();
    // The line went during a transfer, or a port came back after that:
    // whatever is on it now may be another mixer.
    void LineLost();
    void LineBack();
    // The mixer on the port in use told its version (Find QVR-1).
    void VersionFound(const QByteArray &version);

private:
    void PortIsBack(const PortOpening &opening);
    void UseFoundPort(const PortProbe::Answer &answer);
    void UseFastLine(bool fast);

    LineWorker &m_worker;
    QWidget *m_window;
    QActionGroup *m_portItems;
    QAction *m_fastLineItem = nullptr;
    // The permanent part of the status bar: the port and the mixer on it.
    StatusLabel *m_label;
    ConnectionStatus m_connection;
    // The message shown beside the last "Cannot connect on COMn".
    QString m_openFailureMessage;
    PortList::SystemPortLister m_systemPorts = &PortList::SystemPorts;
    PortWatcher *m_watcher;
    QStatusBar &m_bar;
};
