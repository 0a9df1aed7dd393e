#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include "DeviceConfig.h"
#include "TransferReport.h"

class LineWorker;
class MixerState;

// What the window remembers of the mixer beside what it holds (MixerState):
// why that was forgotten, for the status bar, and whose it is, so that a
// version answer from another mixer forgets it.
//
// What is known is trusted only while the mixer is known to be the same
// one: it was last confirmed (a complete read, the mixer's answers to a
// check, or answers on a line that has not been quiet for longer than
// LineWorker::QuietSpellMs since then), and nothing since has left it in
// doubt (SameMixer::Unsettled). Otherwise Send Changes and Live ask first
// (CheckDue).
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

    // The line whose quiet spells count; without one nothing is ever due.
    void SetLine(const LineWorker *line) { m_line = line; }
    // Whether what is known may be used only once the mixer has answered
    // a check (SameMixer) as the one known.
    bool CheckDue() const;
    // The mixer has shown itself to be the one known, now.
    void Confirmed();
    // After a Send All: when the mixer took every part, all that is known
    // comes from it, whatever was in doubt before.
    void SentAll();
    // After every transfer or live edit the window had: answers on a line
    // that has not been quiet keep the mixer confirmed; an exchange that
    // leaves it in doubt makes it not known to be the same.
    void LineHeard(const TransferReport &line);
    // The mixer on the line is not the one known: everything is forgotten,
    // and `why` (with `whyShort`) tells the status bar.
    void OtherMixer(const QString &why, const QString &whyShort);
    // After every change: once nothing is known, what becomes known next is
    // the line's own evidence.
    void Follow();
    // For the status bar and the Overview: "known since 14:05", "not
    // confirmed since 14:05"; empty while nothing is known.
    QString KnownSince() const;

    // Parts that Send Changes would send whole, since nothing of them is known.
    static int WholeUnknownParts(const MixerState &mixer, const DeviceConfig &pages);

private:
    void Unsure(const QString &why, const QString &whyShort);
    // Any setting at all, also one of a part not known whole.
    bool AnythingKnown() const;

    MixerState &m_mixer;
    QString m_why;
    QString m_whyShort;
    const LineWorker *m_line = nullptr;
    // Nothing known was confirmed yet: the next answers confirm it.
    bool m_fresh = true;
    // False once an exchange has left the mixer in doubt.
    bool m_same = true;
    QString m_unsureWhy;
    QString m_unsureWhyShort;
    // The last confirmation, on the line's clock and as the time of day.
    qint64 m_confirmedMs = 0;
    QTime m_confirmedAt;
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
