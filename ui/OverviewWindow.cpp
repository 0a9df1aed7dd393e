#include "OverviewWindow.h"

#include <algorithm>
#include <iterator>

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

#include "ConfigPart.h"
#include "ConfigReport.h"
#include "FormLook.h"
#include "SettingTable.h"
#include "ui_OverviewWindow.h"

namespace {

// The settings shown in columns; a row whose part has no such setting (a
// group's levels, a zone's members) leaves the cell empty. Every other
// setting shows in the row's header when it differs.
constexpr SettingField ColumnFields[] = {
    SettingField::Name,        SettingField::Source,  SettingField::Level,   SettingField::MaxLevel,
    SettingField::MinLevel,    SettingField::Treble,  SettingField::Mid,     SettingField::Bass,
    SettingField::PageTrigger, SettingField::Enabled, SettingField::Members, SettingField::Gain,
};
constexpr int ColumnCount = int(std::size(ColumnFields));

int ColumnOf(SettingField field)
{
    const auto found = std::find(std::begin(ColumnFields), std::end(ColumnFields), field);
    return found == std::end(ColumnFields) ? -1 : int(found - std::begin(ColumnFields));
}

// Each column's header: its setting's words, from whichever part has it.
const QStringList &Headers()
{
    static const QStringList headers = [] {
        QStringList texts;
        for (SettingField field : ColumnFields) {
            const auto setting = std::find_if(SettingTable::All().begin(), SettingTable::All().end(),
                                              [field](const SettingTable::Setting &s) { return s.Field == field; });
            texts << (setting == SettingTable::All().end() ? QString() : setting->Text);
        }
        return texts;
    }();
    return headers;
}

// The parts with a row, in row order: the zones, the groups, the inputs.
QList<ConfigPart> RowParts()
{
    QList<ConfigPart> parts;
    for (const ConfigPart &part : AllParts()) {
        if (part.Kind != ConfigPart::Kind::System)
            parts << part;
    }
    return parts;
}

const QString NotKnown = ConfigReport::MixerNotKnown();
const QColor DiffersBackground(0xFF, 0xD2, 0x9E);
const QColor UnknownText(0x80, 0x80, 0x80);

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
    // Its own ground takes its own text: a desktop's light text would not
    // read on the orange.
    item->setData(Qt::BackgroundRole, mark == Mark::Differs ? QVariant(QBrush(DiffersBackground)) : QVariant());
    item->setData(Qt::ForegroundRole, mark == Mark::Unknown   ? QVariant(QBrush(UnknownText))
                                      : mark == Mark::Differs ? QVariant(QBrush(Qt::black))
                                                              : QVariant());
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
    table->setHorizontalHeaderLabels(Headers());
    QStringList rows;
    for (const ConfigPart &part : RowParts())
        rows << PartName(part);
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
    return int(Headers().indexOf(setting));
}

void OverviewWindow::Update(const MixerView &mixer)
{
    m_mixer = mixer;
    m_ui->OverviewKnownSinceLabel->setText(mixer.KnownSince.isEmpty()
                                               ? QStringLiteral("What the QVR-1 holds is not known.")
                                               : QStringLiteral("What the QVR-1 holds: %1.").arg(mixer.KnownSince));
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

    const QList<ConfigPart> parts = RowParts();
    for (int row = 0; row < RowCount; ++row) {
        const Known known = KnownOf(row);
        for (const SettingTable::Setting *setting : SettingTable::OfPart(parts.at(row))) {
            const bool itemKnown = known == Known::Whole || (known == Known::AllReported && setting->EarlyMixerReports);
            const QString value = SettingTable::ValueText(m_pages, *setting);
            const QString mixerValue = SettingTable::ValueText(m_mixer.Held, *setting);
            const bool differs = itemKnown && value != mixerValue;
            // What has no column shows in the row's header, so that no
            // difference goes unseen.
            if (differs)
                notes[size_t(row)] << ConfigReport::MixerDiffLine({setting->Section, setting->Text, value, mixerValue});
            else if (!itemKnown && known != Known::Nothing)
                notes[size_t(row)] << setting->Section + QLatin1Char(' ') + setting->Text + QStringLiteral(": ")
                                          + NotKnown;

            const int column = ColumnOf(setting->Field);
            if (column < 0)
                continue;
            Shown &cell = cells[size_t(row)][size_t(column)];
            cell.Text = value;
            if (!itemKnown)
                cell = {value, Mark::Unknown, NotKnown};
            else if (differs)
                cell = {value, Mark::Differs, QStringLiteral("in the mixer: ") + mixerValue};
        }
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
