/*
 * Keeps a copy of the values the mixer holds and, beside it, a bit for each setting that is set
 * while the copied value cannot be relied on. Read-backs, version replies and ended sends update
 * the two together. The comparisons build the commands of the copy and of a given configuration
 * and set them side by side, and the summaries count what comes out. Old values stay in the copy
 * under a set bit, so m_held must be read with m_unknown beside it.
 */
#include "MixerState.h"

#include <algorithm>

#include "ConfigReport.h"
#include "MixerVersion.h"
#include "ReadBack.h"

const QList<ConfigPart> &MixerState::Parts()
{
    return AllParts();
}

// Places run outputs, inputs, system: with 12 outputs and 8 inputs, input position 0 is 12 and the
// system is 20. A position out of range gives -1, which callers must test before using it as an
// array index.
int MixerState::Index(const ConfigPart &part)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return part.Position >= 0 && part.Position < OutputCount ? part.Position : -1;
    case ConfigPart::Kind::Input:
        return part.Position >= 0 && part.Position < InputCount ? OutputCount + part.Position : -1;
    case ConfigPart::Kind::System:
        return OutputCount + InputCount;
    }
    return -1;
}

std::array<MixerState::UnitBits, MixerState::PartCount> MixerState::Unknown()
{
    // One bit for each unit a part has, and none beyond: a part is known
    // once each of its own settings is.
    static const std::array<UnitBits, PartCount> all = [] {
        std::array<UnitBits, PartCount> bits{};
        const DeviceConfig any;
        for (const ConfigPart &p : Parts()) {
            const qsizetype units = Commands::PartUnits(any, p).size();
            Q_ASSERT(units <= MostPartUnits);
            // Five units give binary 11111. A part with 32 units takes the full mask, since
            // shifting a 32-bit value by 32 is undefined.
            bits[size_t(Index(p))] = units >= MaxUnits ? NoneKnown : (UnitBits(1) << units) - 1;
        }
        return bits;
    }();
    return all;
}

// Worked out once, from the table's EarlyMixerReports flags, and shared by all instances. A part
// that has no place gets 0, so nothing of it is excused.
MixerState::UnitBits MixerState::Unreported(const ConfigPart &part)
{
    // The units of the settings of the table that an early mixer does not
    // report; the layout of a part does not depend on the values.
    static const std::array<UnitBits, PartCount> unreported = [] {
        std::array<UnitBits, PartCount> bits{};
        for (const ConfigPart &p : Parts()) {
            for (const SettingTable::Setting *setting : SettingTable::OfPart(p)) {
                if (setting->EarlyMixerReports)
                    continue;
                for (const int unit : Commands::SettingUnits(*setting))
                    bits[size_t(Index(p))] |= UnitBits(1) << unit;
            }
        }
        return bits;
    }();
    const int index = Index(part);
    return index < 0 ? 0 : unreported[size_t(index)];
}

void MixerState::Forget()
{
    // Only the bits and the version go; the other values stay in m_held, where the set bits mark
    // them as meaningless.
    m_unknown = Unknown();
    m_early = false;
    // Whatever becomes known next may come from another mixer.
    m_held.System.DeviceVersion.clear();
}

MixerState::UnitBits MixerState::Excused(const ConfigPart &part) const
{
    return m_early ? Unreported(part) : 0;
}

// Replaces everything known before, bits included. An early mixer's unreported settings start as
// unknown, and those in `notRead` are added to them: setting 3 sets bit value 8.
void MixerState::ReadComplete(const DeviceConfig &read, const QList<SettingRef> &notRead)
{
    m_held = read;
    const bool early = IsEarlyDevice(read.System.DeviceVersion);
    m_early = early;
    for (const ConfigPart &part : Parts())
        m_unknown[size_t(Index(part))] = early ? Unreported(part) : 0;
    for (const SettingRef &setting : notRead) {
        const int index = Index(setting.Part);
        if (index >= 0 && setting.Setting >= 0 && setting.Setting < MaxUnits)
            m_unknown[size_t(index)] |= UnitBits(1) << setting.Setting;
    }
}

void MixerState::ReadPartial(const DeviceConfig &config, const QList<SettingRef> &read,
                             const QList<SettingRef> &notRead)
{
    const QByteArray &version = config.System.DeviceVersion;
    // A version that cannot be read gives no value here, and then neither the known version nor
    // m_early is touched.
    if (const std::optional<bool> current = ReadBack::IsCurrentDevice(version)) {
        // Must run before the version is stored, or the two would compare equal and another
        // mixer's settings would stay known. It may call Forget, which clears the version and
        // m_early, so both are set after it.
        VersionReported(version);
        m_held.System.DeviceVersion = version;
        m_early = !*current;
    }
    for (const SettingRef &setting : read) {
        const int index = Index(setting.Part);
        // Checked against the mask's width before the shift, and against the part's own units
        // before the copy. Such a setting is skipped, not reported.
        if (index < 0 || setting.Setting < 0 || setting.Setting >= MaxUnits
            || setting.Setting >= Commands::PartUnits(config, setting.Part).size())
            continue;
        const UnitBits bit = UnitBits(1) << setting.Setting;
        // `notRead` wins over `read` for a setting in both. One that is only in `notRead` is not
        // visited, and its bit stays as it was.
        if (notRead.contains(setting)) {
            m_unknown[size_t(index)] |= bit;
        } else {
            Commands::CopyUnit(config, m_held, setting.Part, setting.Setting);
            m_unknown[size_t(index)] &= ~bit;
        }
    }
}

