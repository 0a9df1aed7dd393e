/*
 * Keeps the reason and the degree of trust that go with the settings MixerState holds, and builds
 * the comparison of a configuration with a read of the mixer. m_fresh means that nothing known has
 * been confirmed yet, m_same that no exchange has raised a doubt since. Forget, OtherMixer and a
 * differing version set m_fresh, Confirmed clears it, and Unsure clears both flags. CheckDue and
 * the summaries read these flags, so a change to one method has to keep the meaning of both for
 * the others.
 */
#include "MixerMemory.h"

#include <algorithm>

#include "Commands.h"
#include "ConfigReport.h"
#include "LineWorker.h"
#include "MixerState.h"
#include "MixerVersion.h"
#include "Outcome.h"
#include "ReadBack.h"
#include "SameMixer.h"

MixerMemory::MixerMemory(MixerState &mixer)
    : m_mixer(mixer)
{
}

void MixerMemory::Forget(Forgot why)
{
    m_mixer.Forget();
    m_fresh = true;
    switch (why) {
    case Forgot::Plain:
        m_why.clear();
        m_whyShort.clear();
        break;
    case Forgot::PortChanged:
        m_why = QStringLiteral("the port changed: ") + ConfigReport::MixerNotKnown();
        m_whyShort = QStringLiteral("Port changed: QVR-1 not known");
        break;
    case Forgot::LineLost:
        m_why = QStringLiteral("the line was lost: ") + ConfigReport::MixerNotKnown();
        m_whyShort = QStringLiteral("Line lost: QVR-1 not known");
        break;
    }
}

bool MixerMemory::VersionReported(const QByteArray &version)
{
    // Copied before the call below, which may forget what is held, because the message names the
    // old version beside the new one.
    const QByteArray known = m_mixer.Held().System.DeviceVersion;
    if (!m_mixer.VersionReported(version))
        return false;
    m_fresh = true;
    m_why = QStringLiteral("the QVR-1 answered version %1, not %2: what it holds is not known")
                .arg(QString::fromLatin1(version), QString::fromLatin1(known));
    m_whyShort =
        QStringLiteral("QVR-1 V%1, not V%2: not known").arg(QString::fromLatin1(version), QString::fromLatin1(known));
    return true;
}

void MixerMemory::OtherMixer(const QString &why, const QString &whyShort)
{
    m_mixer.Forget();
    m_fresh = true;
    m_why = why;
    m_whyShort = whyShort;
}

bool MixerMemory::AnythingKnown() const
{
    if (m_mixer.AnyKnown())
        return true;
    // A live edit makes one setting known, and no part whole.
    qsizetype settings = 0;
    for (const ConfigPart &part : MixerState::Parts())
        settings += Commands::PartUnits(m_mixer.Held(), part).size();
    // With 200 settings in all, 199 not known still means that something is known; only 200 not
    // known means nothing is.
    return m_mixer.NotKnown().size() < settings;
}

bool MixerMemory::CheckDue() const
{
    if (m_fresh || !AnythingKnown())
        return false;
    // A doubt makes the check due at once. Otherwise the line's clock decides: confirmed at 5000,
    // a line awake since 9000 has been quiet in between and a check is due, while one awake since
    // 3000 has not.
    return !m_same || (m_line && m_line->AwakeSinceMs() > m_confirmedMs);
}

void MixerMemory::Confirmed()
{
    m_fresh = false;
    m_same = true;
    m_confirmedMs = m_line ? m_line->NowMs() : 0;
    m_confirmedAt = QTime::currentTime();
}

void MixerMemory::SentAll()
{
    const QList<ConfigPart> &parts = MixerState::Parts();
    // One part not known whole is enough to leave the earlier state of trust as it was.
    if (std::all_of(parts.begin(), parts.end(), [this](const ConfigPart &part) { return m_mixer.IsKnown(part); }))
        Confirmed();
}

void MixerMemory::LineHeard(const TransferReport &line)
{
    if (!AnythingKnown())
        return;
    // Judged before the answers are counted, so an exchange that leaves a doubt cannot confirm the
    // mixer through its other answers.
    if (SameMixer::Unsettled(line)) {
        if (line.Garbled() > 0)
            Unsure(QStringLiteral("an answer could not be read: the QVR-1 may not be the one whose settings are known"),
                   QStringLiteral("QVR-1 not confirmed"));
        else
            Unsure(QStringLiteral("the QVR-1 did not answer: it may not be the one whose settings are known"),
                   QStringLiteral("QVR-1 did not answer"));
        return;
    }
    // A refusal is a sign of the mixer as much as an answer is; with neither, the exchange shows
    // nothing and changes nothing.
    if (line.Answered() + line.Refused() == 0)
        return;
    // Answers confirm what is fresh, or renew a confirmation that still holds. Once a check is due
    // or a doubt stands, ordinary answers do not settle it, since another mixer could give them
    // too.
    if (m_fresh || (m_same && !CheckDue()))
        Confirmed();
}

