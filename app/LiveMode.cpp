/*
 * Compares the pages with a base copy after an edit and holds each changed unit behind a
 * single-shot timer before it goes to the line worker. PagesEdited feeds Settle, the timer calls
 * Send, and the job's end arrives in SendEnded, which calls Stop after a failed outcome.
 * m_settling holds the units whose timers still run and m_onLine counts the jobs whose end is
 * awaited; IsIdle needs both at nothing. Start has to come before edits count, since it sets the
 * base they are compared with.
 */
#include "LiveMode.h"

#include <algorithm>

#include <QList>
#include <QTimer>

#include "CommandChannel.h"
#include "Commands.h"
#include "LineWorker.h"
#include "MixerState.h"
#include "Outcome.h"
#include "Transfers.h"

LiveMode::LiveMode(LineWorker &worker, const DeviceConfig &pages, MixerState &mixer, QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_pages(pages)
    , m_mixer(mixer)
{
}

LiveMode::~LiveMode() = default;

void LiveMode::Start()
{
    m_base = m_pages;
    m_on = true;
}

void LiveMode::Stop()
{
    m_on = false;
    for (const Edit &edit : std::as_const(m_settling)) {
        edit.Timer->stop();
        edit.Timer->deleteLater();
    }
    m_settling.clear();
    // Their ends never come.
    m_onLine -= m_worker.DropQueuedLatest();
}

void LiveMode::PagesEdited()
{
    if (!m_on)
        return;
    // One snapshot serves all units this edit changed, so a later edit cannot alter what a
    // settling unit will send.
    auto now = std::make_shared<const DeviceConfig>(m_pages);
    for (const ConfigPart &part : MixerState::Parts()) {
        const QList<Commands::CommandUnit> before = Commands::PartUnits(m_base, part);
        const QList<Commands::CommandUnit> after = Commands::PartUnits(*now, part);
        for (qsizetype n = 0; n < after.size() && n < before.size(); ++n) {
            if (after.at(n).Bodies != before.at(n).Bodies)
                Settle(after.at(n).Name, part, int(n), now);
        }
    }
    m_base = *now;
}

void LiveMode::PagesReplaced()
{
    m_base = m_pages;
}

void LiveMode::Settle(const QString &name, const ConfigPart &part, int unit,
                      const std::shared_ptr<const DeviceConfig> &config)
{
    auto settling = m_settling.find(name);
    if (settling == m_settling.end()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        // A coarse timer may fire 5 % late; the settling time is what the
        // user waits for the mixer to follow.
        timer->setTimerType(Qt::PreciseTimer);
        // Captures the name and not the iterator, which a later insert into the hash may
        // invalidate.
        connect(timer, &QTimer::timeout, this, [this, name] { Send(name); });
        settling = m_settling.insert(name, Edit{part, unit, nullptr, timer});
    }
    settling->Config = config;
    // Starting a running timer restarts it: at 300 ms, edits at 0 and 200 ms lead to one send at
    // 500 ms.
    settling->Timer->start(m_settleMs);
}

void LiveMode::Flush()
{
    // The edit whose timer runs out first was made first.
    QList<std::pair<int, QString>> order;
    // Names are collected first, because Send erases from m_settling and would upset a loop over
    // it.
    for (auto it = m_settling.cbegin(); it != m_settling.cend(); ++it)
        order.append({it->Timer->remainingTime(), it.key()});
    std::sort(order.begin(), order.end());
    for (const auto &[remaining, name] : std::as_const(order))
        Send(name);
}

void LiveMode::Send(const QString &name)
{
    const auto settled = m_settling.find(name);
    if (settled == m_settling.end())
        return;
    const Edit edit = settled.value();
    m_settling.erase(settled);
    // Send may be running inside this very timer's timeout, so the timer is deleted later and not
    // here.
    edit.Timer->deleteLater();
    if (!m_on)
        return;

    auto report = std::make_shared<TransferReport>();
    const std::shared_ptr<const DeviceConfig> config = edit.Config;
    const ConfigPart part = edit.Part;
    if (m_beforeSend)
        m_beforeSend(part);
    const int unit = edit.Unit;
    const bool replaced = m_worker.QueueLatest(
        name,
        [config, part, unit, report](CommandChannel &channel) {
            return Transfers::SendUnit(channel, *config, part, unit, report.get());
        },
        this, [this, config, report](const Result &result) { SendEnded(*report, *config, result); });
    // A job that took a waiting one's place adds nothing: two sends, the second replacing the
    // first, have one end to come.
    if (!replaced)
        ++m_onLine;
}

void LiveMode::SendEnded(const TransferReport &report, const DeviceConfig &sent, const Result &result)
{
    --m_onLine;
    m_mixer.SendEnded(report, sent);
    const Outcome::TransferOutcome outcome = Outcome::Judge(report, result);
    emit UnitEnded(outcome.Words, report);
    // A refusal, no answer, or a line that took nothing: the pages and the
    // mixer part ways, and every further edit would only add to it.
    if (outcome.Kind != Outcome::Verdict::Taken && m_on) {
        // Goes off before the signal, so a receiver already finds IsOn() false.
        Stop();
        emit StoppedByFailure(outcome.Status.Message);
    }
}
