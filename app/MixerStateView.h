#pragma once

#include <QObject>

#include "MixerMemory.h"

class ConfigPages;
class LineWorker;
class MixerState;
class OverviewWindow;
class QStatusBar;
class StatusLabel;
struct DeviceConfig;
struct TransferReport;

// What the mixer is known to hold against what the pages show: the marks
// on the pages' selector lists, the status bar's count and the Overview.
class MixerStateView final : public QObject
{
    Q_OBJECT

public:
    MixerStateView(const DeviceConfig &config, MixerState &mixer, ConfigPages &pages, QStatusBar &bar, QObject *parent);

    // The line on whose clock the quiet spells count (MixerMemory::SetLine).
    void SetLine(const LineWorker *line) { m_memory.SetLine(line); }
    // After every transfer or live edit: what the line showed of the mixer.
    void LineHeard(const TransferReport &line);

    // The Overview, once it is made, follows as well.
    void SetOverview(OverviewWindow *overview) { m_overview = overview; }
    MixerMemory &Memory() { return m_memory; }

    // After any change of the configuration or of what the mixer holds.
    void Show();
    void Forget(MixerMemory::Forgot why = MixerMemory::Forgot::Plain);

private:
    const DeviceConfig &m_config;
    MixerState &m_mixer;
    MixerMemory m_memory;
    ConfigPages &m_pages;
    StatusLabel *m_label;
    // Since when what the mixer holds was last confirmed.
    StatusLabel *m_sinceLabel;
    OverviewWindow *m_overview = nullptr;
};
