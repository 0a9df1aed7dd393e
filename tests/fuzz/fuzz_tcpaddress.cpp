// The device server's address as the user types it: "tcp://HOST:PORT"
// (or telnet:// or rfc2217://),
// HOST a name, an IPv4 address or an IPv6 address in brackets.
//
// Input: the text, as UTF-8 (the Port Devices dialog and --port take any
// characters).
//
// What is accepted must be well formed by the grammar written out here on
// its own: a host name of letters, digits and hyphens in labels, four
// numbers 0-255 without leading zeros, or an IPv6 address in brackets; a
// port of digits from 1 to 65535. Whatever is accepted reads back the same
// once written out again, and what is refused says why.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <QString>
#include <QStringList>

#include "FuzzCheck.h"
#include "TcpPort.h"

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool AllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!IsAsciiDigit(c))
            return false;
    }
    return true;
}

bool WellFormedHostName(const QString &host)
{
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : label) {
            if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != QLatin1Char('-'))
                return false;
        }
    }
    if (!AllDigits(labels.constLast()))
        return true;
    // Numbers at the end: an IPv4 address, or nothing.
    if (labels.size() != 4)
        return false;
    for (const QString &label : labels) {
        if (!AllDigits(label) || label.size() > 3 || (label.size() > 1 && label.startsWith(QLatin1Char('0')))
            || label.toInt() > 255)
            return false;
    }
    return true;
}

// An interface after "%" as an address in a URL may name it: letters,
// digits, "-", ".", "_" and "~".
bool WellFormedZone(const QString &zone)
{
    for (QChar c : zone) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('.')
            && c != QLatin1Char('_') && c != QLatin1Char('~'))
            return false;
    }
    return true;
}

// Only what an IPv6 address, with an interface after "%", can be made of.
bool MadeLikeIpv6(const QString &host)
{
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    const QString address = percent < 0 ? host : host.left(percent);
    if (!address.contains(QLatin1Char(':')))
        return false;
    for (QChar c : address) {
        const bool hex = IsAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                         || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    if (percent < 0)
        return true;
    const QString zone = host.mid(percent + 1);
    if (zone.isEmpty())
        return false;
    return WellFormedZone(zone);
}

struct Expected
{
    bool Ipv6 = false;
    QString Host;
    quint16 Port = 0;
    NetworkLine Line = NetworkLine::Raw;
};

// The grammar of the address, apart from whether an IPv6 text is a valid
// IPv6 address (that is Qt's to say): nothing when the text is not well
// formed.
std::optional<Expected> Grammar(const QString &text)
{
    const QString address = text.trimmed();
    // The raw, Telnet and RFC 2217 forms differ in their scheme alone.
    const struct
    {
        const char *Scheme;
        NetworkLine Line;
    } schemes[] = {
        {"tcp://", NetworkLine::Raw}, {"telnet://", NetworkLine::Telnet}, {"rfc2217://", NetworkLine::ComPort}};
    Expected expected;
    QString rest;
    bool known = false;
    for (const auto &scheme : schemes) {
        if (address.startsWith(QLatin1String(scheme.Scheme), Qt::CaseInsensitive)) {
            rest = address.mid(qsizetype(qstrlen(scheme.Scheme)));
            expected.Line = scheme.Line;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    QString port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
            return std::nullopt;
        expected.Ipv6 = true;
        expected.Host = rest.mid(1, close - 1);
        port = rest.mid(close + 2);
        if (!MadeLikeIpv6(expected.Host))
            return std::nullopt;
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        expected.Host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (!WellFormedHostName(expected.Host))
            return std::nullopt;
    }
    if (!AllDigits(port))
        return std::nullopt;
    // Leading zeros are harmless: "04001" is port 4001.
    QString digits = port;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 5 || digits.toUInt() < 1 || digits.toUInt() > 65535)
        return std::nullopt;
    expected.Port = quint16(digits.toUInt());
    return expected;
}

QString Written(const NetworkAddress &address, bool ipv6)
{
    const QString host = ipv6 ? QLatin1Char('[') + address.Host + QLatin1Char(']') : address.Host;
    // Put together, not with arg(): the host may hold "%1".
    return QStringLiteral("tcp://") + host + QLatin1Char(':') + QString::number(address.Port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    QString error;
    const std::optional<NetworkAddress> parsed = ParseNetworkAddress(text, &error);
    const std::optional<Expected> expected = Grammar(text);

    if (!parsed) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(error.startsWith(QLatin1String("not a network address (")));
        // Refused although well formed: only an IPv6 text that Qt does not
        // take for an address may be.
        FUZZ_CHECK(!expected || expected->Ipv6);
        return 0;
    }
    FUZZ_CHECK(IsNetworkAddress(text));
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(parsed->Host == expected->Host);
    FUZZ_CHECK(parsed->Port == expected->Port);
    FUZZ_CHECK(parsed->Port >= 1);
    FUZZ_CHECK(parsed->Line == expected->Line);

    QString againError;
    const std::optional<NetworkAddress> again = ParseNetworkAddress(Written(*parsed, expected->Ipv6), &againError);
    if (!again)
        std::fprintf(stderr, "%s: %s\n", qPrintable(Written(*parsed, expected->Ipv6)), qPrintable(againError));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->Host == parsed->Host && again->Port == parsed->Port);
    return 0;
}
