/*
 * Turns reports of opens, lost lines, transfers and version answers into status bar words. The
 * feeding methods only set flags and copy what they are given; Text() and ShortText() build their
 * strings from that state at each call. Both test in the same order: no open yet, port not open,
 * line lost, port back, then what the mixer did, so an earlier state hides the later ones.
 */
#include "ConnectionStatus.h"

#include "ConfigReport.h"
#include "PortAccessHint.h"
#include "PortLock.h"
#include "PortNames.h"

namespace {

QString HoursMinutes(const QTime &at)
{
    return at.toString(QStringLiteral("HH:mm"));
}

} // namespace

// The fast line mark is not reset here, so it carries over to the new port until SetFastLine() is
// called again.
void ConnectionStatus::PortOpened(const PortOpening &opening)
{
    m_portKnown = true;
    m_port = opening;
    m_mixer = Mixer::Unknown;
    m_version.clear();
    m_lost = false;
    m_back = false;
}

// m_port stays as it was, so the words can still name the port that is being waited for.
void ConnectionStatus::LineLost(const QString &said)
{
    m_lost = true;
    m_lostSaid = said;
    m_back = false;
    m_mixer = Mixer::Unknown;
    m_version.clear();
}

void ConnectionStatus::PortBack(const PortOpening &opening)
{
    // This clears m_back, so it has to run before the next line sets it. A failed opening leaves
    // m_back false, and Text() then gives the failure.
    PortOpened(opening);
    m_back = opening.Opened;
}

void ConnectionStatus::TransferEnded(const TransferHeard &heard, const QTime &at)
{
    if (heard.Sent <= 0)
        return;
    m_lost = false;
    // Five commands sent with one reply count as Answered, five with none as Silent. The version
    // is kept either way.
    m_back = false;
    // A refusal is an answer too: the mixer is there and took the line.
    m_mixer = heard.Replied > 0 ? Mixer::Answered : Mixer::Silent;
    m_at = at;
}

void ConnectionStatus::VersionReported(const QString &version, const QTime &at)
{
    m_version = version;
    m_mixer = Mixer::Answered;
    m_at = at;
}

QString ConnectionStatus::PortText() const
{
    const QString name = PortName(m_port.Port);
    // A device that is just the port's name, in whatever case, would only repeat it in brackets.
    if (m_port.Device.isEmpty() || m_port.Device.compare(name, Qt::CaseInsensitive) == 0)
        return name;
    // Filling both places in one arg() call keeps a "%2" inside the first text from being taken
    // for a marker.
    return QStringLiteral("%1 (%2)").arg(name, m_port.Device);
}

QString ConnectionStatus::LineText() const
{
    return m_fastLine ? PortText() + QStringLiteral(", fast line") : PortText();
}

QString ConnectionStatus::Reason() const
{
    QString reason = m_port.Reason;
    // The hint is looked up from the bare reason, before anything is appended to it.
    if (const QString hint = PortAccessHint(reason); !hint.isEmpty())
        reason += QStringLiteral("; ") + hint;
    return reason;
}

QString ConnectionStatus::Text() const
{
    if (!m_portKnown)
        return {};
    // Whatever a transfer did meanwhile, a port that is not open is the news.
    if (!m_port.Opened)
        return PortFailureText(PortText(), m_port.Reason);
    if (m_lost && !m_lostSaid.isEmpty())
        return PortText() + QStringLiteral(": the line was lost (") + m_lostSaid
               + QStringLiteral("); waiting for it to come back");
    if (m_lost)
        return LineText() + QStringLiteral(": the line was lost; waiting for it to come back");
    if (m_back)
        return LineText() + QStringLiteral(" is back; ") + ConfigReport::MixerNotKnown();
    switch (m_mixer) {
    case Mixer::Unknown:
        return LineText();
    case Mixer::Answered: {
        const QString mixer = m_version.isEmpty() ? QStringLiteral("QVR-1") : QStringLiteral("QVR-1 V") + m_version;
        return QStringLiteral("%1: %2, answered %3").arg(LineText(), mixer, HoursMinutes(m_at));
    }
    case Mixer::Silent:
        return QStringLiteral("%1: no answer at %2").arg(LineText(), HoursMinutes(m_at));
    }
    // Each case above returns; this is for a value outside the enumeration.
    return LineText();
}

QString ConnectionStatus::ShortText() const
{
    if (!m_portKnown)
        return {};
    const QString port = PortName(m_port.Port);
    if (!m_port.Opened)
        return port + (IsInUseReason(m_port.Reason) ? QStringLiteral(": in use") : QStringLiteral(": cannot open"));
    // Built from the bare port name, not LineText(), which would bring in the device.
    const QString name = m_fastLine ? port + QStringLiteral(", fast line") : port;
    if (m_lost)
        return name + QStringLiteral(": line lost");
    if (m_back)
        return name + QStringLiteral(" back; QVR-1 not known");
    switch (m_mixer) {
    case Mixer::Unknown:
        return name;
    case Mixer::Answered:
        if (m_version.isEmpty())
            return QStringLiteral("%1: answered %2").arg(name, HoursMinutes(m_at));
        return QStringLiteral("%1: V%2 at %3").arg(name, m_version, HoursMinutes(m_at));
    case Mixer::Silent:
        return QStringLiteral("%1: no answer %2").arg(name, HoursMinutes(m_at));
    }
    return name;
}

QString ConnectionStatus::OpenFailure() const
{
    if (!m_portKnown || m_port.Opened)
        return {};
    // Reason() brings the hint along, whereas Text() hands the bare reason to PortFailureText().
    const QString reason = Reason();
    return QStringLiteral("Cannot connect on ") + PortText()
           + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}
