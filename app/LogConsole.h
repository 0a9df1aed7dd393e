#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TLogDlog;
class TransferDialog;

// The log window's console line, wired to the line: a body typed there goes
// to the mixer as one command through the transfer machinery (so it waits
// for no other transfer and none waits for it), and the log shows it and
// the reply as any other traffic. The console takes input only while a port
// is open and no transfer runs (the main window is disabled then).
class LogConsole : public QObject
{
    Q_OBJECT

public:
    LogConsole(TransferDialog &transfer, TLogDlog &log, QWidget *mainWindow, QObject *parent = nullptr);

public slots:
    // The window's word on each open of the port in use.
    void PortOpened(int port, bool opened);

signals:
    // A command went to the mixer: what it holds may have changed behind
    // the program's back.
    // What the command leaves known of what the mixer holds (Console::Judge).
    void CommandSent(bool keepsMemory, const QByteArray &version);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Entered(const QString &typed);
    void ShowAvailability();

    TransferDialog &m_transfer;
    TLogDlog &m_log;
    QPointer<QWidget> m_mainWindow;
    bool m_portOpen = false;
};
