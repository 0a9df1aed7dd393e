#pragma once

#include <array>
#include <memory>

#include <QDialog>
#include <QString>

#include "DeviceConfig.h"

class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class OverviewWindow;
}

// Every zone, group and line input in one table, in the words of the
// listing qvr1ctl show prints, beside what the mixer is known to hold: a
// value that differs from the mixer's is marked and says the mixer's value,
// one the mixer is not known to hold is marked as unknown. It only shows:
// a double click on a row asks for that zone, group or input on its page
// (OutputChosen, InputChosen), where any edit goes through the page.
//
// Modeless and hidden until asked for. It reads the pages' configuration
// when it fills the table, after the change in hand is over (so an edit
// that moves other values too shows whole), and not at all while hidden.
class OverviewWindow final : public QDialog
{
    Q_OBJECT

public:
    // How much of one part the mixer is known to hold.
    enum class Known
    {
        Nothing,
        // All but what an early mixer cannot report (the names).
        AllReported,
        Whole,
    };
    // What the mixer holds: the values of its known parts, and which those are.
    struct MixerView
    {
        DeviceConfig Held;
        std::array<Known, OutputCount> Outputs{};
        std::array<Known, InputCount> Inputs{};
        // Since when that was last confirmed ("known since 14:05"); empty
        // while nothing is known.
        QString KnownSince;
    };

    // The rows: zones 1-8, groups 1-4, then inputs 1-8.
    static constexpr int RowCount = OutputCount + InputCount;
    static constexpr int OutputRow(int position) { return position; }
    static constexpr int InputRow(int position) { return OutputCount + position; }

    explicit OverviewWindow(const DeviceConfig &pages, QWidget *parent = nullptr);
    ~OverviewWindow() override;

    // The pages or what the mixer holds have changed.
    void Update(const MixerView &mixer);

    QTableWidget *Table() const;
    // The column of a setting ("Level", "Members"), -1 when it has none.
    static int Column(const QString &setting);

signals:
    void OutputChosen(int position);
    void InputChosen(int position);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ScheduleRefresh();
    void Refresh();
    // Sized to the whole table, as far as the screen allows.
    void FitToTable();
    QTableWidgetItem *Cell(int row, int column);
    Known KnownOf(int row) const;
    void RowChosen(int row);

    const DeviceConfig &m_pages;
    std::unique_ptr<Ui::OverviewWindow> m_ui;
    MixerView m_mixer;
    bool m_stale = true;
    bool m_refreshQueued = false;
    bool m_fitted = false;
};
