#pragma once

#include <array>

#include <QList>
#include <QString>

#include "Commands.h"
#include "DeviceConfig.h"
#include "TransferReport.h"

// What the mixer is known to hold, part by part (each zone, group and input,
// and the system settings), beside the configuration the pages show. It
// changes only with what the line showed:
// - a complete read-back makes every part known, with the values read;
// - a send of a part that the mixer took whole (UnitReport::Taken) makes
//   that part known with the values sent; any other end of a part that went
//   on the line (refused, unanswered, cancelled half-way, not written)
//   makes it unknown;
// - a send of one setting of a part alone (a live edit, UnitReport::Unit)
//   does the same for that setting only, leaving the rest of the part as
//   known or unknown as it was;
// - a reset, Set Defaults (the mixer may load its defaults at any later
//   power-up), a change of port and a read-back that failed make every part
//   unknown (Forget).
//
// An early mixer (1.04 and below) reports neither names nor microphone
// gates nor the paging microphone attenuation, so after its read-back those
// units stay unknown: Send Changes sends them, until a send the mixer takes
// makes the part whole.
class MixerState
{
public:
    // Zones 1-8, groups 1-4, inputs 1-8, the system: Send All's order.
    static constexpr int PartCount = OutputCount + InputCount + 1;
    static const QList<ConfigPart> &Parts();

    void Forget();
    // After a read-back that ended: every setting as `read` has it, but for
    // those in `notRead`, which are not known.
    void ReadComplete(const DeviceConfig &read, const QList<SettingRef> &notRead = {});
    // After a partial read-back that ended: the settings in `read` as
    // `config` has them, but for those in `notRead`, which become unknown;
    // every other setting stays as known or unknown as it was. A version in
    // `config` other than the known mixer's forgets everything first.
    void ReadPartial(const DeviceConfig &config, const QList<SettingRef> &read, const QList<SettingRef> &notRead);
    // A version reply: when it names another version than the mixer whose
    // settings are known, that is another mixer, and everything is
    // forgotten. True when it forgot.
    bool VersionReported(const QByteArray &version);
    // Every part as `held` has it, for a mixer the user knows holds it
    // (qvr1ctl send --changes-from).
    void Assume(const DeviceConfig &held);
    // After a send of `sent`: each unit of the report that carries a part
    // and went on the line, as its end says.
    void SendEnded(const TransferReport &report, const DeviceConfig &sent);

    // Known: every setting of the part is, but for what an early mixer
    // could not report.
    bool IsKnown(const ConfigPart &part) const;
    // Known, also in what an early mixer cannot report (its names, the
    // microphone gates, the paging mic attenuation).
    bool IsWhole(const ConfigPart &part) const;
    bool AnyKnown() const;
    // The values of the known parts; those of an unknown part mean nothing.
    const DeviceConfig &Held() const { return m_held; }

    // The units of `part` that must go out for the mixer to hold what
    // `config` has: every unit when the part is unknown, else those whose
    // bodies differ from the ones the known values give, and those the
    // mixer could not report.
    QList<Commands::CommandUnit> Changes(const DeviceConfig &config, const ConfigPart &part) const;
    // The same as indexes into Commands::PartUnits() of the part.
    QList<int> ChangedSettings(const DeviceConfig &config, const ConfigPart &part) const;
    // Settings not known, but for what an early mixer could not report.
    QList<SettingRef> NotKnown() const;
    bool Differs(const DeviceConfig &config, const ConfigPart &part) const;
    // Parts that differ from `config` or are unknown.
    int DifferingParts(const DeviceConfig &config) const;
    // For the status bar: "3 parts differ from the QVR-1", "the QVR-1 holds
    // what the pages show", "what the QVR-1 holds is not known", and the
    // parts not known apart ("Zone 3: the QVR-1 holds what the pages show;
    // 20 parts not known", "1 part differs from the QVR-1; 20 parts not
    // known").
    QString Summary(const DeviceConfig &config) const;
    // The same in a few words, for a status bar with little room: "QVR-1:
    // not known", "QVR-1 holds the pages", "3 parts differ".
    QString ShortSummary(const DeviceConfig &config) const;

private:
    struct PartCounts
    {
        int Differing = 0; // known, and differing
        int NotKnown = 0;
        QList<ConfigPart> Holding;
    };
    PartCounts CountParts(const DeviceConfig &config) const;

    // One bit per unit of a part (Commands::PartUnits), set while what the
    // mixer holds of that unit is not known.
    using UnitBits = quint32;
    static constexpr int MaxUnits = 32;
    static_assert(MostPartUnits <= MaxUnits, "a part has more units than the unit mask has bits");
    static constexpr UnitBits NoneKnown = ~UnitBits(0);

    static int Index(const ConfigPart &part);
    // The units of the part that an early mixer cannot report.
    static UnitBits Unreported(const ConfigPart &part);
    // What IsKnown() overlooks: those units, when the mixer is an early one.
    UnitBits Excused(const ConfigPart &part) const;

    DeviceConfig m_held;
    bool m_early = false; // the mixer known is an early one
    std::array<UnitBits, PartCount> m_unknown = Unknown();

    static std::array<UnitBits, PartCount> Unknown();
};
