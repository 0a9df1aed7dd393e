/*
 * Vets a command body typed by hand, sends it through the channel, and judges what the finished
 * exchange says about the mixer. Refusal returns the reason a text cannot go out, or an empty
 * string when it can. Send checks only that the port is open, so callers need to run Refusal
 * first. Judge then takes the same body with its exchange record and fills in a Heard.
 */
#include "Console.h"

#include <algorithm>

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

// Blanks and case are ignored, so "sy, k" followed by digits still counts as a key command and
// Refusal can turn down the spaced form.
bool IsKeyCommand(const QString &typed)
{
    QString bare = typed;
    bare.removeIf([](QChar c) { return c.isSpace(); });
    return bare.startsWith(QString::fromLatin1(KeyCommand), Qt::CaseInsensitive);
}

QString Refusal(const QString &typed)
{
    // Has to come first: front() further down needs a non-empty text.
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
        // Covers both Latin-1 control ranges; 0xA0, the no-break space, passes here but is still
        // refused as a first character, since isSpace() holds for it.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            return QStringLiteral("A command body holds no control characters.");
    }
    // The mixer reads a body from its first character; a blank at the end
    // stays, since a name of nine characters goes with one.
    if (typed.front().isSpace())
        return QStringLiteral("A command body starts with its first character: take away the blanks before it.");
    // The key is masked only where it stands as Send Key sends it.
    if (IsKeyCommand(typed) && std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isSpace(); }))
        return QStringLiteral("Type the key command without blanks, as SY,K and the two keys, or use Send Key "
                              "on the INSTALLER KEY page.");
    return QString();
}

Result Send(CommandChannel &channel, const QByteArray &body)
{
    if (!channel.Port().IsOpen())
        return Result::Failure(QStringLiteral("No port is open: pick one in the Port menu."));
    if (IsKeyCommand(QString::fromLatin1(body))) {
        // The keys are cut out by position, old then new, directly after the prefix. A blank among
        // them would shift both cuts and the mask would be built from the wrong text.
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

// Compares byte for byte, trying each repeat number from 1 to Repeat, so a query typed in another
// case does not match.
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

// A body that is not one of the program's queries, or an exchange neither answered nor refused,
// leaves Heard at its defaults. A refused version query skips the version branch and still sets
// KeepsMemory, with Version untouched.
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
