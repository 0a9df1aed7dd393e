#include "PortWatcher.h"

#include <memory>

#include <QDir>
#include <QFileInfo>

#include "CommandChannel.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "TcpPort.h"

PortWatcher::PortWatcher(LineWorker &worker, std::function<bool()> lineFree, QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_lineFree(std::move(lineFree))
{
    m_timer.setInterval(LookEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &PortWatcher::LookNow);
}

void PortWatcher::Watch(int port, const QString &device)
{
    m_port = port;
    m_device = device;
    ++m_round;
    m_trying = false;
    m_timer.start();
}

void PortWatcher::Stop()
{
    m_timer.stop();
    ++m_round;
    m_trying = false;
}

void PortWatcher::LookNow()
{
    if (!IsWatching() || m_trying || (m_lineFree && !m_lineFree()))
        return;
    // A device path that is not there cannot open; asking the line for it
    // every second would only fill the line's queue. An address, or a port
    // that is its own name, is known to be back only by opening it.
    if (!IsNetworkAddress(m_device) && QDir::isAbsolutePath(m_device) && !QFileInfo::exists(m_device))
        return;
    m_trying = true;
    auto opening = std::make_shared<PortOpening>();
    opening->Port = m_port;
    const int round = m_round;
    m_worker.Queue(
        [opening](CommandChannel &channel) {
            LinePort &line = channel.Port();
            opening->Opened = line.Open(opening->Port);
            opening->Device = line.Device();
            if (!opening->Opened)
                return Result::Failure(line.OpenError());
            channel.ResetLoss();
            return Result::Success();
        },
        this,
        [this, opening, round](const Result &) {
            if (round != m_round)
                return;
            m_trying = false;
            if (!opening->Opened)
                return;
            if (opening->Device.isEmpty())
                opening->Device = m_device;
            Stop();
            emit Back(*opening);
        });
}
