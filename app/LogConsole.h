#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MixerStateView;
class PortController;
class QWidget;
class TLogDlog;
class TransferDialog;

// The log window's links to the main window. Its console line, wired to the
// line: a body typed there goes to the mixer as one command through the
// transfer machinery (so it waits for no other transfer and none waits for
// it), and the log shows it and the reply as any other traffic. The console
// takes input only while a port is open and no transfer runs (the main
// window is disabled then). And what Save Log... writes in its header and
// where it offers to save.
class LogConsole : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        TransferDialog &Transfer;
        TLogDlog &Log;
        QWidget *MainWindow;
        PortController &Ports;
        MixerStateView &View;
        // The configuration file open on the pages; empty when none is.
        const QString &ConfigFileName;
    };

    LogConsole(const Window &window, QObject *parent = nullptr);

public slots:
    // The window's word on each open of the port in use.
    void PortOpened(int port, bool opened);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Entered(const QString &typed);
    void ShowAvailability();
    // A command went to the mixer: what it holds may have changed behind
    // the program's back. What the command leaves known of what the mixer
    // holds (Console::Judge).
    void CommandSent(bool keepsMemory, const QByteArray &version);

    TransferDialog &m_transfer;
    TLogDlog &m_log;
    QPointer<QWidget> m_mainWindow;
    PortController &m_ports;
    MixerStateView &m_view;
    bool m_portOpen = false;
};
