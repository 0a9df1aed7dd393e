#include "OverviewWindow.h"

#include <iterator>

#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

#include "Choices.h"
#include "ConfigReport.h"
#include "FormLook.h"
#include "ui_OverviewWindow.h"

namespace {

// The columns, named by the settings of the listing they show. A row whose
// section has no such setting (a group's levels, a zone's members) leaves
// the cell empty.
const char *const ColumnSettings[] = {
    "Name",
    "Source",
    "Level",
    "Max level",
    "Min level",
    "Treble",
    "Mid",
    "Bass",
    "Page trigger",
    "Enabled",
    "Members",
    "Gain",
};
constexpr int ColumnCount = int(std::size(ColumnSettings));

const QString NotKnown = QStringLiteral("what the QVR-1 holds is not known");
const QColor DiffersBackground(0xFF, 0xD2, 0x9E);
const QColor UnknownText(0x80, 0x80, 0x80);

// The row of each section of the listing; the system settings have none.
const QHash<QString, int> &Rows()
{
    static const QHash<QString, int> rows = [] {
        QHash<QString, int> hash;
        for (int o = 0; o < OutputCount; ++o)
            hash.insert(Choices::Outputs().at(o), OverviewWindow::OutputRow(o));
        for (int i = 0; i < InputCount; ++i)
            hash.insert(Choices::Inputs().at(i), OverviewWindow::InputRow(i));
        return hash;
    }();
    return rows;
}

enum class Mark
{
    None,
    Differs,
    Unknown,
};

// `base` is the font of the view the item shows in; an unmarked item
// takes that view's own font and colours.
void ShowMark(QTableWidgetItem *item, Mark mark, const QString &toolTip, const QFont &base)
{
    if (mark == Mark::None) {
        item->setData(Qt::FontRole, QVariant());
    } else {
        QFont font = base;
        font.setBold(mark == Mark::Differs);
        font.setItalic(mark == Mark::Unknown);
        item->setFont(font);
    }
    item->setData(Qt::BackgroundRole, mark == Mark::Differs ? QVariant(QBrush(DiffersBackground)) : QVariant());
    item->setData(Qt::ForegroundRole, mark == Mark::Unknown ? QVariant(QBrush(UnknownText)) : QVariant());
    item->setToolTip(toolTip);
}

} // namespace

OverviewWindow::OverviewWindow(const DeviceConfig &pages, QWidget *parent)
    : QDialog(parent)
    , m_pages(pages)
    , m_ui(std::make_unique<Ui::OverviewWindow>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // A window of the main window's: it never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    QTableWidget *table = m_ui->OverviewTable;
    table->setRowCount(RowCount);
    table->setColumnCount(ColumnCount);
    QStringList headers;
    for (const char *setting : ColumnSettings)
        headers << QLatin1String(setting);
    table->setHorizontalHeaderLabels(headers);
    QStringList rows = Choices::Outputs();
    rows << Choices::Inputs();
    table->setVerticalHeaderLabels(rows);
    for (int row = 0; row < RowCount; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, column, item);
        }
    }
    // The columns take every header and value whole (Refresh); the table
    // scrolls when the window is smaller than that. A bold header marks a
    // row, so the selection does not make one bold.
    table->horizontalHeader()->setHighlightSections(false);
    table->verticalHeader()->setHighlightSections(false);

    connect(table, &QTableWidget::activated, this, [this](const QModelIndex &index) { RowChosen(index.row()); });
    connect(m_ui->OverviewCloseButton, &QPushButton::clicked, this, &QDialog::close);
}

OverviewWindow::~OverviewWindow() = default;

QTableWidget *OverviewWindow::Table() const
{
    return m_ui->OverviewTable;
}

int OverviewWindow::Column(const QString &setting)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (setting == QLatin1String(ColumnSettings[column]))
            return column;
    }
    return -1;
}

void OverviewWindow::Update(const MixerView &mixer)
{
    m_mixer = mixer;
    m_stale = true;
    ScheduleRefresh();
}

void OverviewWindow::ScheduleRefresh()
{
    if (!isVisible() || m_refreshQueued)
        return;
    // An edit can report itself before it has stored all it changes (a
    // maximum that moves the level): the table is filled once it is done.
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        if (m_stale && isVisible())
            Refresh();
    });
}

