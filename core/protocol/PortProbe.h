#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "LinePort.h"
#include "PortList.h"

class Clock;
class CommandChannel;

// Finding the mixer: asking each port of the program's list (PortList) for
// the version the way Get Version does, and what came of it. The window's
// Find QVR-1 and qvr1ctl's `ports --probe` and `--port auto` share it.
namespace PortProbe {

// The ports asked are those of the program's list, named as it names them.
using Candidate = PortList::ListedPort;
// The window's Find QVR-1 reaches the list through these older names; other
// code calls PortList itself.
using PortList::Label;
using PortList::SystemPort;
using PortList::SystemPortLister;
using PortList::SystemPorts;
inline QList<Candidate> Candidates(const QList<SystemPort> &system, const QStringList &assigned)
{
    return PortList::Ports(system, assigned);
}

// Opens a line on a device path, "COMn" or a network address; null, with
// the reason in `error`, when it cannot.
using Opener = std::function<std::unique_ptr<LinePort>(const QString &device, QString *error)>;
// The program's own: a LineDevicePort.
std::unique_ptr<LinePort> OpenLine(const QString &device, QString *error);

// What one port gave.
struct Answer
{
    Candidate Where;
    bool Opened = false;
    QString OpenError;
    // Asked through the channel of the port the caller holds open.
    bool OnOpenPort = false;
    // Something came back, and whether it was the mixer's version reply.
    bool Replied = false;
    bool Answered = false;
    QByteArray Version;
};

// "QVR-1 V1.05", "no answer", "an answer that is not the QVR-1's",
// "cannot open: Permission denied".
QString Outcome(const Answer &answer);
// The answer as a list of ports shows it: "COM1 (/dev/ttyUSB0) — FT232R USB
// UART, FTDI, A50285BI: QVR-1 V1.05".
QString AnswerLine(const Answer &answer);

struct ProbeLine
{
    Opener Open = &OpenLine;
    // The clock the exchanges on ports of the probe's own wait by; null
    // for the real one.
    Clock *LineClock = nullptr;
    // The channel of a port the caller holds open, or null. A candidate on
    // its device is asked through it: a serial device is held exclusively
    // and cannot be opened a second time, even by the same program.
    CommandChannel *OpenChannel = nullptr;
    // Heard after each candidate, on the thread that probes.
    std::function<void(const Answer &)> OnAsked;
    // Asked before each candidate; true stops the probe there.
    std::function<bool()> Stop;
};

// Asks every candidate for the version, one after the other: opens it,
// sends the version query once, closes it again. The answers come in the
// order of `candidates`, up to where a stop was asked for.
QList<Answer> Probe(const QList<Candidate> &candidates, const ProbeLine &line);

// The one candidate that answered, or null with `error` naming every port
// tried and what it gave, when none or more than one did.
const Answer *OnlyAnswer(const QList<Answer> &answers, QString *error);

} // namespace PortProbe
