// Two configurations compared: the pages and what the mixer holds. The
// listing's differences (diff, Compare with Mixer, Verify) and what the
// mixer is known to hold (the marks on the pages, the Overview, Send
// Changes) are two views of one difference and must agree.
//
// Input: a byte of flags (bit 0: the mixer is an early one), three bytes
// that pick the parts (zones, groups, inputs, system: bit n for part n of
// MixerState::Parts()) in which the mixer holds something else than the
// pages, then the pages and the other values, as ArbitraryConfig makes
// them. The mixer holds names as it reports them.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QList>

#include "ArbitraryConfig.h"
#include "Commands.h"
#include "ConfigPart.h"
#include "ConfigReport.h"
#include "DeviceConfig.h"
#include "FuzzCheck.h"
#include "MixerState.h"

namespace {

void TakePart(DeviceConfig &to, const DeviceConfig &from, const ConfigPart &part)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        to.Outputs[part.Position] = from.Outputs[part.Position];
        if (IsZone(part.Position))
            to.Eq[part.Position] = from.Eq[part.Position];
        else
            to.Groups[GroupOf(part.Position)] = from.Groups[GroupOf(part.Position)];
        break;
    case ConfigPart::Kind::Input:
        to.Inputs[part.Position] = from.Inputs[part.Position];
        break;
    case ConfigPart::Kind::System:
        to.System = from.System;
        break;
    }
}

bool SameDifferences(const QList<ReportDifference> &a, const QList<ReportDifference> &b, bool swapped)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype n = 0; n < a.size(); ++n) {
        const QString &from = swapped ? b[n].To : b[n].From;
        const QString &to = swapped ? b[n].From : b[n].To;
        if (a[n].Section != b[n].Section || a[n].Setting != b[n].Setting || a[n].From != from || a[n].To != to)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const bool early = data[0] & 1;
    const quint32 differing = quint32(data[1]) | quint32(data[2]) << 8 | quint32(data[3]) << 16;
    ConfigBytes in(data + 4, size - 4);
    const DeviceConfig pages = ArbitraryConfig(in);
    const DeviceConfig other = ArbitraryConfig(in);

    DeviceConfig mixer = pages;
    const QList<ConfigPart> &parts = MixerState::Parts();
    for (int n = 0; n < parts.size(); ++n) {
        if (differing & (1u << n))
            TakePart(mixer, other, parts.at(n));
    }
    NormaliseNames(mixer);
    mixer.System.DeviceVersion = early ? "1.04" : "1.05";

    // The listing compares word for word, both ways alike.
    FUZZ_CHECK(ConfigReport::Differences(pages, pages).isEmpty());
    FUZZ_CHECK(ConfigReport::Differences(mixer, mixer).isEmpty());
    const QList<ReportDifference> all = ConfigReport::Differences(pages, mixer);
    const QList<ReportDifference> allEarly = ConfigReport::Differences(pages, mixer, true);
    FUZZ_CHECK(SameDifferences(all, ConfigReport::Differences(mixer, pages), true));
    FUZZ_CHECK(SameDifferences(allEarly, ConfigReport::Differences(mixer, pages, true), true));
    const QList<ReportItem> pageItems = ConfigReport::Items(pages);
    const QList<ReportItem> mixerItems = ConfigReport::Items(mixer);
    FUZZ_CHECK(pageItems.size() == mixerItems.size());
    QList<ReportDifference> reported;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pageItems.size(); ++i) {
        const ReportItem &a = pageItems.at(i);
        const ReportItem &b = mixerItems.at(i);
        FUZZ_CHECK(a.Section == b.Section && a.Setting == b.Setting && a.EarlyMixerReports == b.EarlyMixerReports);
        if (a.Value == b.Value)
            continue;
        FUZZ_CHECK(next < all.size());
        FUZZ_CHECK(all.at(next).Section == a.Section && all.at(next).Setting == a.Setting);
        FUZZ_CHECK(all.at(next).From == a.Value && all.at(next).To == b.Value);
        if (a.EarlyMixerReports)
            reported << all.at(next);
        ++next;
    }
    FUZZ_CHECK(next == all.size());
    FUZZ_CHECK(SameDifferences(allEarly, reported, false));
    FUZZ_CHECK(ConfigReport::DiffLines(pages, mixer, early).size() == (early ? allEarly : all).size());

    // What the mixer is known to hold, after a read, against the listing of
    // the pages with the names put as the mixer has them: a part differs
    // in one view exactly when it does in the other.
    MixerState known;
    known.ReadComplete(mixer);
    const DeviceConfig compared = Commands::AsMixerHolds(pages, mixer);
    const QList<ReportDifference> listed = ConfigReport::Differences(compared, mixer, early);
    int differingParts = 0;
    for (const ConfigPart &part : parts) {
        const QString section = PartName(part);
        bool shown = false;
        for (const ReportDifference &difference : listed)
            shown = shown || difference.Section == section;

        const QList<Commands::CommandUnit> units = Commands::PartUnits(pages, part);
        bool marked = false;
        for (const int setting : known.ChangedSettings(pages, part)) {
            FUZZ_CHECK(setting >= 0 && setting < units.size());
            // An early mixer's names, gates and attenuation are sent
            // whatever it holds, and never compared.
            if (early && !units.at(setting).EarlyMixerReports)
                continue;
            marked = true;
        }
        if (marked != shown) {
            std::fprintf(stderr, "%s: %s by the mixer state, %s in the listing\n", qPrintable(section),
                         marked ? "differs" : "same", shown ? "differs" : "same");
            for (const ReportDifference &difference : listed) {
                if (difference.Section == section)
                    std::fprintf(stderr, "  %s: %s / %s\n", qPrintable(difference.Setting), qPrintable(difference.From),
                                 qPrintable(difference.To));
            }
            for (const int setting : known.ChangedSettings(pages, part))
                std::fprintf(stderr, "  unit %s\n", qPrintable(Commands::SettingName(part, setting)));
            if (part.Kind != ConfigPart::Kind::System) {
                const bool output = part.Kind == ConfigPart::Kind::Output;
                const QByteArray &pageName =
                    output ? pages.Outputs[part.Position].Name : pages.Inputs[part.Position].Name;
                const QByteArray &mixerName =
                    output ? mixer.Outputs[part.Position].Name : mixer.Inputs[part.Position].Name;
                std::fprintf(stderr, "  names: pages [%s], mixer [%s]\n", pageName.toHex().constData(),
                             mixerName.toHex().constData());
            }
        }
        FUZZ_CHECK(marked == shown);
        differingParts += known.Differs(pages, part) ? 1 : 0;
    }
    FUZZ_CHECK(known.DifferingParts(pages) == differingParts);

    // Pages that hold what the mixer holds, names as it reports them,
    // differ in nothing.
    DeviceConfig same = mixer;
    same.System.DeviceVersion.clear();
    FUZZ_CHECK(ConfigReport::Differences(Commands::AsMixerHolds(same, mixer), mixer).isEmpty());
    for (const ConfigPart &part : parts) {
        const QList<Commands::CommandUnit> units = Commands::PartUnits(same, part);
        for (const int setting : known.ChangedSettings(same, part))
            FUZZ_CHECK(early && !units.at(setting).EarlyMixerReports);
    }
    return 0;
}
