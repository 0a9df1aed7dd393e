#include "TLogoAppForm.h"

#include <optional>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTextEdit>
#include <QVariant>

#include "AboutBox.h"
#include "CloseDialog.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "HelpForm.h"
#include "InstallerKey.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "LogDialog.h"
#include "LogWindowMenu.h"
#include "ReadBack.h"
#include "SendDialog.h"
#include "TransferDialog.h"
#include "Transfers.h"
#include "PortDevicesDialog.h"
#include "PortNames.h"
#include "SettingsStore.h"
#include "ui_TLogoAppForm.h"

static void InitResources()
{
    // The skin and the icon are compiled into this library.
    Q_INIT_RESOURCE(qvr1config);
}

namespace {

const QString VersionText = QString::fromLatin1(TAboutBox::ProgramVersion);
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

TLogoAppForm::TLogoAppForm(std::unique_ptr<LineWorker> worker, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TLogoAppForm>())
    , m_pages(new ConfigPages(m_config, m_state, this))
    , m_portItems(new QActionGroup(this))
    , m_worker(worker ? std::move(worker) : std::make_unique<LineWorker>())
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
    connect(m_ui->FileNewItem, &QAction::triggered, this, &TLogoAppForm::FileNewItemClick);
    connect(m_ui->FileOpenItem, &QAction::triggered, this, &TLogoAppForm::FileOpenItemClick);
    connect(m_ui->FileExportItem, &QAction::triggered, this, &TLogoAppForm::FileExportItemClick);
    connect(m_ui->FileExportAsItem, &QAction::triggered, this, &TLogoAppForm::FileExportAsItemClick);
    connect(m_ui->FileSaveItem, &QAction::triggered, this, &TLogoAppForm::FileSaveItemClick);
    connect(m_ui->FileSaveAsItem, &QAction::triggered, this, &TLogoAppForm::FileSaveAsItemClick);
    connect(m_ui->FileExitItem, &QAction::triggered, this, &TLogoAppForm::FileExitItemClick);
    connect(m_ui->Help1, &QAction::triggered, this, &TLogoAppForm::Help1Click);
    connect(m_ui->HelpAboutItem, &QAction::triggered, this, &TLogoAppForm::HelpAboutItemClick);
    const std::pair<QPushButton *, void (TLogoAppForm::*)()> buttons[] = {
        {m_ui->VersionButton, &TLogoAppForm::VersionButtonClick},
        {m_ui->SendButton, &TLogoAppForm::SendButtonClick},
        {m_ui->ReadQvr1Button, &TLogoAppForm::ReadQvr1ButtonClick},
        {m_ui->SetDefaultButton, &TLogoAppForm::SetDefaultButtonClick},
        {m_ui->ResetButton, &TLogoAppForm::ResetButtonClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
    connect(m_pages, &ConfigPages::SendOutputClicked, this, &TLogoAppForm::SendOutputButtonClick);
    connect(m_pages, &ConfigPages::SendAllOutputsClicked, this, &TLogoAppForm::SendAllOutputButtonClick);
    connect(m_pages, &ConfigPages::SendInputClicked, this, &TLogoAppForm::SendInputButtonClick);
    connect(m_pages, &ConfigPages::SendAllInputsClicked, this, &TLogoAppForm::SendAllInputsButtonClick);
    connect(m_pages, &ConfigPages::SendSystemClicked, this, &TLogoAppForm::SendSystemButtonClick);
    connect(m_pages, &ConfigPages::SendKeyClicked, this, &TLogoAppForm::SendKeyButtonClick);
    connect(m_ui->CutItem, &QAction::triggered, this, [this] { EditAction(EditCommand::Cut); });
    connect(m_ui->CopyItem, &QAction::triggered, this, [this] { EditAction(EditCommand::Copy); });
    connect(m_ui->PasteItem, &QAction::triggered, this, [this] { EditAction(EditCommand::Paste); });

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

    // The other forms, hidden until they are asked for, in the order the
    // program has always made them.
    m_about = new TAboutBox(this);
    m_log = std::make_unique<TLogDlog>();
    m_help = new THelpForm(this);
    m_closeDlg = new TCloseDlg(this);
    m_sendDlg = new TSendDlg(this);
    m_logMenu = new LogWindowMenu(m_ui->LogWindowMenuItem, m_ui->LogWindowOnTopMenuItem, m_log.get(), this, this);
    connect(m_ui->LogWindowMenuItem, &QAction::triggered, m_logMenu, &LogWindowMenu::LogWindowMenuItemClick);
    connect(m_ui->LogWindowOnTopMenuItem, &QAction::triggered, m_logMenu, &LogWindowMenu::LogWindowOnTopMenuItemClick);
    m_transfer = new TransferDialog(*m_worker, this, m_log.get(), this);
}

TLogoAppForm::~TLogoAppForm()
{
    // The line thread stops, and releases the port, before the log it
    // reports to and the window its jobs report back to go.
    delete m_transfer;
    m_worker.reset();
}

void TLogoAppForm::PlaceOnFirstScreen()
{
    // The look decides how much room the controls need, so the size is
    // taken once the look is applied.
    ensurePolished();
    m_pages->Relayout();
    layout()->activate();
    FitToScreen();
    layout()->activate();
    const QSize client(ClientWidth, ClientHeight);
    const int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    QSize start = QSize(client.width(), client.height() + chrome).expandedTo(sizeHint());
    const QScreen *screen = FirstScreen();
    if (!screen) {
        resize(start);
        return;
    }
    // No larger than the screen shows; the pages scroll in what is left.
    const QSize frame = frameGeometry().size() - size();
    resize(start.boundedTo(screen->availableGeometry().size() - frame).expandedTo(minimumSize()));
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.width() / 2 - outer.width() / 2, area.height() / 2 - outer.height() / 2);
}

void TLogoAppForm::FitToScreen()
{
    // The window's minimum size must fit in its room on the screen: what the
    // window needs besides the pages leaves them the rest, and they scroll
    // in it where they need more.
    const QScreen *screen = FirstScreen();
    if (!screen)
        return;
    const QSize room = m_screenRoom.isValid() ? m_screenRoom : screen->availableGeometry().size();
    const QSize frame = frameGeometry().size() - size();
    const QSize besidePages = minimumSizeHint() - m_pages->PagesAskFor();
    m_pages->SetPageRoom((room - frame - besidePages).expandedTo(QSize(0, 0)));
}

void TLogoAppForm::KeepStartOnScreen()
{
    // The frame around the window is known once it is shown, and a stored
    // look may have made the window larger since it was placed. The place
    // stays as it was chosen; the window takes no more than the screen has
    // right of and below it.
    const QScreen *screen = FirstScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Where the frame's corner ends up: at the place chosen for it, which
    // some platforms give the window itself until they know the frame.
    const QPoint corner(qMax(frameGeometry().left(), geometry().left()), qMax(frameGeometry().top(), geometry().top()));
    const QPoint from(qBound(area.left(), corner.x(), area.right()), qBound(area.top(), corner.y(), area.bottom()));
    m_screenRoom = QRect(from, area.bottomRight()).size();
    FitToScreen();
    layout()->activate();
    const QSize room = m_screenRoom - (frameGeometry().size() - size());
    if (size().boundedTo(room) != size())
        resize(size().boundedTo(room).expandedTo(minimumSize()));
}

bool TLogoAppForm::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Whatever changed what the pages need (the look, the controls shown),
    // the window's minimum must still fit on the screen.
    if (event->type() == QEvent::LayoutRequest)
        FitToScreen();
    if (event->type() == QEvent::Show && !m_startFitted) {
        m_startFitted = true;
        KeepStartOnScreen();
    }
    return handled;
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
    QSettings settings = SettingsStore();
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
        m_pages->Relayout();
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
    QSettings settings = SettingsStore();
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

void TLogoAppForm::OpenPort(int port, std::function<void(bool opened)> done)
{
    // The port belongs to the line thread; opening it is a job like any
    // other, queued behind whatever the line is doing, and the window goes on
    // meanwhile (a network device server may take seconds to answer).
    m_worker->Queue(
        [port](CommandChannel &channel) {
            return channel.Port().Open(port) ? Result::Success() : Result::Failure(channel.Port().OpenError());
        },
        this, [this, port, done = std::move(done)](const Result &opened) {
            if (done)
                done(opened.Ok);
            emit PortOpened(port, opened.Ok);
        });
}

void TLogoAppForm::ComMenuItemClick(int port)
{
    // The check mark stays on the chosen item whether or not it opens.
    CheckPortItem(port);
    OpenPort(port, [this, port](bool opened) {
        if (!opened)
            QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Cannot connect on ") + PortName(port));
    });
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
    // The line must not stay on the device the checked port stood for.
    const int checked = CheckedPort();
    if (checked != 0 && PortDevice(checked) != devices.value(checked - 1))
        ComMenuItemClick(checked);
}

void TLogoAppForm::ShowSkinMenuClick(bool checked)
{
    ApplySkin(checked);
    m_pages->Relayout();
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

void TLogoAppForm::EditAction(EditCommand command)
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        switch (command) {
        case EditCommand::Cut:
            line->cut();
            break;
        case EditCommand::Copy:
            line->copy();
            break;
        case EditCommand::Paste:
            line->paste();
            break;
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        switch (command) {
        case EditCommand::Cut:
            text->cut();
            break;
        case EditCommand::Copy:
            text->copy();
            break;
        case EditCommand::Paste:
            text->paste();
            break;
        }
    }
}

void TLogoAppForm::FormCloseQuery(bool &canClose)
{
    SaveWindowSettings();
    if (m_transfer && m_transfer->IsRunning()) {
        // The line thread holds a copy of the configuration and the port;
        // closing under it would cut the transfer off half-way.
        QMessageBox::information(this, QStringLiteral("Transfer running"),
                                 QStringLiteral("A transfer to the QVR-1 is running.\nCancel it or let it finish first."));
        canClose = false;
        return;
    }
    if (!m_state.Modified) {
        canClose = true;
        return;
    }
    switch (m_closeDlg->exec()) {
    case QMessageBox::Yes:
        FileSaveItemClick();
        canClose = !m_state.Modified;
        break;
    case QMessageBox::No:
        canClose = true;
        break;
    default:
        canClose = false;
        break;
    }
}

void TLogoAppForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // The program ends with its main window: nothing it owns may stay on
    // screen and keep it, and the port, alive.
    m_log->close();
    m_help->close();
    event->accept();
}

