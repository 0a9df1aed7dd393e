#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"
#include "TransferReport.h"

class MixerState;

// What the window remembers of the mixer beside what it holds (MixerState):
// why that was forgotten, for the status bar, and whose it is, so that a
// version answer from another mixer forgets it.
class MixerMemory
{
public:
    enum class Forgot
    {
        Plain,       // a reset, Set Defaults, a read that failed
        PortChanged, // another port may lead to another mixer
        LineLost,    // the line went, and may come back to another one
    };

    explicit MixerMemory(MixerState &mixer);

    void Forget(Forgot why = Forgot::Plain);
    // A version answer (Get Version, Find QVR-1 on the port in use): one
    // from another version than the mixer whose settings are known forgets
    // them. True when it did.
    bool VersionReported(const QByteArray &version);
    // The status bar's words: why nothing is known, or MixerState::Summary.
    QString Summary(const DeviceConfig &pages) const;
    // The same in a few words (MixerState::ShortSummary).
    QString ShortSummary(const DeviceConfig &pages) const;

    // Parts that Send Changes would send whole, since nothing of them is known.
    static int WholeUnknownParts(const MixerState &mixer, const DeviceConfig &pages);

private:
    MixerState &m_mixer;
    QString m_why;
    QString m_whyShort;
};

// What Compare with Mixer and Verify show: where `compared` (the pages, or
// what was sent) and a read of the mixer differ. A setting that could not be
// read is not known, never equal: it is listed apart and claims no value;
// names compare as the mixer holds them.
struct MixerComparison
{
    QString Summary;
    QStringList Differences;
    // `pages` with the mixer's values, but for what the mixer did not report
    // (not read, or beyond an early mixer): those keep the pages' values.
    DeviceConfig Taken;

    // `same` heads an empty list, `different` ("... in %1:") one that is not.
    static MixerComparison Make(const QString &same, const QString &different, const DeviceConfig &compared,
                                const DeviceConfig &read, const QList<SettingRef> &notRead, const DeviceConfig &pages);
};