// Forgets only when a part is known, a version is known and the new one differs. After forgetting,
// the new version is not stored here; ReadPartial does that itself once this returns.
bool MixerState::VersionReported(const QByteArray &version)
{
    // Known from sends alone, or nothing known: the state names no mixer
    // yet, and this is the one it belongs to.
    if (!AnyKnown() || m_held.System.DeviceVersion.isEmpty()) {
        m_held.System.DeviceVersion = version;
        return false;
    }
    if (version == m_held.System.DeviceVersion)
        return false;
    Forget();
    return true;
}

void MixerState::Assume(const DeviceConfig &held)
{
    m_held = held;
    // Clears the bits even of settings an early mixer cannot report: here the values come from the
    // caller, not from a reply.
    m_unknown.fill(0);
    m_early = IsEarlyDevice(held.System.DeviceVersion);
}

// `sent` must be the configuration the transfer was built from: its command counts decide which
// replies belong to which setting. A unit that put nothing on the line is passed over, so what was
// known of it stands.
void MixerState::SendEnded(const TransferReport &report, const DeviceConfig &sent)
{
    for (const UnitReport &unit : report.Units) {
        if (!unit.Part || unit.Sent == 0)
            continue;
        const int index = Index(*unit.Part);
        if (index < 0)
            continue;
        UnitBits &unknown = m_unknown[size_t(index)];
        // The commands went out setting after setting, as many for each as
        // the builder makes of the values sent.
        QList<qsizetype> bodies;
        for (const Commands::CommandUnit &built : Commands::PartUnits(sent, *unit.Part))
            bodies << built.Bodies.size();
        for (const SettingEnd &end : SettingEnds(unit, bodies)) {
            if (end.Setting >= MaxUnits)
                continue;
            const UnitBits bit = UnitBits(1) << end.Setting;
            // Value and bit change together. An answered setting takes the sent value; for one
            // without an accepted answer the mixer may hold the old value or the new one, so it
            // becomes unknown.
            if (end.Answered) {
                Commands::CopyUnit(sent, m_held, *unit.Part, end.Setting);
                unknown &= ~bit;
            } else {
                unknown |= bit;
            }
        }
    }
}

// Right after reading an early mixer, a part whose only set bits are the unreported ones is known
// here but not whole in IsWhole.
bool MixerState::IsKnown(const ConfigPart &part) const
{
    const int index = Index(part);
    return index >= 0 && (m_unknown[size_t(index)] & ~Excused(part)) == 0;
}

bool MixerState::IsWhole(const ConfigPart &part) const
{
    const int index = Index(part);
    return index >= 0 && m_unknown[size_t(index)] == 0;
}

// Goes by whole parts: one with a single setting still unknown, and not excused, does not count.
bool MixerState::AnyKnown() const
{
    const QList<ConfigPart> &parts = Parts();
    return std::any_of(parts.begin(), parts.end(), [this](const ConfigPart &part) { return IsKnown(part); });
}

QList<Commands::CommandUnit> MixerState::Changes(const DeviceConfig &config, const ConfigPart &part) const
{
    const QList<Commands::CommandUnit> wanted = Commands::PartUnits(config, part);
    QList<Commands::CommandUnit> changes;
    // The indexes come from a list built of the same configuration and part, so they are in range
    // for `wanted`.
    for (const int n : ChangedSettings(config, part))
        changes << wanted.at(n);
    return changes;
}

// Uses the raw bits without Excused, so settings an early mixer cannot report are listed until a
// send settles them. With bit 2 set and the bodies of setting 0 differing, the result is 0 and 2.
// A part that has no place counts as wholly unknown, so all its settings are listed.
QList<int> MixerState::ChangedSettings(const DeviceConfig &config, const ConfigPart &part) const
{
    const QList<Commands::CommandUnit> wanted = Commands::PartUnits(config, part);
    const int index = Index(part);
    const UnitBits unknown = index < 0 ? NoneKnown : m_unknown[size_t(index)];
    // Both lists come from the same builder with the same layout: one unit
    // per setting, in the same places, whatever the values. Names compare
    // as the bodies carry them, so as the mixer holds them.
    const QList<Commands::CommandUnit> held = Commands::PartUnits(m_held, part);
    QList<int> changes;
    for (qsizetype n = 0; n < wanted.size(); ++n) {
        if (((unknown >> n) & 1) || n >= held.size() || held.at(n).Bodies != wanted.at(n).Bodies)
            changes << int(n);
    }
    return changes;
}