void OverviewWindow::showEvent(QShowEvent *event)
{
    if (m_stale)
        Refresh();
    if (!m_fitted) {
        m_fitted = true;
        FitToTable();
    }
    QDialog::showEvent(event);
}

QTableWidgetItem *OverviewWindow::Cell(int row, int column)
{
    return m_ui->OverviewTable->item(row, column);
}

OverviewWindow::Known OverviewWindow::KnownOf(int row) const
{
    if (row < OutputCount)
        return m_mixer.Outputs.at(size_t(row));
    return m_mixer.Inputs.at(size_t(row - OutputCount));
}

void OverviewWindow::Refresh()
{
    m_stale = false;
    struct Shown
    {
        QString Text;
        Mark Kind = Mark::None;
        QString ToolTip;
    };
    std::array<std::array<Shown, ColumnCount>, RowCount> cells;
    std::array<QStringList, RowCount> notes;

    // Both listings come from the same layout, item for item.
    const QList<ReportItem> shown = ConfigReport::Items(m_pages);
    const QList<ReportItem> held = ConfigReport::Items(m_mixer.Held);
    for (qsizetype n = 0; n < shown.size() && n < held.size(); ++n) {
        const ReportItem &item = shown.at(n);
        const int row = Rows().value(item.Section, -1);
        if (row < 0)
            continue;
        const Known known = KnownOf(row);
        const bool itemKnown = known == Known::Whole || (known == Known::AllReported && item.EarlyMixerReports);
        const QString &mixerValue = held.at(n).Value;
        const bool differs = itemKnown && item.Value != mixerValue;
        // What has no column shows in the row's header, so that no
        // difference goes unseen.
        if (differs)
            notes[size_t(row)] << ConfigReport::MixerDiffLine({item.Section, item.Setting, item.Value, mixerValue});
        else if (!itemKnown && known != Known::Nothing)
            notes[size_t(row)] << item.Section + QLatin1Char(' ') + item.Setting + QStringLiteral(": ") + NotKnown;

        const int column = Column(item.Setting);
        if (column < 0)
            continue;
        Shown &cell = cells[size_t(row)][size_t(column)];
        cell.Text = item.Value;
        if (!itemKnown)
            cell = {item.Value, Mark::Unknown, NotKnown};
        else if (differs)
            cell = {item.Value, Mark::Differs, QStringLiteral("in the mixer: ") + mixerValue};
    }

    // Only what changes is set, and the columns are sized once: a table
    // that sizes itself on every change of a cell takes its time.
    QTableWidget *table = m_ui->OverviewTable;
    const QFont font = table->font();
    const QFont headerFont = table->verticalHeader()->font();
    for (int row = 0; row < RowCount; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            const Shown &cell = cells[size_t(row)][size_t(column)];
            QTableWidgetItem *item = Cell(row, column);
            item->setText(cell.Text);
            ShowMark(item, cell.Kind, cell.ToolTip, font);
        }
        QTableWidgetItem *header = table->verticalHeaderItem(row);
        if (KnownOf(row) == Known::Nothing)
            ShowMark(header, Mark::Unknown, NotKnown, headerFont);
        else if (!notes[size_t(row)].isEmpty())
            ShowMark(header, Mark::Differs, notes[size_t(row)].join(QLatin1Char('\n')), headerFont);
        else
            ShowMark(header, Mark::None, QString(), headerFont);
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

void OverviewWindow::FitToTable()
{
    // The table's room within the window, as the layout gives it now.
    ensurePolished();
    layout()->activate();
    QTableWidget *table = m_ui->OverviewTable;
    const int frame = 2 * table->frameWidth();
    const QSize whole(table->verticalHeader()->sizeHint().width() + table->horizontalHeader()->length() + frame,
                      table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() + frame);
    QSize wanted = size() + whole - table->size();
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() * 19 / 20;
        // What does not fit scrolls, and its scroll bar takes room as well.
        if (wanted.width() > room.width())
            wanted.rheight() += table->horizontalScrollBar()->sizeHint().height();
        if (wanted.height() > room.height())
            wanted.rwidth() += table->verticalScrollBar()->sizeHint().width();
        wanted = wanted.boundedTo(room);
    }
    resize(wanted.expandedTo(minimumSizeHint()));
}

void OverviewWindow::RowChosen(int row)
{
    if (row < 0 || row >= RowCount)
        return;
    if (row < OutputCount)
        emit OutputChosen(row);
    else
        emit InputChosen(row - OutputCount);
}
