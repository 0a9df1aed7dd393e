#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "LinePort.h"

class Clock;
class CommandChannel;

// Finding the mixer: which ports to try, asking each for the version the way
// Get Version does, and what came of it. The window's Find QVR-1 and
// qvr1ctl's `ports --probe` and `--port auto` share it.
namespace PortProbe {

// A serial port as the system lists it.
struct SystemPort
{
    QString Device;      // what opens it: a device path, or "COM5" on Windows
    QString Description; // the system's words for it; may be empty
};
using SystemPortLister = std::function<QList<SystemPort>()>;

// The serial ports the system lists now.
QList<SystemPort> SystemPorts();

// One port the probe asks.
struct Candidate
{
    QString Device;
    QString Description;
    int Port = 0; // 1-4 when COMn stands for this device, else 0
};

// "COM1 (/dev/ttyUSB0)" for a device that COM1 stands for, the device alone
// otherwise (or where COMn is the device itself).
QString Label(const Candidate &candidate);

// The devices of COM1 to COM4 (`assigned`, COM1 first; an empty one is left
// out), then every other port the system lists, each device once however
// it is named (a link in /dev/serial/by-id is the device it points to). A
// network address is asked only when one of COM1-COM4 stands for it.
QList<Candidate> Candidates(const QList<SystemPort> &system, const QStringList &assigned);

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
