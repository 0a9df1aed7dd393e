#include "Console.h"

#include "CommandChannel.h"
#include "InstallerKey.h"
#include "LinePort.h"
#include "MixerState.h"
#include "ReadBack.h"
#include "ReadBackQueries.h"

namespace Console {

namespace {

const QByteArray KeyCommand = QByteArrayLiteral("SY,K");

} // namespace

QString Refusal(const QString &typed)
{
    if (typed.isEmpty())
        return QStringLiteral("Type a command body, such as SY,VQ.");
    if (typed.size() > MaxBodyLength)
        return QStringLiteral("A command body has at most %1 characters.").arg(MaxBodyLength);
    for (const QChar c : typed) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QStringLiteral("Type the body alone, without \"<\" and \"/>\": the program frames it.");
        const char16_t code = c.unicode();
        if (code > 0xFF)
            return QStringLiteral("The QVR-1 takes only Latin-1 characters: \"%1\" is not one.").arg(c);
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            return QStringLiteral("A command body holds no control characters.");
    }
    return QString();
}

Result Send(CommandChannel &channel, const QByteArray &body)
{
    if (!channel.Port().IsOpen())
        return Result::Failure(QStringLiteral("No port is open: pick one in the Port menu."));
    if (body.toUpper().startsWith(KeyCommand)) {
        const QByteArray digits = body.mid(KeyCommand.size());
        const QString oldKey = QString::fromLatin1(digits.left(InstallerKey::Length));
        const QString newKey = QString::fromLatin1(digits.mid(InstallerKey::Length, InstallerKey::Length));
        channel.SendCommand(body, ModeSend, [oldKey, newKey](const QByteArray &text) {
            return InstallerKey::MaskKeys(text, oldKey, newKey);
        });
    } else {
        channel.SendCommand(body, ModeSend);
    }
    channel.Settle();
    return Result::Success();
}

bool IsProgramQuery(const QByteArray &body)
{
    if (body == ReadBack::VersionQuery)
        return true;
    for (const ConfigPart &part : MixerState::Parts()) {
        for (const ReadBackQueries::Query &query : ReadBackQueries::Of(part)) {
            for (int n = 1; n <= query.Repeat; ++n) {
                if (ReadBackQueries::Body(query, part, n) == body)
                    return true;
            }
        }
    }
    return false;
}

Heard Judge(const QByteArray &body, const ExchangeRecord &exchange)
{
    Heard heard;
    const bool framed = exchange.Result == ExchangeResult::Answered || exchange.Result == ExchangeResult::Refused;
    if (!IsProgramQuery(body) || !framed)
        return heard;
    if (body == ReadBack::VersionQuery && exchange.Result == ExchangeResult::Answered) {
        heard.Version = ReadBack::VersionOfReply(exchange.Frame);
        // An answer that is no version's is as good as garbled.
        heard.KeepsMemory = !heard.Version.isEmpty();
        return heard;
    }
    heard.KeepsMemory = true;
    return heard;
}

} // namespace Console
