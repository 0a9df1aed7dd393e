#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "ConnectionStatus.h"

class LineWorker;

// Looks for a port whose line was lost, once a second, and opens it again
// once it is back: a serial device path that exists again, or a network
// address that takes a connection once more. Each open is a job on the line
// worker, as the Port menu's is, and none is tried while the line is taken
// by a transfer (`lineFree` says when it is not).
class PortWatcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr int LookEveryMs = 1000;

    PortWatcher(LineWorker &worker, std::function<bool()> lineFree, QObject *parent = nullptr);

    // Looks for COM`port`, which stands for `device`, until it opens.
    void Watch(int port, const QString &device);
    void Stop();
    bool IsWatching() const { return m_timer.isActive(); }
    // An open is on its way to the line.
    bool IsTrying() const { return m_trying; }
    // One look, as the timer makes it.
    void LookNow();

signals:
    // The port opened again; what the mixer on it holds is not known.
    void Back(const PortOpening &opening);

private:
    LineWorker &m_worker;
    std::function<bool()> m_lineFree;
    QTimer m_timer;
    int m_port = 0;
    QString m_device;
    bool m_trying = false;
    // Which Watch an open belongs to: one that ends after a Stop is old.
    int m_round = 0;
};
