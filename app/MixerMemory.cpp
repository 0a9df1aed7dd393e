#include "MixerMemory.h"

#include "Commands.h"
#include "ConfigReport.h"
#include "MixerState.h"
#include "MixerVersion.h"
#include "Outcome.h"
#include "ReadBack.h"

MixerMemory::MixerMemory(MixerState &mixer)
    : m_mixer(mixer)
{
}

void MixerMemory::Forget(Forgot why)
{
    m_mixer.Forget();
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
    const QByteArray known = m_mixer.Held().System.DeviceVersion;
    if (!m_mixer.VersionReported(version))
        return false;
    m_why = QStringLiteral("the QVR-1 answered version %1, not %2: what it holds is not known")
                .arg(QString::fromLatin1(version), QString::fromLatin1(known));
    m_whyShort =
        QStringLiteral("QVR-1 V%1, not V%2: not known").arg(QString::fromLatin1(version), QString::fromLatin1(known));
    return true;
}

QString MixerMemory::Summary(const DeviceConfig &pages) const
{
    // The reason stands until something is known again.
    if (!m_mixer.AnyKnown() && !m_why.isEmpty())
        return m_why;
    return m_mixer.Summary(pages);
}

QString MixerMemory::ShortSummary(const DeviceConfig &pages) const
{
    if (!m_mixer.AnyKnown() && !m_whyShort.isEmpty())
        return m_whyShort;
    return m_mixer.ShortSummary(pages);
}

int MixerMemory::WholeUnknownParts(const MixerState &mixer, const DeviceConfig &pages)
{
    int whole = 0;
    for (const ConfigPart &part : MixerState::Parts()) {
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
        Commands::CopyUnit(compared, mixer, setting.Part, setting.Setting);
        Commands::CopyUnit(pages, comparison.Taken, setting.Part, setting.Setting);
    }
    if (early) {
        for (const ConfigPart &part : MixerState::Parts()) {
            const QList<Commands::CommandUnit> units = Commands::PartUnits(pages, part);
            for (qsizetype n = 0; n < units.size(); ++n) {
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
