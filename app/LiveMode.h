#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QObject>
#include <QString>

#include "DeviceConfig.h"
#include "Result.h"
#include "TransferReport.h"

class LineWorker;
class MixerState;
class QTimer;

// Live mode: while it is on, every edit on the pages goes to the mixer on
// its own, as the one unit of commands it changed (Commands::PartUnits), so
// that an installer can set levels by ear while the window stays editable.
//
// - An edit is found by comparing the units of every part before and after
//   it: the pages report only that something changed, and one edit may
//   change more than one unit (the level rules move the level with its
//   limits).
// - A unit goes once it has settled: SettleMs after the last change to it,
//   so typing "-25" or scrolling through a list sends once, not per step.
// - On the line each unit is a job of its own, keyed by the unit's name; an
//   edit of a unit whose job has not begun takes that job's place
//   (LineWorker::QueueLatest), so only the newest value goes.
// - Every send updates what the mixer is known to hold for that unit alone.
//   A send the mixer refused or did not answer, or that could not be
//   written, turns live mode off.
//
// Changes to the pages that are not edits (another zone selected, a file
// opened, a read-back) send nothing. This is the one user of the worker's
// QueueLatest and DropQueuedLatest.
class LiveMode final : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultSettleMs = 300;

    // `pages` is the configuration the pages edit; `mixer` what the mixer
    // is known to hold. Both belong to the window and outlive this.
    LiveMode(LineWorker &worker, const DeviceConfig &pages, MixerState &mixer, QObject *parent = nullptr);
    ~LiveMode() override;

    bool IsOn() const { return m_on; }
    // Edits from now on go to the mixer; the pages as they are now are
    // where they start from.
    void Start();
    // No further edit goes: those settling and those waiting on the line are
    // dropped. A send already under way ends as it would.
    void Stop();

    // After an edit on the pages: every unit it changed goes once settled.
    void PagesEdited();
    // After the pages were given other values that are not an edit (a
    // file, a read-back, the defaults): nothing goes for them. Edits made
    // before still go, with the values they had.
    void PagesReplaced();
    // Puts every edit still settling on the line now, in the order the
    // edits were made, so that what is started next (a whole transfer)
    // comes after them and no timer fires into it.
    void Flush();

    // Called with the part of each edit just before it goes on the line, so
    // that what must reach the mixer first is queued before it.
    void SetBeforeSend(std::function<void(const ConfigPart &)> before) { m_beforeSend = std::move(before); }

    // How long a unit must stay unchanged before it goes.
    void SetSettleMs(int ms) { m_settleMs = ms; }
    int SettleMs() const { return m_settleMs; }
    // Units whose edit is settling.
    int Settling() const { return int(m_settling.size()); }
    // Nothing settling, nothing waiting on the line or being sent.
    bool IsIdle() const { return m_settling.isEmpty() && m_onLine == 0; }

signals:
    // A live send has ended and what the mixer holds follows it: `words`
    // for the status bar ("Zone 3 Level sent"), `report` what the line saw.
    void UnitEnded(const QString &words, const TransferReport &report);
    // Live mode has gone off because a send failed; `message` says how.
    void StoppedByFailure(const QString &message);

private:
    struct Edit
    {
        ConfigPart Part;
        int Unit = 0;
        // The pages as they were at the unit's last change.
        std::shared_ptr<const DeviceConfig> Config;
        QTimer *Timer = nullptr;
    };

    void Settle(const QString &name, const ConfigPart &part, int unit,
                const std::shared_ptr<const DeviceConfig> &config);
    void Send(const QString &name);
    void SendEnded(const TransferReport &report, const DeviceConfig &sent, const Result &result);

    LineWorker &m_worker;
    const DeviceConfig &m_pages;
    MixerState &m_mixer;
    bool m_on = false;
    int m_settleMs = DefaultSettleMs;
    // The pages as the last edit left them.
    DeviceConfig m_base;
    // By the unit's name ("Zone 3 Level"), which is also its key on the line.
    QHash<QString, Edit> m_settling;
    // Sends queued or under way whose end is still to come.
    int m_onLine = 0;
    std::function<void(const ConfigPart &)> m_beforeSend;
};
