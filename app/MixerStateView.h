#pragma once

#include <QObject>

#include "MixerMemory.h"

class ConfigPages;
class MixerState;
class OverviewWindow;
class QStatusBar;
class StatusLabel;
struct DeviceConfig;

// What the mixer is known to hold against what the pages show: the marks
// on the pages' selector lists, the status bar's count and the Overview.
class MixerStateView final : public QObject
{
    Q_OBJECT

public:
    MixerStateView(const DeviceConfig &config, MixerState &mixer, ConfigPages &pages, QStatusBar &bar, QObject *parent);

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
    OverviewWindow *m_overview = nullptr;
};