void TLogoAppForm::Help1Click()
{
    m_help->show();
    m_help->raise();
}

void TLogoAppForm::HelpAboutItemClick()
{
    m_about->exec();
}

void TLogoAppForm::ShowError(const QString &message)
{
    QMessageBox::critical(this, QStringLiteral("Error"), message);
}

bool TLogoAppForm::Ask(const QString &question, bool withCancel)
{
    const QMessageBox::StandardButtons buttons =
        withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
    return QMessageBox::question(this, QStringLiteral("Confirm"), question, buttons, QMessageBox::Yes)
           == QMessageBox::Yes;
}

// --- Talking to the mixer -------------------------------------------------

void TLogoAppForm::RunTransfer(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then)
{
    const bool started = m_transfer->Start(title, job, totalCommands, estimatedMs,
                                           [this, then = std::move(then)](const TransferEnd &end) {
                                               if (!end.Status.Ok && !end.Cancelled)
                                                   ShowError(end.Status.Message);
                                               if (then)
                                                   then(end);
                                           });
    if (!started && !m_transfer->IsRunning())
        ShowError(QStringLiteral("The line is busy."));
}

void TLogoAppForm::RunPlannedTransfer(const QString &title, const LineJob &job, Then then)
{
    if (m_transfer->IsRunning())
        return;
    const Transfers::TransferPlan plan = Transfers::Plan(job);
    if (!plan.Check.Ok) {
        ShowError(plan.Check.Message);
        return;
    }
    RunTransfer(title, job, plan.Commands, plan.BudgetMs, std::move(then));
}

