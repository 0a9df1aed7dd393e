#include "TLogoAppForm.h"

#include <optional>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QVariant>

#include "CommandChannel.h"
#include "ConfigPages.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "PortDevicesDialog.h"
#include "PortNames.h"
#include "ui_TLogoAppForm.h"

static void InitResources()
{
    // The skin and the icon are compiled into this library.
    Q_INIT_RESOURCE(qvr1config);
}

namespace {

const QString Organisation = QStringLiteral("Marlo Electronics Ltd");
const QString Application = QStringLiteral("QVR1 Config");
const QString VersionText = QStringLiteral("V1.01");
const QString SkinResource = QStringLiteral(":/qvr1config/skin.qss");

// A window value that exists with a type other than the one it is written
// with is treated as missing. The per-user INI file holds every value as
// text, so a number is whatever converts as a whole.
std::optional<int> ReadInt(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const int n = value.toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> ReadString(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QScreen *FirstScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QGuiApplication::primaryScreen() : screens.first();
}

} // namespace

TLogoAppForm::TLogoAppForm(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TLogoAppForm>())
    , m_pages(new ConfigPages(m_config, m_state, this))
    , m_portItems(new QActionGroup(this))
    , m_worker(new LineWorker(this))
{
    InitResources();
    m_ui->setupUi(this);
    m_ui->MainLayout->insertWidget(0, m_pages, 1);
    setWindowIcon(QIcon(QStringLiteral(":/qvr1config/qvr1config.png")));

    // Hints show as tooltips and, through the status bar, as status tips.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->statusTip().isEmpty() && !w->toolTip().isEmpty())
            w->setStatusTip(w->toolTip());
    }
    connect(m_pages, &ConfigPages::Edited, this, &TLogoAppForm::MarkModified);

    const std::array<QAction *, 4> portItems{m_ui->Com1MenuItem, m_ui->Com2MenuItem, m_ui->Com3MenuItem,
                                             m_ui->Com4MenuItem};
    for (int n = 0; n < 4; ++n) {
        m_portItems->addAction(portItems[n]);
        connect(portItems[n], &QAction::triggered, this, [this, n] { ComMenuItemClick(n + 1); });
    }
#ifdef Q_OS_WIN
    // There COM1-COM4 are the port names themselves.
    m_ui->PortDevicesMenuItem->setVisible(false);
    m_ui->PortMenu->actions().at(4)->setVisible(false);
#endif
    connect(m_ui->PortDevicesMenuItem, &QAction::triggered, this, &TLogoAppForm::PortDevicesMenuItemClick);
    connect(m_ui->ShowSkinMenu, &QAction::triggered, this, &TLogoAppForm::ShowSkinMenuClick);
    connect(m_ui->CutItem, &QAction::triggered, this, [this] { EditAction("cut"); });
    connect(m_ui->CopyItem, &QAction::triggered, this, [this] { EditAction("copy"); });
    connect(m_ui->PasteItem, &QAction::triggered, this, [this] { EditAction("paste"); });

    // The port opened at start is not examined: a failure shows only when
    // the user sends or picks a port.
    OpenPort(1);

    // The version the mixer reports is read with a full stop as separator.
    QLocale::setDefault(QLocale::c());

    BaseCaption = windowTitle();
    ApplySkin(m_ui->ShowSkinMenu->isChecked());
    PlaceOnFirstScreen();
    LoadWindowSettings();

    if (const QScreen *screen = FirstScreen()) {
        const QRect area = screen->geometry();
        if (frameGeometry().width() >= area.width())
            move(0, y());
        if (frameGeometry().height() >= area.height())
            move(x(), 0);
    }

    ResetToDefaults();
    setWindowTitle(windowTitle() + QLatin1Char(' ') + VersionText);
    m_pages->setFocus();
}

TLogoAppForm::~TLogoAppForm() = default;

void TLogoAppForm::PlaceOnFirstScreen()
{
    // The look decides how much room the controls need, so the size is
    // taken once the look is applied.
    ensurePolished();
    layout()->activate();
    const QSize client(ClientWidth, ClientHeight);
    const int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    resize(QSize(client.width(), client.height() + chrome).expandedTo(sizeHint()));
    const QScreen *screen = FirstScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.width() / 2 - outer.width() / 2, area.height() / 2 - outer.height() / 2);
}

void TLogoAppForm::ResetToDefaults()
{
    ::ResetToDefaults(m_config);
    m_state.SelectedOutput = 0;
    ShowOutputSettings();
    m_state.SelectedInput = 0;
    ShowInputSettings();
    ShowSystemSettings();
    ClearModified();
}

