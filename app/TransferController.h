#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "LineWorker.h"
#include "Result.h"
#include "TransferReport.h"
#include "Transfers.h"

class CommandChannel;
class ConfigPages;
class LiveMode;
class MixerState;
class MixerStateView;
class QStatusBar;
class StatusLabel;
class TransferDialog;
class WindowMessages;
struct DeviceConfig;
struct TransferEnd;
namespace Outcome {
struct TransferOutcome;
}

// Runs the window's transfers on the line worker with the progress dialog,
// one at a time, and says how they ended: in the status bar, and in a box
// when one went wrong or was cancelled part way.
class TransferController final : public QObject
{
    Q_OBJECT

public:
    TransferController(TransferDialog &dialog, LiveMode &live, WindowMessages &messages, QStatusBar &bar,
                       QWidget *window);

    bool IsRunning() const;
    // What `commands` queries take on a line that answers in time, a fast
    // one or as described.
    static qint64 QueryMs(int commands, bool fastLine);
    // The settings the last send left refused or without an answer, where
    // its configuration was known; Send Again asks for them.
    const QList<SettingRef> &SendAgainOffered() const { return m_sendAgain; }
    void AskSendAgain();

    using Then = std::function<void(const TransferEnd &)>;
    // Starts a transfer and goes on in `then` once it has ended. Nothing
    // starts while another transfer runs.
    void Start(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then);
    // The same, showing a failure other than the user's Cancel first.
    void Run(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then = {});
    // A transfer that reports what became of its commands, ended with what
    // the mixer made of them (Outcome). With `planned`, the commands and the
    // time are found by planning the transfer first, so a value that cannot
    // be sent stops it before its first command. `then` gets the report as
    // well, filled on the line thread.
    using ReportedJob = std::function<Result(CommandChannel &, TransferReport *)>;
    using ReportThen = std::function<void(const TransferEnd &, const TransferReport &)>;
    // With `sent`, the configuration the job sends, a refusal is told by
    // setting and may be sent again.
    void RunReported(const QString &title, const ReportedJob &job, bool planned, ReportThen then = {},
                     std::shared_ptr<const DeviceConfig> sent = nullptr);
    // A send of `config` as it is now: the line thread works on a copy, so
    // the pages stay free to change once the transfer is over. What the
    // mixer then holds follows from the report the transfer fills.
    using ConfigTransfer = std::function<Result(CommandChannel &, const DeviceConfig &, TransferReport *)>;
    void SendConfig(const QString &title, const DeviceConfig &config, MixerState &mixer, MixerStateView &view,
                    const ConfigTransfer &transfer, Then then = {});
    // A send from the table of transfer kinds; `position` for the one zone,
    // group or input it sends. A kind that forgets what the mixer holds
    // does so once any of its commands went out.
    void Send(Transfers::Kind kind, const DeviceConfig &config, MixerState &mixer, MixerStateView &view,
              int position = 0, Then then = {});

    // Send Again: the settings `settings` of `config` alone, as Send
    // Changes sends them.
    void SendAgain(const QList<SettingRef> &settings, const DeviceConfig &config, MixerState &mixer,
                   MixerStateView &view);

    // Send Key: the keys on the INSTALLER KEY page checked, the fields at
    // fault marked, and sent only when they pass.
    void SendKey(ConfigPages &pages);

    // What the status bar says about the last transfer.
    QString OutcomeText() const;
    // With a shorter form for where the whole text does not fit.
    void SetOutcomeText(const QString &text, const QString &shortText = QString());

signals:
    // After every transfer: what the line showed of the mixer.
    void LineHeard(const TransferReport &line);
    // The user asked for what the mixer refused or left unanswered to be
    // sent again.
    void SendAgainAsked(const QList<SettingRef> &settings);
    // Whether the last transfer left settings for Send Again.
    void SendAgainChanged(bool offered);

private:
    void ShowOutcome(const QString &title, const Outcome::TransferOutcome &outcome, bool anythingSent);

    TransferDialog &m_dialog;
    LiveMode &m_live;
    WindowMessages &m_messages;
    QWidget *m_window;
    // In the status bar, beside the hints: it stays until the next transfer.
    StatusLabel *m_outcomeLabel;
    QList<SettingRef> m_sendAgain;
};
