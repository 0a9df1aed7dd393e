/*
 * Asks serial ports one at a time for the mixer's version and turns what came of each into an
 * Answer and its wording. Probe goes through the candidates, using the caller's open channel where
 * the device matches and otherwise opening, asking and closing a line of its own; Ask fills the
 * Answer from the exchange that the version query made. OnlyAnswer then accepts the list only if
 * exactly one port gave a version.
 */
#include "PortProbe.h"

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "LineDevicePort.h"
#include "LinePort.h"
#include "ReadBack.h"

namespace PortProbe {

namespace {

void Ask(CommandChannel &channel, Answer &answer)
{
    // The channel may be the caller's open one with earlier exchanges on it, so its loss state is
    // reset and its count noted before the query.
    channel.ResetLoss();
    const qint64 number = channel.ExchangeCount();
    DeviceConfig asked;
    const Result version = ReadBack::QueryVersion(channel, asked);
    // Anything that came back in the query's time, a frame or not.
    const ExchangeRecord &exchange = channel.ExchangeAt(number);
    // A NoAnswer exchange with one stray still gives Replied true and Answered false, which
    // Outcome words as an answer that is not the QVR-1's.
    answer.Replied = channel.ExchangeCount() > number
                     && ((exchange.Result != ExchangeResult::NoAnswer && exchange.Result != ExchangeResult::NotWritten)
                         || exchange.Strays > 0);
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
    // Tested before Replied, which is normally set for a version reply too.
    if (answer.Answered)
        return QStringLiteral("QVR-1 V") + QString::fromLatin1(answer.Version);
    if (answer.Replied)
        return QStringLiteral("an answer that is not the QVR-1's");
    return QStringLiteral("no answer");
}

QString AnswerLine(const Answer &answer)
{
    return PortList::Line(answer.Where) + QStringLiteral(": ") + Outcome(answer);
}

QList<Answer> Probe(const QList<Candidate> &candidates, const ProbeLine &line)
{
    QList<Answer> answers;
    SteadyClock realTime;
    Clock &clock = line.LineClock ? *line.LineClock : realTime;
    // Stays empty unless the caller's channel has an open port with a device name; every candidate
    // is then opened afresh.
    QString openKey;
    if (line.OpenChannel && line.OpenChannel->Port().IsOpen() && !line.OpenChannel->Port().Device().isEmpty())
        openKey = PortList::DeviceKey(line.OpenChannel->Port().Device());
    for (const Candidate &candidate : candidates) {
        if (line.Stop && line.Stop())
            break;
        Answer answer;
        answer.Where = candidate;
        if (!openKey.isEmpty() && PortList::DeviceKey(candidate.Device) == openKey) {
            answer.OnOpenPort = true;
            answer.Opened = true;
            Ask(*line.OpenChannel, answer);
        } else if (std::unique_ptr<LinePort> port =
                       line.Open ? line.Open(candidate.Device, &answer.OpenError) : nullptr) {
            answer.Opened = true;
            // An opener may have left text here although it returned a line.
            answer.OpenError.clear();
            CommandChannel channel(*port, clock);
            Ask(channel, answer);
            // Closed before the next candidate is tried; the caller's open port is left open.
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
    // Points into the caller's list, so the result is valid only while that list lives unchanged.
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