QList<SettingRef> MixerState::NotKnown() const
{
    QList<SettingRef> settings;
    for (const ConfigPart &part : Parts()) {
        const int index = Index(part);
        // Excused settings are left out here, unlike in ChangedSettings: reading again would not
        // bring them from an early mixer.
        const UnitBits unknown = m_unknown[size_t(index)] & ~Excused(part);
        const qsizetype count = Commands::PartUnits(m_held, part).size();
        for (int n = 0; n < count && n < MaxUnits; ++n) {
            if ((unknown >> n) & 1)
                settings << SettingRef{part, n};
        }
    }
    return settings;
}

// True for an unknown part as well, since its settings all count as changes. DifferingParts
// therefore includes unknown parts, which CountParts keeps apart.
bool MixerState::Differs(const DeviceConfig &config, const ConfigPart &part) const
{
    return !Changes(config, part).isEmpty();
}

int MixerState::DifferingParts(const DeviceConfig &config) const
{
    const QList<ConfigPart> &parts = Parts();
    return int(std::count_if(parts.begin(), parts.end(),
                             [this, &config](const ConfigPart &part) { return Differs(config, part); }));
}

MixerState::PartCounts MixerState::CountParts(const DeviceConfig &config) const
{
    PartCounts counts;
    for (const ConfigPart &part : Parts()) {
        // Nothing of it known; a part known in some settings differs or not
        // by those, and must go where any is not known.
        const int units = int(Commands::PartUnits(m_held, part).size());
        const UnitBits all = units >= MaxUnits ? NoneKnown : (UnitBits(1) << units) - 1;
        // Tested first, because Differs is also true for a part of which nothing is known. A part
        // with some bits set and some clear is counted as differing, since its unknown settings
        // must still go out.
        if ((m_unknown[size_t(Index(part))] & all) == all)
            ++counts.NotKnown;
        else if (Differs(config, part))
            ++counts.Differing;
        else
            counts.Holding << part;
    }
    return counts;
}

// What is known apart from what is not: a comparison of one part and the
// status bar then say the same ("Zone 3: the QVR-1 holds what the pages
// show; 20 parts not known"), not "20 parts differ".
QString MixerState::Summary(const DeviceConfig &config) const
{
    if (!AnyKnown())
        return ConfigReport::MixerNotKnown();
    const PartCounts counts = CountParts(config);
    const QString notKnown = counts.NotKnown == 1 ? QStringLiteral("; 1 part not known")
                                                  : QStringLiteral("; %1 parts not known").arg(counts.NotKnown);
    // Once this has been passed, no differing parts means that some are not known, so the suffix
    // added below never says "0 parts".
    if (counts.Differing == 0 && counts.NotKnown == 0)
        return QStringLiteral("the QVR-1 holds what the pages show");
    if (counts.Differing == 0 && counts.Holding.size() == 1) {
        QString part = PartPhrase(counts.Holding.constFirst());
        part[0] = part.at(0).toUpper();
        return part + QStringLiteral(": the QVR-1 holds what the pages show") + notKnown;
    }
    // Five parts held and sixteen not known give "the QVR-1 holds what the pages show in 5 parts;
    // 16 parts not known".
    if (counts.Differing == 0)
        return QStringLiteral("the QVR-1 holds what the pages show in %1 parts").arg(counts.Holding.size()) + notKnown;
    const QString differ = counts.Differing == 1
                               ? QStringLiteral("1 part differs from the QVR-1")
                               : QStringLiteral("%1 parts differ from the QVR-1").arg(counts.Differing);
    return counts.NotKnown == 0 ? differ : differ + notKnown;
}

// Takes the same cases from the same counts as Summary, so the two cannot disagree; the example
// there reads "5 held, 16 not known" here. A change to the cases of one belongs in the other.
QString MixerState::ShortSummary(const DeviceConfig &config) const
{
    if (!AnyKnown())
        return QStringLiteral("QVR-1: not known");
    const PartCounts counts = CountParts(config);
    const QString notKnown = QStringLiteral(", %1 not known").arg(counts.NotKnown);
    if (counts.Differing == 0 && counts.NotKnown == 0)
        return QStringLiteral("QVR-1 holds the pages");
    if (counts.Differing == 0)
        return QStringLiteral("%1 held").arg(counts.Holding.size()) + notKnown;
    const QString differ = counts.Differing == 1 ? QStringLiteral("1 part differs")
                                                 : QStringLiteral("%1 parts differ").arg(counts.Differing);
    return counts.NotKnown == 0 ? differ : differ + notKnown;
}