void TLogoAppForm::ShowOutputSettings() { m_pages->ShowOutputSettings(); }
void TLogoAppForm::ShowInputSettings() { m_pages->ShowInputSettings(); }
void TLogoAppForm::ShowSystemSettings() { m_pages->ShowSystemSettings(); }

void TLogoAppForm::MarkModified()
{
    m_state.Modified = true;
    setWindowTitle(BaseCaption + QStringLiteral(" *"));
    m_ui->FileSaveItem->setEnabled(true);
    m_ui->FileSaveAsItem->setEnabled(true);
}

void TLogoAppForm::ClearModified()
{
    m_state.Modified = false;
    setWindowTitle(BaseCaption);
    m_ui->FileSaveItem->setEnabled(false);
    m_ui->FileSaveAsItem->setEnabled(false);
}

void TLogoAppForm::LoadWindowSettings()
{
    QSettings settings(Organisation, Application);
    if (const std::optional<QString> port = ReadString(settings, QStringLiteral("Port"))) {
        // Only the exact names count; "com2" is not a port here.
        for (int n = FirstPortNumber; n <= LastPortNumber; ++n) {
            if (*port == PortName(n)) {
                CheckPortItem(n);
                OpenPort(n);
            }
        }
    }
    if (const std::optional<int> skin = ReadInt(settings, QStringLiteral("Skin"))) {
        m_ui->ShowSkinMenu->setChecked(*skin != 0);
        ApplySkin(*skin != 0);
    }
    if (const std::optional<int> left = ReadInt(settings, QStringLiteral("Xpos")))
        move(*left, y());
    else
        settings.setValue(QStringLiteral("Xpos"), x());
    if (const std::optional<int> top = ReadInt(settings, QStringLiteral("Ypos"))) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        if (primary && primary->geometry().height() >= *top)
            move(x(), *top);
    }
    if (const std::optional<QString> path = ReadString(settings, QStringLiteral("Path")))
        m_openPath = *path;
    settings.sync();
}

void TLogoAppForm::SaveWindowSettings()
{
    QSettings settings(Organisation, Application);
    if (const int port = CheckedPort())
        settings.setValue(QStringLiteral("Port"), PortName(port));
    settings.setValue(QStringLiteral("Skin"), m_ui->ShowSkinMenu->isChecked() ? 1 : 0);
    settings.setValue(QStringLiteral("Xpos"), x());
    settings.setValue(QStringLiteral("Ypos"), y());
    settings.setValue(QStringLiteral("Path"), m_openPath);
    settings.sync();
}

bool TLogoAppForm::IsSkinOn() const
{
    return m_ui->ShowSkinMenu->isChecked();
}

int TLogoAppForm::CheckedPort() const
{
    const QList<QAction *> items = m_portItems->actions();
    for (int n = 0; n < items.size(); ++n) {
        if (items.at(n)->isChecked())
            return n + 1;
    }
    return 0;
}

void TLogoAppForm::CheckPortItem(int port)
{
    m_portItems->actions().at(port - 1)->setChecked(true);
}

bool TLogoAppForm::OpenPort(int port)
{
    // The port belongs to the line thread; opening it is a job like any other.
    const Result opened = m_worker->RunSync([port](CommandChannel &channel) {
        return channel.Port().Open(port) ? Result::Success() : Result::Failure(QString());
    });
    return opened.Ok;
}

void TLogoAppForm::ComMenuItemClick(int port)
{
    // The check mark stays on the chosen item whether or not it opens.
    CheckPortItem(port);
    if (!OpenPort(port))
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Cannot connect on ") + PortName(port));
}

void TLogoAppForm::PortDevicesMenuItemClick()
{
    PortDevicesDialog dialog(this);
    QStringList devices;
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n)
        devices << PortDevice(n);
    dialog.SetDevices(devices);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.Devices();
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n)
        SetPortDevice(n, chosen.value(n - 1));
}

void TLogoAppForm::ShowSkinMenuClick(bool checked)
{
    ApplySkin(checked);
}

void TLogoAppForm::ApplySkin(bool on)
{
    QString sheet;
    if (on) {
        QFile file(SkinResource);
        if (file.open(QIODevice::ReadOnly))
            sheet = QString::fromUtf8(file.readAll());
    }
    // Set on the application, so every window and dialog of the program,
    // the standard ones included, takes it.
    qApp->setStyleSheet(sheet);
}

void TLogoAppForm::EditAction(const char *slot)
{
    // Whatever text box has the focus: the pages' edits, the log.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

void TLogoAppForm::FormCloseQuery(bool &canClose)
{
    SaveWindowSettings();
    canClose = true;
}

void TLogoAppForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}
