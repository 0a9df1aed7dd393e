/*
 * Lets the user tick which zones and groups receive a copy of one output's settings, and which
 * settings go. The constructor makes one target box per output; SetSource() then prepares the
 * dialog for a source and rebuilds the setting boxes. Each tick runs ShowCanCopy(), and the caller
 * reads the choice through Targets() and Settings().
 */
#include "CopyZoneSettingsDialog.h"

#include <QCheckBox>
#include <QPushButton>

#include "Choices.h"
#include "DeviceConfig.h"
#include "FormLook.h"
#include "ui_CopyZoneSettingsDialog.h"

namespace {

// Zones in the first two rows, groups in the third; settings in three
// columns, down first.
constexpr int TargetColumns = 4;
constexpr int SettingRows = 6;

} // namespace

CopyZoneSettingsDialog::CopyZoneSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CopyZoneSettingsDialog>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    // Closing this dialog does not count towards ending the application when its last window
    // closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    for (int position = 0; position < OutputCount; ++position) {
        auto *box = new QCheckBox(Choices::Outputs().at(position), m_ui->TargetsGroupBox);
        box->setObjectName(QStringLiteral("TargetCheckBox%1").arg(position + 1));
        // Zone position 5 goes to row 5 / 4 = 1, column 5 % 4 = 1.
        const int row = IsZone(position) ? position / TargetColumns : 2;
        const int column = IsZone(position) ? position % TargetColumns : GroupOf(position);
        m_ui->TargetsLayout->addWidget(box, row, column);
        connect(box, &QCheckBox::toggled, this, &CopyZoneSettingsDialog::ShowCanCopy);
        // Appended in position order, so an index into m_targets is the output's position.
        m_targets.append(box);
    }
    connect(m_ui->CopyButton, &QPushButton::clicked, this, &CopyZoneSettingsDialog::accept);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &CopyZoneSettingsDialog::reject);
}

CopyZoneSettingsDialog::~CopyZoneSettingsDialog() = default;

void CopyZoneSettingsDialog::SetSource(int source, const QList<Choice> &settings)
{
    const QString from = Choices::Outputs().value(source);
    m_ui->SourceLabel->setText(QStringLiteral("Copy the settings of %1 to the zones and groups ticked.").arg(from));
    m_source = source;
    for (int position = 0; position < OutputCount; ++position) {
        QCheckBox *box = m_targets.at(position);
        // Unticking a ticked box runs ShowCanCopy() at once, which reads the previous setting
        // boxes; they are therefore deleted only after this loop.
        box->setChecked(false);
        box->setVisible(position != source);
    }
    qDeleteAll(m_settings);
    // The list must not keep the deleted pointers, since Settings() and SettingBox() walk it.
    m_settings.clear();
    for (const Choice &choice : settings) {
        auto *box = new QCheckBox(choice.Words, m_ui->SettingsGroupBox);
        box->setObjectName(QStringLiteral("SettingCheckBox_") + choice.Key);
        box->setProperty("key", choice.Key);
        box->setChecked(choice.Ticked);
        // The count before appending is the new box's index: the eighth box has n = 7, so row 7 %
        // 6 = 1, column 7 / 6 = 1.
        const int n = int(m_settings.size());
        m_ui->SettingsLayout->addWidget(box, n % SettingRows, n / SettingRows);
        connect(box, &QCheckBox::toggled, this, &CopyZoneSettingsDialog::ShowCanCopy);
        m_settings.append(box);
    }
    // The boxes got their first ticks before they were connected, so the button has to be brought
    // up to date here.
    ShowCanCopy();
    adjustSize();
}

QList<int> CopyZoneSettingsDialog::Targets() const
{
    QList<int> targets;
    for (int position = 0; position < OutputCount; ++position) {
        const QCheckBox *box = m_targets.at(position);
        if (position != m_source && box->isChecked())
            targets.append(position);
    }
    return targets;
}

QStringList CopyZoneSettingsDialog::Settings() const
{
    QStringList keys;
    for (const QCheckBox *box : m_settings) {
        if (box->isChecked())
            keys.append(box->property("key").toString());
    }
    return keys;
}

QCheckBox *CopyZoneSettingsDialog::TargetBox(int position) const
{
    if (position < 0 || position >= OutputCount || position == m_source)
        return nullptr;
    return m_targets.at(position);
}

// The box returned lives only until the next SetSource(), which deletes all setting boxes.
QCheckBox *CopyZoneSettingsDialog::SettingBox(const QString &key) const
{
    for (QCheckBox *box : m_settings) {
        if (box->property("key").toString() == key)
            return box;
    }
    return nullptr;
}

// Copying needs at least one target and one setting; with either side empty the button stays
// disabled.
void CopyZoneSettingsDialog::ShowCanCopy()
{
    m_ui->CopyButton->setEnabled(!Targets().isEmpty() && !Settings().isEmpty());
}
