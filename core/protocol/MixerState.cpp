#include "MixerState.h"

#include <algorithm>

#include "ReadBack.h"

namespace {

// The values of one part, from one configuration into another.
void CopyPart(const DeviceConfig &from, DeviceConfig &to, const ConfigPart &part)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        if (!IsZone(part.Position) && !IsGroup(part.Position))
            return;
        to.Outputs[part.Position] = from.Outputs[part.Position];
        if (IsZone(part.Position))
            to.Eq[part.Position] = from.Eq[part.Position];
        else
            to.Groups[GroupOf(part.Position)] = from.Groups[GroupOf(part.Position)];
        return;
    case ConfigPart::Kind::Input:
        if (part.Position >= 0 && part.Position < InputCount)
            to.Inputs[part.Position] = from.Inputs[part.Position];
        return;
    case ConfigPart::Kind::System: {
        // The version is the mixer's, not a setting a send carries.
        const QByteArray version = to.System.DeviceVersion;
        to.System = from.System;
        to.System.DeviceVersion = version;
        return;
    }
    }
}

} // namespace

const QList<ConfigPart> &MixerState::Parts()
{
    static const QList<ConfigPart> parts = [] {
        QList<ConfigPart> list;
        for (int position = 0; position < OutputCount; ++position)
            list << ConfigPart::Output(position);
        for (int position = 0; position < InputCount; ++position)
            list << ConfigPart::Input(position);
        list << ConfigPart::System();
        return list;
    }();
    return parts;
}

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
    std::array<UnitBits, PartCount> bits;
    bits.fill(NoneKnown);
    return bits;
}

MixerState::UnitBits MixerState::Unreported(const ConfigPart &part)
{
    // The layout of a part does not depend on the values.
    static const std::array<UnitBits, PartCount> unreported = [] {
        std::array<UnitBits, PartCount> bits{};
        const DeviceConfig any;
        for (const ConfigPart &p : Parts()) {
            const QList<Commands::CommandUnit> units = Commands::PartUnits(any, p);
            for (qsizetype n = 0; n < units.size(); ++n) {
                if (!units.at(n).EarlyMixerReports)
                    bits[size_t(Index(p))] |= UnitBits(1) << n;
            }
        }
        return bits;
    }();
    const int index = Index(part);
    return index < 0 ? 0 : unreported[size_t(index)];
}

void MixerState::Forget()
{
    m_unknown = Unknown();
}

void MixerState::ReadComplete(const DeviceConfig &read)
{
    m_held = read;
    const bool early = ReadBack::IsCurrentDevice(read.System.DeviceVersion) == false;
    for (const ConfigPart &part : Parts())
        m_unknown[size_t(Index(part))] = early ? Unreported(part) : 0;
}

void MixerState::Assume(const DeviceConfig &held)
{
    m_held = held;
    m_unknown.fill(0);
}

void MixerState::SendEnded(const TransferReport &report, const DeviceConfig &sent)
{
    for (const UnitReport &unit : report.Units) {
        if (!unit.Part || unit.Sent == 0)
            continue;
        const int index = Index(*unit.Part);
        if (index < 0)
            continue;
        UnitBits &unknown = m_unknown[size_t(index)];
        // A command the line did not take whole cannot be told apart from
        // the others: every part that went out is in doubt then.
        const bool taken = unit.Taken() && report.Unwritten == 0;
        if (unit.Unit) {
            if (*unit.Unit < 0 || *unit.Unit >= 32)
                continue;
            const UnitBits bit = UnitBits(1) << *unit.Unit;
            if (taken) {
                Commands::CopyUnit(sent, m_held, *unit.Part, *unit.Unit);
                unknown &= ~bit;
            } else {
                unknown |= bit;
            }
        } else if (taken) {
            CopyPart(sent, m_held, *unit.Part);
            unknown = 0;
        } else {
            unknown = NoneKnown;
        }
    }
}

bool MixerState::IsKnown(const ConfigPart &part) const
{
    const int index = Index(part);
    return index >= 0 && (m_unknown[size_t(index)] & ~Unreported(part)) == 0;
}

bool MixerState::IsWhole(const ConfigPart &part) const
{
    const int index = Index(part);
    return index >= 0 && m_unknown[size_t(index)] == 0;
}

bool MixerState::AnyKnown() const
{
    const QList<ConfigPart> &parts = Parts();
    return std::any_of(parts.begin(), parts.end(), [this](const ConfigPart &part) { return IsKnown(part); });
}

QList<Commands::CommandUnit> MixerState::Changes(const DeviceConfig &config, const ConfigPart &part) const
{
    const QList<Commands::CommandUnit> wanted = Commands::PartUnits(config, part);
    const int index = Index(part);
    if (index < 0 || m_unknown[size_t(index)] == NoneKnown)
        return wanted;
    const UnitBits unknown = m_unknown[size_t(index)];
    // Both lists come from the same builder with the same layout: one unit
    // per setting, in the same places, whatever the values.
    const QList<Commands::CommandUnit> held = Commands::PartUnits(m_held, part);
    QList<Commands::CommandUnit> changes;
    for (qsizetype n = 0; n < wanted.size(); ++n) {
        const Commands::CommandUnit &unit = wanted.at(n);
        if (((unknown >> n) & 1) || n >= held.size() || held.at(n).Bodies != unit.Bodies)
            changes << unit;
    }
    return changes;
}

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

QString MixerState::Summary(const DeviceConfig &config) const
{
    if (!AnyKnown())
        return QStringLiteral("what the QVR-1 holds is not known");
    const int differing = DifferingParts(config);
    if (differing == 0)
        return QStringLiteral("the QVR-1 holds what the pages show");
    if (differing == 1)
        return QStringLiteral("1 part differs from the QVR-1");
    return QStringLiteral("%1 parts differ from the QVR-1").arg(differing);
}