void MixerMemory::Unsure(const QString &why, const QString &whyShort)
{
    // Kept in doubt from its first cause until a check or a read settles it.
    if (m_same || m_fresh) {
        m_unsureWhy = why;
        m_unsureWhyShort = whyShort;
    }
    m_fresh = false;
    m_same = false;
}

void MixerMemory::Follow()
{
    if (!AnythingKnown())
        m_fresh = true;
}

QString MixerMemory::KnownSince() const
{
    // As the status bar's summary: a few live edits leave the mixer not known.
    if (m_fresh || !m_mixer.AnyKnown())
        return QString();
    const QString at = m_confirmedAt.toString(QStringLiteral("HH:mm"));
    return m_same ? QStringLiteral("known since %1").arg(at) : QStringLiteral("not confirmed since %1").arg(at);
}

QString MixerMemory::Summary(const DeviceConfig &pages) const
{
    // The reason stands until something is known again.
    if (!m_mixer.AnyKnown() && !m_why.isEmpty())
        return m_why;
    // Comes after the reason for knowing nothing, so the doubt is named only when some setting is
    // known that it can apply to.
    if (!m_same && !m_fresh && AnythingKnown())
        return m_unsureWhy;
    return m_mixer.Summary(pages);
}

QString MixerMemory::ShortSummary(const DeviceConfig &pages) const
{
    if (!m_mixer.AnyKnown() && !m_whyShort.isEmpty())
        return m_whyShort;
    if (!m_same && !m_fresh && AnythingKnown())
        return m_unsureWhyShort;
    return m_mixer.ShortSummary(pages);
}

int MixerMemory::WholeUnknownParts(const MixerState &mixer, const DeviceConfig &pages)
{
    int whole = 0;
    for (const ConfigPart &part : MixerState::Parts()) {
        // A part counts only when all its units would go: one with 8 units of which 7 are changed
        // is not known whole, yet is not sent whole either.
        if (!mixer.IsKnown(part)
            && mixer.ChangedSettings(pages, part).size() == Commands::PartUnits(pages, part).size())
            ++whole;
    }
    return whole;
}

MixerComparison MixerComparison::Make(const QString &same, const QString &different, const DeviceConfig &compared,
                                      const DeviceConfig &read, const QList<SettingRef> &notRead,
                                      const DeviceConfig &pages)
{
    const bool early = IsEarlyDevice(read.System.DeviceVersion);
    MixerComparison comparison;
    comparison.Taken = read;
    // What was not read shows no difference of its own: it stands as
    // compared, and is named apart.
    DeviceConfig mixer = read;
    for (const SettingRef &setting : notRead) {
        // Two copies in two directions: the compared value goes into `mixer` so that no difference
        // appears, and the page's value goes into Taken so that taking the mixer's values leaves
        // that setting alone.
        Commands::CopyUnit(compared, mixer, setting.Part, setting.Setting);
        Commands::CopyUnit(pages, comparison.Taken, setting.Part, setting.Setting);
    }
    if (early) {
        for (const ConfigPart &part : MixerState::Parts()) {
            const QList<Commands::CommandUnit> units = Commands::PartUnits(pages, part);
            for (qsizetype n = 0; n < units.size(); ++n) {
                // The units an early mixer does not report keep the page's value in Taken, or
                // blanks from the read would replace them.
                if (!units.at(n).EarlyMixerReports)
                    Commands::CopyUnit(pages, comparison.Taken, part, n);
            }
        }
    }
    comparison.Differences = ConfigReport::MixerDiffLines(Commands::AsMixerHolds(compared, mixer), mixer, early);

    const qsizetype count = comparison.Differences.size();
    QStringList said;
    if (!notRead.isEmpty())
        said << Outcome::NotReadWords(notRead);
    // With settings not read and no difference found, neither sentence is said: equality was not
    // shown for all of them.
    if (count > 0)
        said << different.arg(count == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(count));
    else if (notRead.isEmpty())
        said << same;
    if (early)
        said << QStringLiteral("This QVR-1 (version %1) cannot report its names, mic gates and paging mic "
                               "attenuation; they are not compared.")
                    .arg(QString::fromLatin1(read.System.DeviceVersion));
    comparison.Summary = said.join(QLatin1Char('\n'));
    return comparison;
}
