#include "PortProbe.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "LineDevicePort.h"
#include "LinePort.h"
#include "PortNames.h"
#include "ReadBack.h"
#include "TcpPort.h"

namespace PortProbe {

namespace {

// What tells two names of one device apart from two devices.
QString DeviceKey(const QString &device)
{
    if (IsNetworkAddress(device))
        return device;
#ifdef Q_OS_WIN
    return device.toUpper();
#else
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
#endif
}

void Ask(CommandChannel &channel, Answer &answer)
{
    channel.ResetLoss();
    const qint64 number = channel.ExchangeCount();
    DeviceConfig asked;
    const Result version = ReadBack::QueryVersion(channel, asked);
    // Anything that came back in the query's time, a frame or not.
    const ExchangeRecord &exchange = channel.ExchangeAt(number);
    answer.Replied = channel.ExchangeCount() > number && exchange.Result != ExchangeResult::NoAnswer
                     && exchange.Result != ExchangeResult::NotWritten;
    answer.Answered = version.Ok;
    if (version.Ok)
        answer.Version = asked.System.DeviceVersion;
}

QString Tried(const QList<Answer> &answers)
{
    QStringList tried;
    for (const Answer &answer : answers)
        tried << Label(answer.Where) + QStringLiteral(": ") + Outcome(answer);
    return QStringLiteral("Ports tried: ") + tried.join(QStringLiteral("; "));
}

} // namespace

QList<SystemPort> SystemPorts()
{
    QList<SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        // "COM5" opens it; the system location is "\\.\COM5".
        ports << SystemPort{info.portName(), info.description()};
#else
        ports << SystemPort{info.systemLocation(), info.description()};
#endif
    }
    return ports;
}

QString Label(const Candidate &candidate)
{
    if (candidate.Port == 0)
        return candidate.Device;
    const QString name = PortName(candidate.Port);
    if (candidate.Device.compare(name, Qt::CaseInsensitive) == 0)
        return name;
    return QStringLiteral("%1 (%2)").arg(name, candidate.Device);
}

QList<Candidate> Candidates(const QList<SystemPort> &system, const QStringList &assigned)
{
    QList<Candidate> candidates;
    QStringList keys;
    auto descriptionOf = [&system](const QString &key) {
        for (const SystemPort &port : system) {
            if (DeviceKey(port.Device) == key)
                return port.Description;
        }
        return QString();
    };
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n) {
        const QString device = assigned.value(n - FirstPortNumber).trimmed();
        if (device.isEmpty())
            continue;
        const QString key = DeviceKey(device);
        if (keys.contains(key))
            continue;
        keys << key;
        candidates << Candidate{device, descriptionOf(key), n};
    }
    for (const SystemPort &port : system) {
        // The system lists serial devices only; an address comes from COMn.
        if (port.Device.isEmpty() || IsNetworkAddress(port.Device))
            continue;
        const QString key = DeviceKey(port.Device);
        if (keys.contains(key))
            continue;
        keys << key;
        candidates << Candidate{port.Device, port.Description, 0};
    }
    return candidates;
}

std::unique_ptr<LinePort> OpenLine(const QString &device, QString *error)
{
    auto line = std::make_unique<LineDevicePort>();
    if (!line->OpenDevice(device)) {
        if (error)
            *error = line->OpenError();
        return nullptr;
    }
    return line;
}

QString Outcome(const Answer &answer)
{
    if (!answer.Opened) {
        return answer.OpenError.isEmpty() ? QStringLiteral("cannot open")
                                          : QStringLiteral("cannot open: ") + answer.OpenError;
    }
    if (answer.Answered)
        return QStringLiteral("QVR-1 V") + QString::fromLatin1(answer.Version);
    if (answer.Replied)
        return QStringLiteral("an answer that is not the QVR-1's");
    return QStringLiteral("no answer");
}

QList<Answer> Probe(const QList<Candidate> &candidates, const ProbeLine &line)
{
    QList<Answer> answers;
    SteadyClock realTime;
    Clock &clock = line.LineClock ? *line.LineClock : realTime;
    QString openKey;
    if (line.OpenChannel && line.OpenChannel->Port().IsOpen() && !line.OpenChannel->Port().Device().isEmpty())
        openKey = DeviceKey(line.OpenChannel->Port().Device());
    for (const Candidate &candidate : candidates) {
        if (line.Stop && line.Stop())
            break;
        Answer answer;
        answer.Where = candidate;
        if (!openKey.isEmpty() && DeviceKey(candidate.Device) == openKey) {
            answer.OnOpenPort = true;
            answer.Opened = true;
            Ask(*line.OpenChannel, answer);
        } else if (std::unique_ptr<LinePort> port = line.Open ? line.Open(candidate.Device, &answer.OpenError) : nullptr) {
            answer.Opened = true;
            answer.OpenError.clear();
            CommandChannel channel(*port, clock);
            Ask(channel, answer);
            port->Close();
        }
        answers << answer;
        if (line.OnAsked)
            line.OnAsked(answer);
    }
    return answers;
}

const Answer *OnlyAnswer(const QList<Answer> &answers, QString *error)
{
    const Answer *found = nullptr;
    int count = 0;
    for (const Answer &answer : answers) {
        if (answer.Answered) {
            found = &answer;
            ++count;
        }
    }
    if (count == 1)
        return found;
    if (error) {
        if (answers.isEmpty())
            *error = QStringLiteral("No QVR-1 answered: there is no serial port to try.");
        else if (count == 0)
            *error = QStringLiteral("No QVR-1 answered. ") + Tried(answers);
        else
            *error = QStringLiteral("A QVR-1 answered on more than one port. ") + Tried(answers);
    }
    return nullptr;
}

} // namespace PortProbe
