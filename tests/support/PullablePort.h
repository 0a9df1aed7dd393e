#pragma once

#include <atomic>
#include <memory>

#include "LinePort.h"

// A line port that passes everything to another one until its cable is
// pulled out: by Pull(), or on its own once the reply of exchange
// `PullAfter` (counted from 1 since the port was made) has been read. From
// then on writes go nowhere, reads find nothing at once and the port does
// not open, as SerialCom does on an adapter that has gone, until the cable
// is put back.
class PullablePort final : public LinePort
{
public:
    explicit PullablePort(std::unique_ptr<LinePort> inner)
        : m_inner(std::move(inner))
    {
    }

    bool Open(int port) override
    {
        if (m_pulled.load()) {
            m_inner->Close();
            return false;
        }
        return m_inner->Open(port);
    }
    void Close() override { m_inner->Close(); }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    qint64 Write(const QByteArray &bytes) override { return m_pulled.load() ? 0 : m_inner->Write(bytes); }
    QByteArray Read() override { return ReadUntil({}); }
    QByteArray ReadUntil(const ReplyEnded &ended) override
    {
        if (m_pulled.load())
            return {};
        const QByteArray read = m_inner->ReadUntil(ended);
        if (++m_reads == PullAfter.load())
            Pull();
        return read;
    }
    QString OpenError() const override
    {
        return m_pulled.load() ? QStringLiteral("No such file or directory") : m_inner->OpenError();
    }
    QString Device() const override { return m_inner->Device(); }
    QString Name() const override { return m_inner->Name(); }
    // A serial port learns of a pulled adapter from the driver at once.
    bool IsGone() const override { return m_pulled.load() && ReportsGone.load(); }

    void Pull() { m_pulled = true; }
    // Plugged in again: the next open reaches the far end once more.
    void PutBack() { m_pulled = false; }
    bool IsPulled() const { return m_pulled.load(); }

    std::atomic<int> PullAfter{-1};
    // False for a line that only stops taking bytes, without a word from
    // the driver: the channel then finds it lost after failed writes.
    std::atomic<bool> ReportsGone{true};

private:
    std::unique_ptr<LinePort> m_inner;
    std::atomic<bool> m_pulled{false};
    int m_reads = 0; // line thread only
};
