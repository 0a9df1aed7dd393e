#pragma once

#include <QByteArray>
#include <QString>

// The master side of a pseudo-terminal whose slave device stands in for the
// mixer's serial port. The slave is put in raw mode once; the setting stays
// with the pair while the master is open, also across the program closing
// and reopening the port.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens the pair; on failure the message says why.
    bool Open(QString &error);
    int MasterFd() const { return m_master; }
    QString SlavePath() const { return m_slavePath; }

    enum class ReadState
    {
        Data,    // bytes were read
        Nothing, // nothing waiting
        NoPeer,  // no program has the slave open (never opened, or closed)
    };
    ReadState Read(QByteArray &bytes);
    // Writes what the line takes without blocking; the count written.
    qint64 Write(const QByteArray &bytes);

private:
    int m_master = -1;
    QString m_slavePath;
};
