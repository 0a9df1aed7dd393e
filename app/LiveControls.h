#pragma once

#include <QObject>
#include <QString>

class LiveMode;
class MixerState;
class MixerStateView;
class QAction;
class QCheckBox;
class QWidget;
class TransferController;
struct DeviceConfig;
struct TransferReport;

// Live mode's controls: the Mixer > Live item and the check box beside
// Send Changes, the question when the pages and the mixer may differ, and
// what the status bar and the boxes say about the edits that went.
class LiveControls final : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        LiveMode &Live;
        const DeviceConfig &Config;
        const MixerState &Mixer;
        MixerStateView &View;
        TransferController &Transfers;
        QAction *Item;
        QCheckBox *Box;
    };

    LiveControls(const Window &window, QWidget *parent);

    // The item or the box was clicked to `checked`.
    void Clicked(bool checked);
    // Off, as after a lost line or another port.
    void Stop();
    // The item and the box, as live mode is.
    void Show();

signals:
    // The user chose to send the changes before live edits go out.
    void SendChangesAsked();
    // What one live edit's exchanges showed of the line.
    void LineHeard(const TransferReport &line);

private:
    void UnitEnded(const QString &words, const TransferReport &report);
    // Says, without waiting for an answer, that live mode went off.
    void ShowStopped(const QString &message);

    Window m_window;
    QWidget *m_parent;
};
