/*
 * Cuts values out of the mixer's replies and turns the pieces into indexes, numbers and bit masks.
 * The cutting helpers all end in Take(), which bounds their positions and lengths, so a reply that
 * is too short gives an empty value instead of a read past its end. Nothing is kept between calls.
 */
#include "ReplyGrammar.h"

#include <cmath>

#include <QString>

#include "SettingTable.h"

namespace ReplyGrammar {

QByteArray Take(const QByteArray &text, qsizetype start, qsizetype length)
{
    if (length <= 0)
        return {};
    if (start < 1)
        start = 1;
    if (start > text.size())
        return {};
    return text.mid(start - 1, std::min(length, text.size() - start + 1));
}

QByteArray TailField(const QByteArray &reply, int n)
{
    // The value ends at position size - 2, just before "/>". For "<z3,lqHi!/>" with n = 7 the
    // length is 11 - 1 - 7 = 3, which gives "Hi!".
    return Take(reply, n, reply.size() - 1 - n);
}

qsizetype MarkerPosition(const QByteArray &reply, const QByteArray &marker)
{
    return reply.indexOf(marker) + 1;
}

QByteArray MarkedField(const QByteArray &reply, const QByteArray &marker, int offset, const QByteArray &endMarker)
{
    const qsizetype start = MarkerPosition(reply, marker) + offset;
    const qsizetype end = MarkerPosition(reply, endMarker);
    // Without the end marker `end` is 0, so for an `offset` of 0 or more the length is not
    // positive and the value is empty.
    return Take(reply, start, end - start);
}

QByteArray CharAt(const QByteArray &reply, qsizetype position)
{
    return Take(reply, position, 1);
}

int ChoiceIndex(const QStringList &list, const QByteArray &value)
{
    const QString text = QString::fromLatin1(value);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int NegativeChoiceIndex(const QStringList &list, const QByteArray &value)
{
    const bool endsInMute = !list.isEmpty() && list.constLast() == QLatin1String("MUTE");
    if (value == "0" || (endsInMute && value == "mute"))
        return ChoiceIndex(list, value);
    return ChoiceIndex(list, '-' + value);
}

std::optional<qint32> ToInteger(const QByteArray &value)
{
    qsizetype digitsFrom = value.startsWith('+') || value.startsWith('-') ? 1 : 0;
    if (value.size() == digitsFrom)
        return std::nullopt;
    // toInt() alone would also accept blanks around the number, so the characters are checked
    // first.
    for (qsizetype i = digitsFrom; i < value.size(); ++i) {
        if (value.at(i) < '0' || value.at(i) > '9')
            return std::nullopt;
    }
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    // Digits alone can still overflow: "2147483648" fails here.
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<double> ToVersionNumber(const QByteArray &text)
{
    // QByteArray's conversion always reads the C locale, so a decimal comma
    // in the user's regional settings cannot change how 1.05 is read.
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool IsNameReply(const QByteArray &reply, int n)
{
    if (!reply.startsWith('<') || !reply.endsWith("/>") || Take(reply, 1, n - 1).contains('!'))
        return false;
    const QByteArray value = TailField(reply, n);
    return !value.startsWith('!') && SettingTable::IsName(value);
}

GroupMembership ParseGroupMembers(const QByteArray &value)
{
    GroupMembership group;
    if (value == "empty")
        return group;
    group.Enabled = value.endsWith('e');
    for (qsizetype i = 0; i + 1 < value.size(); ++i) {
        const char c = value.at(i);
        // "13e" sets bits 0 and 2, so Members is 5; the loop stops before the last character.
        if (c >= '1' && c <= '8')
            group.Members |= 1 << (c - '1');
    }
    return group;
}

QByteArray ZoneOffsetValue(const QByteArray &value)
{
    return value == "14" ? QByteArrayLiteral("104") : value;
}

} // namespace ReplyGrammar