void TLogoAppForm::SendConfig(const QString &title, const ConfigTransfer &transfer, Then then)
{
    RunPlannedTransfer(
        title, [config = m_config, transfer](CommandChannel &channel) { return transfer(channel, config); },
        std::move(then));
}

void TLogoAppForm::ShowErrorLater(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The main window is disabled while the transfer runs; its message
    // must still take its OK.
    box->setEnabled(true);
    box->show();
    m_errorLater = box;
}

void TLogoAppForm::AfterErrorLater(std::function<void()> next)
{
    if (!m_errorLater || !m_errorLater->isVisible()) {
        next();
        return;
    }
    // Queued: the next message must not open from inside the closing one.
    connect(m_errorLater, &QDialog::finished, this, [next = std::move(next)] { next(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void TLogoAppForm::SendButtonClick()
{
    if (m_transfer->IsRunning() || m_sendDlg->exec() != QMessageBox::Ok)
        return;
    // Send All leaves the window enabled, whatever it was before.
    SendConfig(
        QStringLiteral("Send All"),
        [](CommandChannel &channel, const DeviceConfig &config) { return Transfers::SendAll(channel, config); },
        [this](const TransferEnd &) { setEnabled(true); });
}

void TLogoAppForm::SendOutputButtonClick()
{
    const int position = m_state.SelectedOutput;
    SendConfig(QStringLiteral("Send Output"), [position](CommandChannel &channel, const DeviceConfig &config) {
        return Transfers::SendOutput(channel, config, position);
    });
}

void TLogoAppForm::SendAllOutputButtonClick()
{
    SendConfig(QStringLiteral("Send All Outputs"), [](CommandChannel &channel, const DeviceConfig &config) {
        return Transfers::SendAllOutputs(channel, config);
    });
}

void TLogoAppForm::SendInputButtonClick()
{
    const int position = m_state.SelectedInput;
    SendConfig(QStringLiteral("Send Input"), [position](CommandChannel &channel, const DeviceConfig &config) {
        return Transfers::SendInput(channel, config, position);
    });
}

void TLogoAppForm::SendAllInputsButtonClick()
{
    SendConfig(QStringLiteral("Send All Inputs"), [](CommandChannel &channel, const DeviceConfig &config) {
        return Transfers::SendAllInputs(channel, config);
    });
}

void TLogoAppForm::SendSystemButtonClick()
{
    SendConfig(QStringLiteral("Send System"), [](CommandChannel &channel, const DeviceConfig &config) {
        return Transfers::SendSystem(channel, config);
    });
}

void TLogoAppForm::SetDefaultButtonClick()
{
    RunPlannedTransfer(QStringLiteral("Set Defaults"), [](CommandChannel &channel) { return Transfers::SetDefaults(channel); });
}

void TLogoAppForm::ResetButtonClick()
{
    RunPlannedTransfer(QStringLiteral("Reset QVR1"), [](CommandChannel &channel) { return Transfers::ResetMixer(channel); });
}

void TLogoAppForm::SendKeyButtonClick()
{
    if (m_transfer->IsRunning())
        return;
    QLineEdit *oldEdit = m_pages->OldKeyEdit();
    QLineEdit *newEdit = m_pages->NewKeyEdit();
    QLineEdit *repeatEdit = m_pages->NewKeyRepeatEdit();
    for (QLineEdit *edit : {oldEdit, newEdit, repeatEdit})
        ConfigPages::SetKeyRejected(edit, false);
    const QString oldKey = oldEdit->text();
    const QString newKey = newEdit->text();
    const QString repeatKey = repeatEdit->text();

    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(oldKey, newKey, repeatKey);
    ConfigPages::SetKeyRejected(oldEdit, check.OldKeyRed);
    ConfigPages::SetKeyRejected(newEdit, check.NewKeyRed);
    ConfigPages::SetKeyRejected(repeatEdit, check.RepeatKeyRed);
    for (const QString &message : check.Messages)
        ShowError(message);
    if (!check.Passed())
        return;
    RunTransfer(QStringLiteral("Send Key"),
                [oldKey, newKey, repeatKey](CommandChannel &channel) {
                    return Transfers::SendKey(channel, oldKey, newKey, repeatKey);
                },
                1, -1);
}

void TLogoAppForm::VersionButtonClick()
{
    if (m_transfer->IsRunning())
        return;
    auto asked = std::make_shared<DeviceConfig>(m_config);
    auto version = std::make_shared<Result>();
    RunTransfer(
        QStringLiteral("Get Version"),
        [asked, version](CommandChannel &channel) {
            *version = ReadBack::QueryVersion(channel, *asked);
            return Result::Success();
        },
        1, -1,
        [this, asked, version](const TransferEnd &end) {
            if (!end.Status.Ok || end.Cancelled)
                return;
            if (!version->Ok) {
                ShowError(version->Message);
                return;
            }
            m_config.System.DeviceVersion = asked->System.DeviceVersion;
        });
}

void TLogoAppForm::ReadQvr1ButtonClick()
{
    if (m_transfer->IsRunning())
        return;
    // The read fills a copy; only a complete read-back replaces what the
    // pages show.
    auto target = std::make_shared<DeviceConfig>(m_config);
    auto outcome = std::make_shared<ReadBack::ReadAllResult>();
    LineWorker *worker = m_worker.get();
    const int expected = ReadBack::ExpectedCommandCount(m_config.System.DeviceVersion);
    m_transfer->Start(
        QStringLiteral("Read QVR1"),
        [this, target, outcome, worker](CommandChannel &channel) {
            *outcome = ReadBack::ReadAll(
                channel, *target, [worker](int total) { worker->SetTotal(total); }, ReadBack::ReadOptions(),
                // Said when it happens; the read goes on regardless.
                [this](const QString &warning) {
                    QMetaObject::invokeMethod(this, [this, warning] { ShowErrorLater(warning); }, Qt::QueuedConnection);
                });
            return outcome->Status;
        },
        expected > 1 ? expected : ReadBack::CurrentDeviceCommands, -1,
        [this, target, outcome](const TransferEnd &end) {
            if (!end.Status.Ok) {
                // The version the mixer did report stays known, nothing else changes.
                m_config.System.DeviceVersion = target->System.DeviceVersion;
                if (!outcome->Cancelled && !end.Cancelled)
                    AfterErrorLater([this, message = end.Status.Message] { ShowError(message); });
                return;
            }
            m_config = *target;
            ShowOutputSettings();
            ShowInputSettings();
            ShowSystemSettings();
            MarkModified();
        });
}

// --- The File menu --------------------------------------------------------

QString TLogoAppForm::PickFile(const char *dialogName, bool save, const QString &filter, const QString &defaultSuffix,
                               const QString &preset)
{
    // The program's own dialog, so the skin reaches it as it does every
    // other window of the program.
    QFileDialog dialog(this);
    dialog.setObjectName(QLatin1String(dialogName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Overwriting is asked by the program itself, in its own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool TLogoAppForm::ConfirmReplaceConfig()
{
    if (!m_state.Modified)
        return true;
    return Ask(QStringLiteral("Ok to overwrite current config"));
}

void TLogoAppForm::FileNewItemClick()
{
    if (!ConfirmReplaceConfig())
        return;
    ConfigLines.clear();
    ResetToDefaults();
}

void TLogoAppForm::FileOpenItemClick()
{
    if (!ConfirmReplaceConfig())
        return;
    const QString path = PickFile("OpenDialog", false, QStringLiteral("QVR Config File (*.qvx)"), QStringLiteral("txt"),
                                  m_openPath);
    if (path.isEmpty())
        return;
    m_openPath = path;
    ConfigLines.clear();
    DeviceConfig loaded;
    QByteArrayList lines;
    const Result opened = OpenConfigFile(path, loaded, &lines);
    if (!opened.Ok) {
        // A file that is refused leaves the configuration, and the file name
        // a later Save writes to, as they were.
        ShowError(opened.Message);
        return;
    }
    ConfigFileName = path;
    ConfigLines = lines;
    m_config = loaded;
    m_state.SelectedOutput = 0;
    m_state.SelectedInput = 0;
    ShowOutputSettings();
    ShowInputSettings();
    ShowSystemSettings();
    ClearModified();
}

bool TLogoAppForm::SaveConfigTo(const QString &path)
{
    const Result saved = SaveConfigFile(path, m_config);
    if (!saved.Ok) {
        ShowError(saved.Message);
        return false;
    }
    ClearModified();
    return true;
}

void TLogoAppForm::FileSaveItemClick()
{
    if (ConfigFileName.isEmpty()) {
        FileSaveAsItemClick();
        return;
    }
    SaveConfigTo(ConfigFileName);
}

void TLogoAppForm::FileSaveAsItemClick()
{
    const QString path = PickFile("SaveDialog", true, QStringLiteral("QVR Config File (*.qvx)"), QString(), QString());
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !Ask(QStringLiteral("OK to overwrite %1").arg(path), true))
        return;
    ConfigFileName = path;
    SaveConfigTo(ConfigFileName);
}

bool TLogoAppForm::ExportCommands()
{
    const Result exported = CommandExport::ExportCommands(m_config, ExportFileName);
    if (!exported.Ok)
        ShowError(exported.Message);
    return exported.Ok;
}

void TLogoAppForm::FileExportItemClick()
{
    if (ExportFileName.isEmpty()) {
        FileExportAsItemClick();
        return;
    }
    ExportCommands();
}

void TLogoAppForm::FileExportAsItemClick()
{
    const QString path = PickFile("ExportDialog", true, QStringLiteral("QVR Exported Text (*.txt)"), QString(), QString());
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !Ask(QStringLiteral("OK to overwrite %1").arg(path), true))
        return;
    ExportFileName = path;
    ExportCommands();
}

void TLogoAppForm::FileExitItemClick()
{
    if (m_state.Modified && !Ask(QStringLiteral("Exit without saving")))
        return;
    close();
}
