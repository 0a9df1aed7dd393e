#pragma once

#include <memory>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;

namespace Ui {
class CopyZoneSettingsDialog;
}

// Edit > Copy Zone Settings To...: which zones and groups get the settings
// of the output shown, and which of its settings they get. exec() answers
// Accepted once Copy is pressed; Copy can be pressed only with at least one
// zone or group and one setting ticked. Escape and the title bar's close
// answer Rejected.
class CopyZoneSettingsDialog final : public QDialog
{
    Q_OBJECT

public:
    // A setting the dialog offers: the key it answers with, the words it
    // shows ("Max level"), and whether it is ticked when the dialog opens.
    struct Choice
    {
        QString Key;
        QString Words;
        bool Ticked = true;
    };

    explicit CopyZoneSettingsDialog(QWidget *parent = nullptr);
    ~CopyZoneSettingsDialog() override;

    // Offers every output but `source` (a position 0-11) as a target, none
    // ticked, and `settings` with their ticks.
    void SetSource(int source, const QList<Choice> &settings);

    // The output positions ticked, ascending.
    QList<int> Targets() const;
    // The keys of the settings ticked, in the order offered.
    QStringList Settings() const;

    // The box of output `position` (none for the source) and of a setting.
    QCheckBox *TargetBox(int position) const;
    QCheckBox *SettingBox(const QString &key) const;

private:
    void ShowCanCopy();

    std::unique_ptr<Ui::CopyZoneSettingsDialog> m_ui;
    int m_source = -1;
    QList<QCheckBox *> m_targets;
    QList<QCheckBox *> m_settings;
};
