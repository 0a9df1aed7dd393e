#include "TLogoAppForm.h"

#include <optional>

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QVariant>

#include "AboutBox.h"
#include "Backups.h"
#include "Choices.h"
#include "CloseDialog.h"
#include "CommandChannel.h"
#include "CommandExport.h"
#include "CompareDialog.h"
#include "ConfigFile.h"
#include "ConfigPages.h"
#include "ConfigReport.h"
#include "HelpForm.h"
#include "InstallerKey.h"
#include "LiveMode.h"
#include "LinePort.h"
#include "LineWorker.h"
#include "LogConsole.h"
#include "LogDialog.h"
#include "LogWindowMenu.h"
#include "MixerMemory.h"
#include "Outcome.h"
#include "OverviewWindow.h"
#include "ReadBack.h"
#include "RecentFilesMenu.h"
#include "PortWatcher.h"
#include "CompareQuestion.h"
#include "SendChangesQuestion.h"
#include "SendDialog.h"
#include "TransferDialog.h"
#include "TransferReport.h"
#include "Transfers.h"
#include "PortDevicesDialog.h"
#include "PortNames.h"
#include "PortProbe.h"
#include "SettingsStore.h"
#include "StatusLabel.h"
#include "TextFile.h"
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

// Every exchange a job had on the window's line, counted as transfers
// count theirs, and whether the line went meanwhile.
TransferReport LineReport(const CommandChannel &channel, qint64 from)
{
    TransferReport line;
    line.Units << UnitReport();
    CountExchanges(channel, from, channel.ExchangeCount(), line.Units.first());
    line.Lost = channel.IsLost() && channel.LostAt() >= from;
    line.LostLine = channel.LostLine();
    return line;
}

// "Read QVR1: 239 queries answered.", and what could not be read.
QString ReadWords(const QString &title, const ReadBack::ReadAllResult &read)
{
    const QString words = Outcome::ReadBackWords(title, read.Report.Answered(), read.Report.Sent());
    return read.NotRead.isEmpty() ? words : words + QLatin1Char(' ') + Outcome::NotReadWords(read.NotRead);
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
    m_mixerStateLabel = new StatusLabel(QStringLiteral("MixerStateLabel"), this);
    statusBar()->addPermanentWidget(m_mixerStateLabel);
    m_mixerStateLabel->SetMostShare(0.32);
    setWindowIcon(QIcon(QStringLiteral(":/qvr1config/qvr1config.png")));

    // Hints show as tooltips and, through the status bar, as status tips.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->statusTip().isEmpty() && !w->toolTip().isEmpty())
            w->setStatusTip(w->toolTip());
    }
    connect(m_pages, &ConfigPages::Edited, this, &TLogoAppForm::MarkModified);
    m_live = new LiveMode(*m_worker, m_config, m_mixer, this);
    connect(m_pages, &ConfigPages::Edited, m_live, &LiveMode::PagesEdited);
    connect(m_live, &LiveMode::UnitEnded, this, &TLogoAppForm::LiveUnitEnded);
    connect(m_live, &LiveMode::StoppedByFailure, this, &TLogoAppForm::ShowLiveStopped);
    // Only what the user does: showing the mode checks them without a click.
    connect(m_ui->LiveMenuItem, &QAction::triggered, this, &TLogoAppForm::LiveMenuItemClick);
    connect(m_ui->LiveCheckBox, &QCheckBox::clicked, this, &TLogoAppForm::LiveMenuItemClick);

    const std::array<QAction *, 4> portItems{m_ui->Com1MenuItem, m_ui->Com2MenuItem, m_ui->Com3MenuItem,
                                             m_ui->Com4MenuItem};
    for (int n = 0; n < 4; ++n) {
        m_portItems->addAction(portItems[n]);
        connect(portItems[n], &QAction::triggered, this, [this, n] { ComMenuItemClick(n + 1); });
    }
#ifdef Q_OS_WIN
    // There COM1-COM4 are the port names themselves.
    m_ui->PortDevicesMenuItem->setVisible(false);
#endif
    connect(m_ui->PortDevicesMenuItem, &QAction::triggered, this, &TLogoAppForm::PortDevicesMenuItemClick);
    connect(m_ui->FindQvr1MenuItem, &QAction::triggered, this, &TLogoAppForm::FindQvr1MenuItemClick);
    connect(m_ui->ShowSkinMenu, &QAction::triggered, this, &TLogoAppForm::ShowSkinMenuClick);
    connect(m_ui->FileNewItem, &QAction::triggered, this, &TLogoAppForm::FileNewItemClick);
    connect(m_ui->FileOpenItem, &QAction::triggered, this, &TLogoAppForm::FileOpenItemClick);
    connect(m_ui->FileOpenBackupItem, &QAction::triggered, this, &TLogoAppForm::FileOpenBackupItemClick);
    connect(m_ui->SendChangesItem, &QAction::triggered, this, &TLogoAppForm::SendChangesButtonClick);
    connect(m_ui->CompareItem, &QAction::triggered, this, &TLogoAppForm::CompareItemClick);
    connect(m_ui->FileExportItem, &QAction::triggered, this, &TLogoAppForm::FileExportItemClick);
    connect(m_ui->FileExportAsItem, &QAction::triggered, this, &TLogoAppForm::FileExportAsItemClick);
    connect(m_ui->FileSaveItem, &QAction::triggered, this, &TLogoAppForm::FileSaveItemClick);
    connect(m_ui->FileSaveAsItem, &QAction::triggered, this, &TLogoAppForm::FileSaveAsItemClick);
    connect(m_ui->FileExitItem, &QAction::triggered, this, &TLogoAppForm::FileExitItemClick);
    SetUpFileStatus();
    connect(m_ui->Help1, &QAction::triggered, this, &TLogoAppForm::Help1Click);
    connect(m_ui->HelpAboutItem, &QAction::triggered, this, &TLogoAppForm::HelpAboutItemClick);
    const std::pair<QPushButton *, void (TLogoAppForm::*)()> buttons[] = {
        {m_ui->VersionButton, &TLogoAppForm::VersionButtonClick},
        {m_ui->SendButton, &TLogoAppForm::SendButtonClick},
        {m_ui->SendChangesButton, &TLogoAppForm::SendChangesButtonClick},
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
    SetUpMixerMenu();

    m_connectionLabel = new StatusLabel(QStringLiteral("ConnectionStatusLabel"), this);
    statusBar()->addPermanentWidget(m_connectionLabel);
    m_connectionLabel->SetMostShare(0.28);

    // The port opened at start is not examined: a failure shows only when
    // the user sends or picks a port (and in the status bar).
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
    m_log->SetLogWriter(&TextFile::WriteLines);
    m_log->SetHeaderSource([this] {
        const int port = CheckedPort();
        return LogHeader{port != 0 ? PortName(port) : QString(), m_connection.Device(), m_connection.MixerVersion()};
    });
    m_help = new THelpForm(this);
    m_closeDlg = new TCloseDlg(this);
    m_sendDlg = new TSendDlg(this);
    m_logMenu = new LogWindowMenu(m_ui->LogWindowMenuItem, m_ui->LogWindowOnTopMenuItem, m_log.get(), this, this);
    connect(m_ui->LogWindowMenuItem, &QAction::triggered, m_logMenu, &LogWindowMenu::LogWindowMenuItemClick);
    connect(m_ui->LogWindowOnTopMenuItem, &QAction::triggered, m_logMenu, &LogWindowMenu::LogWindowOnTopMenuItemClick);
    m_overview = new OverviewWindow(m_config, this);
    connect(m_ui->OverviewMenuItem, &QAction::triggered, this, &TLogoAppForm::OverviewMenuItemClick);
    connect(m_overview, &OverviewWindow::OutputChosen, m_pages, &ConfigPages::ChooseOutput);
    connect(m_overview, &OverviewWindow::InputChosen, m_pages, &ConfigPages::ChooseInput);
    ShowMixerState();
    m_transfer = new TransferDialog(*m_worker, this, m_log.get(), this);
    auto *console = new LogConsole(*m_transfer, *m_log, this, this);
    connect(this, &TLogoAppForm::PortOpened, console, &LogConsole::PortOpened);
    connect(console, &LogConsole::CommandSent, this, [this] {
        m_memory.Forget();
        ShowMixerState();
    });
    m_outcomeLabel = new StatusLabel(QStringLiteral("TransferOutcomeLabel"), this);
    // What became of the last transfer matters most: the other parts give
    // way to it first.
    m_outcomeLabel->SetLeast(40);
    statusBar()->addWidget(m_outcomeLabel, 1);
    m_watcher = new PortWatcher(*m_worker, [this] { return !m_transfer->IsRunning() && !m_worker->IsBusy(); }, this);
    connect(m_watcher, &PortWatcher::Back, this, &TLogoAppForm::LineBack);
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
    ArrangeButtonStrip((room - frame).width());
    const QSize besidePages = minimumSizeHint() - m_pages->PagesAskFor();
    m_pages->SetPageRoom((room - frame - besidePages).expandedTo(QSize(0, 0)));
}

void TLogoAppForm::ArrangeButtonStrip(int roomWidth)
{
    // From Read QVR1 on, the buttons go to the second row.
    QWidget *const moved[] = {m_ui->ReadQvr1Button, m_ui->SetDefaultButton, m_ui->ResetButton};
    QHBoxLayout *first = m_ui->ButtonStripLayout;
    int oneRow = first->contentsMargins().left() + first->contentsMargins().right();
    for (int i = 0; i < first->count(); ++i) {
        if (QWidget *w = first->itemAt(i)->widget())
            oneRow += w->minimumSizeHint().width() + first->spacing();
    }
    if (m_secondStrip) {
        for (QWidget *w : moved)
            oneRow += w->minimumSizeHint().width() + first->spacing();
    }
    const QMargins margins = m_ui->MainLayout->contentsMargins();
    const bool split = oneRow + margins.left() + margins.right() > roomWidth;
    if (split == (m_secondStrip != nullptr))
        return;
    if (split) {
        m_secondStrip = new QHBoxLayout;
        m_secondStrip->setSpacing(first->spacing());
        m_secondStrip->addStretch(1);
        for (QWidget *w : moved) {
            first->removeWidget(w);
            m_secondStrip->addWidget(w);
        }
        m_secondStrip->addStretch(1);
        m_ui->MainLayout->insertLayout(m_ui->MainLayout->indexOf(first) + 1, m_secondStrip);
    } else {
        // Back in their places, before the right-hand spacer.
        for (QWidget *w : moved) {
            m_secondStrip->removeWidget(w);
            first->insertWidget(first->count() - 1, w);
        }
        m_ui->MainLayout->removeItem(m_secondStrip);
        delete m_secondStrip;
        m_secondStrip = nullptr;
    }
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

// Each follows a change of the configuration that is no edit on the pages:
// live mode sends nothing for it.
void TLogoAppForm::ShowOutputSettings()
{
    m_pages->ShowOutputSettings();
    m_live->PagesReplaced();
}

void TLogoAppForm::ShowInputSettings()
{
    m_pages->ShowInputSettings();
    m_live->PagesReplaced();
}

void TLogoAppForm::ShowSystemSettings()
{
    m_pages->ShowSystemSettings();
    m_live->PagesReplaced();
}

void TLogoAppForm::MarkModified()
{
    m_state.Modified = true;
    setWindowTitle(BaseCaption + QStringLiteral(" *"));
    m_ui->FileSaveItem->setEnabled(true);
    m_ui->FileSaveAsItem->setEnabled(true);
    // Every change on the user's behalf comes through here or ClearModified.
    ShowMixerState();
}

void TLogoAppForm::ClearModified()
{
    m_state.Modified = false;
    setWindowTitle(BaseCaption);
    m_ui->FileSaveItem->setEnabled(false);
    m_ui->FileSaveAsItem->setEnabled(false);
    ShowMixerState();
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

void TLogoAppForm::OpenPort(int port, std::function<void(const PortOpening &)> done)
{
    // The port belongs to the line thread; opening it is a job like any
    // other, queued behind whatever the line is doing, and the window goes on
    // meanwhile (a network device server may take seconds to answer).
    auto opening = std::make_shared<PortOpening>();
    opening->Port = port;
    // What the port was to open, for a port that cannot name its device
    // (one that failed, or a line without a device name).
    const QString assigned = PortDevice(port);
    m_worker->Queue(
        [port, opening](CommandChannel &channel) {
            LinePort &line = channel.Port();
            opening->Opened = line.Open(port);
            opening->Device = line.Device();
            if (!opening->Opened)
                opening->Reason = line.OpenError();
            else
                channel.ResetLoss();
            return opening->Opened ? Result::Success() : Result::Failure(opening->Reason);
        },
        this, [this, opening, assigned, done = std::move(done)](const Result &) {
            if (opening->Device.isEmpty())
                opening->Device = assigned;
            m_connection.PortOpened(*opening);
            ShowConnectionStatus();
            if (done)
                done(*opening);
            emit PortOpened(opening->Port, opening->Opened);
        });
}

void TLogoAppForm::ShowConnectionStatus()
{
    const QString text = m_connection.Text();
    m_connectionLabel->setText(text);
    m_connectionLabel->setToolTip(text);
}

void TLogoAppForm::ComMenuItemClick(int port)
{
    // The check mark stays on the chosen item whether or not it opens.
    CheckPortItem(port);
    // Another port may lead to another mixer, which live mode must not
    // write to unasked.
    m_watcher->Stop();
    ForgetMixerState(MixerMemory::Forgot::PortChanged);
    m_live->Stop();
    ShowLive();
    OpenPort(port, [this, port](const PortOpening &opening) {
        if (opening.Opened) {
            if (!m_openFailureMessage.isEmpty() && statusBar()->currentMessage() == m_openFailureMessage)
                statusBar()->clearMessage();
            m_openFailureMessage.clear();
            return;
        }
        // The box keeps its words; the device and the system's reason show
        // beside it. Shown once the box is up: the widget under the mouse
        // clears the status bar's message as the box takes the input.
        m_openFailureMessage = m_connection.OpenFailure();
        QTimer::singleShot(0, this, [this] { statusBar()->showMessage(m_openFailureMessage); });
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Cannot connect on ") + PortName(port));
    });
}

void TLogoAppForm::FindQvr1MenuItemClick()
{
    if (m_transfer->IsRunning())
        return;
    QStringList assigned;
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n)
        assigned << PortDevice(n);
    const QList<PortProbe::Candidate> candidates =
        PortProbe::Candidates(m_systemPorts ? m_systemPorts() : QList<PortProbe::SystemPort>(), assigned);
    auto answers = std::make_shared<QList<PortProbe::Answer>>();
    LineWorker *worker = m_worker.get();
    const qint64 eachMs = CommandChannel::ExchangeBudgetMs(CommandChannel::Frame(ReadBack::VersionQuery));
    const int inUse = CheckedPort();
    // A job on the line like a transfer: it never runs beside one, and the
    // port the window holds is asked through its own channel.
    RunTransfer(
        QStringLiteral("Find QVR-1"),
        [candidates, answers, worker, inUse](CommandChannel &channel) {
            // A lost line is asked too, opened anew: its device may be back.
            if (channel.IsLost() && inUse != 0)
                channel.Port().Open(inUse);
            channel.ResetLoss();
            PortProbe::ProbeLine line;
            line.LineClock = &channel.GetClock();
            line.OpenChannel = &channel;
            line.Stop = [&channel] { return channel.IsCancelled(); };
            // An exchange on the window's port counts itself.
            line.OnAsked = [worker](const PortProbe::Answer &answer) {
                if (!answer.OnOpenPort)
                    worker->CountStep();
            };
            *answers = PortProbe::Probe(candidates, line);
            return Result::Success();
        },
        int(candidates.size()), eachMs * candidates.size(),
        [this, answers](const TransferEnd &end) {
            if (end.Cancelled || !end.Status.Ok)
                return;
            // The port in use told its version as Get Version would have.
            for (const PortProbe::Answer &answer : std::as_const(*answers)) {
                if (answer.OnOpenPort && answer.Answered) {
                    m_connection.VersionReported(QString::fromLatin1(answer.Version), QTime::currentTime());
                    m_memory.VersionReported(answer.Version);
                    m_watcher->Stop();
                    ShowMixerState();
                }
            }
            ShowFoundMixers(*answers);
        });
}

void TLogoAppForm::ShowFoundMixers(const QList<PortProbe::Answer> &answers)
{
    auto line = [](const PortProbe::Answer &answer) {
        return QStringLiteral("%1: %2").arg(PortProbe::Label(answer.Where), PortProbe::Outcome(answer));
    };
    QStringList tried;
    int found = 0;
    for (const PortProbe::Answer &answer : answers) {
        tried << line(answer);
        found += answer.Answered ? 1 : 0;
    }

    QMessageBox box(QMessageBox::Information, QStringLiteral("Find QVR-1"), QString(), QMessageBox::Close, this);
    box.setObjectName(QStringLiteral("FindQvr1Box"));
    if (answers.isEmpty()) {
        box.setText(QStringLiteral("No QVR-1 answered: there is no serial port to ask."));
        box.exec();
        return;
    }
    if (found == 0) {
        box.setText(QStringLiteral("No QVR-1 answered on any port.\n\n") + tried.join(QLatin1Char('\n')));
        box.exec();
        return;
    }

    QStringList lines;
    QStringList others;
    QList<std::pair<QAbstractButton *, PortProbe::Answer>> uses;
    for (const PortProbe::Answer &answer : answers) {
        if (!answer.Answered) {
            others << line(answer);
            continue;
        }
        lines << line(answer) + (answer.OnOpenPort ? QStringLiteral(", the port in use") : QString());
        if (answer.OnOpenPort)
            continue;
        QString caption;
        if (answer.Where.Port != 0) {
            // A device that one of COM1-COM4 already stands for: that port.
            caption = QStringLiteral("Use ") + PortName(answer.Where.Port);
        } else {
#ifdef Q_OS_WIN
            // There the port is its own name; only COM1-COM4 are in the menu.
            continue;
#else
            const int checked = CheckedPort();
            if (checked == 0)
                continue;
            caption = found == 1 ? QStringLiteral("Use on %1").arg(PortName(checked))
                                 : QStringLiteral("Use %1 on %2").arg(answer.Where.Device, PortName(checked));
#endif
        }
        uses << std::pair{box.addButton(caption, QMessageBox::AcceptRole), answer};
    }
    box.setText(QStringLiteral("The QVR-1 answered on:\n\n") + lines.join(QLatin1Char('\n')));
    if (!others.isEmpty())
        box.setInformativeText(QStringLiteral("Also asked:\n") + others.join(QLatin1Char('\n')));
    box.exec();
    for (const auto &[button, answer] : std::as_const(uses)) {
        if (box.clickedButton() == button)
            UseFoundPort(answer);
    }
}

void TLogoAppForm::UseFoundPort(const PortProbe::Answer &answer)
{
    if (answer.Where.Port != 0) {
        ComMenuItemClick(answer.Where.Port);
        return;
    }
    // The checked port now stands for the device the mixer answered on.
    const int checked = CheckedPort();
    SetPortDevice(checked, answer.Where.Device);
    ComMenuItemClick(checked);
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
    // the standard ones included, takes it. Setting the same sheet again
    // would only polish every widget of the program once more.
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
}

void TLogoAppForm::EditAction(EditCommand command)
{
    const auto apply = [command](auto *field) {
        switch (command) {
        case EditCommand::Cut:
            field->cut();
            break;
        case EditCommand::Copy:
            field->copy();
            break;
        case EditCommand::Paste:
            field->paste();
            break;
        }
    };
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        apply(line);
    else if (auto *log = qobject_cast<QPlainTextEdit *>(focus))
        apply(log);
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        apply(text);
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
    m_overview->close();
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

void TLogoAppForm::StartTransfer(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs,
                                 Then then)
{
    if (m_transfer->IsRunning())
        return;
    // Live edits still settling go first; the line worker runs the transfer
    // after them, and nothing settles into the middle of it (the window
    // takes no edits while it runs).
    m_live->Flush();
    // What the status bar said belongs to the transfer before.
    SetTransferOutcomeText(QString());
    auto line = std::make_shared<TransferReport>();
    const LineJob counted = [job, line](CommandChannel &channel) {
        const qint64 from = channel.ExchangeCount();
        const Result result = job(channel);
        *line = LineReport(channel, from);
        return result;
    };
    const auto heard = [this, line, then = std::move(then)](const TransferEnd &end) {
        if (then)
            then(end);
        LineHeard(*line);
    };
    if (!m_transfer->Start(title, counted, totalCommands, estimatedMs, heard) && !m_transfer->IsRunning())
        ShowError(QStringLiteral("The line is busy."));
}

void TLogoAppForm::RunTransfer(const QString &title, const LineJob &job, int totalCommands, qint64 estimatedMs, Then then)
{
    StartTransfer(title, job, totalCommands, estimatedMs, [this, then = std::move(then)](const TransferEnd &end) {
        if (!end.Status.Ok && !end.Cancelled)
            ShowError(end.Status.Message);
        if (then)
            then(end);
    });
}

void TLogoAppForm::RunReportedTransfer(const QString &title, const ReportedJob &job, bool planned, ReportThen then)
{
    if (m_transfer->IsRunning())
        return;
    int commands = 1;
    qint64 estimatedMs = -1;
    if (planned) {
        const Transfers::TransferPlan plan = Transfers::Plan([&job](CommandChannel &channel) { return job(channel, nullptr); });
        if (!plan.Check.Ok) {
            ShowError(plan.Check.Message);
            return;
        }
        commands = plan.Commands;
        estimatedMs = plan.BudgetMs;
    }
    // Filled on the line thread, read once the transfer has ended.
    auto report = std::make_shared<TransferReport>();
    StartTransfer(
        title, [job, report](CommandChannel &channel) { return job(channel, report.get()); }, commands, estimatedMs,
        [this, title, report, then = std::move(then)](const TransferEnd &end) {
            ShowOutcome(title, Outcome::Judge(*report, end.Status), report->Sent() > 0);
            if (then)
                then(end, *report);
        });
}

void TLogoAppForm::SendConfig(const QString &title, const ConfigTransfer &transfer, Then then)
{
    auto sent = std::make_shared<const DeviceConfig>(m_config);
    RunReportedTransfer(
        title,
        [sent, transfer](CommandChannel &channel, TransferReport *report) { return transfer(channel, *sent, report); },
        true, [this, sent, then = std::move(then)](const TransferEnd &end, const TransferReport &report) {
            m_mixer.SendEnded(report, *sent);
            ShowMixerState();
            if (then)
                then(end);
        });
}
void TLogoAppForm::ShowOutcome(const QString &title, const Outcome::TransferOutcome &outcome, bool anythingSent)
{
    SetTransferOutcomeText(outcome.Words);
    switch (outcome.Kind) {
    case Outcome::Verdict::Taken:
        // A send that went through stays as quiet as it always was.
        break;
    case Outcome::Verdict::Cancelled:
        // A mixer left half-written matters; one that got nothing does not.
        if (anythingSent)
            QMessageBox::information(this, title, outcome.Status.Message);
        break;
    case Outcome::Verdict::Refused:
        QMessageBox::warning(this, title, outcome.Status.Message);
        break;
    case Outcome::Verdict::Unanswered:
    case Outcome::Verdict::Failed:
    case Outcome::Verdict::Lost:
        ShowError(outcome.Status.Message);
        break;
    }
}

void TLogoAppForm::SetTransferOutcomeText(const QString &text)
{
    m_outcomeLabel->setText(text);
}

QString TLogoAppForm::TransferOutcomeText() const
{
    return m_outcomeLabel->text();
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

void TLogoAppForm::SetUpMixerMenu()
{
    // Keys for the day's commonest steps, clear of the File and Edit menus'
    // Ctrl keys and of the log's Ctrl+F. F5 stays free for Send Changes.
    // The items do what their buttons do, and only while those are enabled.
    connect(m_ui->MixerSendAllItem, &QAction::triggered, this, [this] {
        if (m_ui->SendButton->isEnabled())
            SendButtonClick();
    });
    connect(m_ui->MixerReadQvr1Item, &QAction::triggered, this, [this] {
        if (m_ui->ReadQvr1Button->isEnabled())
            ReadQvr1ButtonClick();
    });
    connect(m_ui->MixerMenu, &QMenu::aboutToShow, this, [this] {
        m_ui->MixerSendAllItem->setEnabled(m_ui->SendButton->isEnabled());
        m_ui->MixerReadQvr1Item->setEnabled(m_ui->ReadQvr1Button->isEnabled());
    });
    // F8 shows the log from the main window and hides it again from the log.
    m_ui->LogWindowMenuItem->setShortcutContext(Qt::ApplicationShortcut);
}

void TLogoAppForm::SendButtonClick()
{
    if (m_transfer->IsRunning() || m_sendDlg->exec() != QMessageBox::Ok)
        return;
    // Send All leaves the window enabled, whatever it was before.
    const bool verify = m_sendDlg->Verify();
    SendConfig(
        QStringLiteral("Send All"),
        [](CommandChannel &channel, const DeviceConfig &config, TransferReport *report) {
            return Transfers::SendAll(channel, config, ModeSend, report);
        },
        [this, verify, sent = m_config](const TransferEnd &end) {
            setEnabled(true);
            if (verify && end.Status.Ok && !end.Cancelled)
                VerifyAfterSend(sent);
        });
}

void TLogoAppForm::SendChangesButtonClick()
{
    if (m_transfer->IsRunning())
        return;
    const MixerState known = m_mixer;
    const DeviceConfig config = m_config;
    const Transfers::TransferPlan plan = Transfers::Plan(
        [&config, &known](CommandChannel &channel) { return Transfers::SendChanges(channel, config, known); });
    if (plan.Check.Ok && plan.Commands == 0) {
        SetTransferOutcomeText(QStringLiteral("The QVR-1 already holds these settings."));
        return;
    }
    // Parts that would go whole make it a Send All, which asks first.
    if (const int whole = MixerMemory::WholeUnknownParts(known, config); plan.Check.Ok && whole > 0) {
        switch (SendChangesQuestion::Ask(this, {whole, plan.Commands, plan.BudgetMs})) {
        case SendChangesQuestion::Answer::ReadFirst:
            // Into what the mixer holds, not the pages: then only what differs goes.
            ReadWholeMixer(QStringLiteral("Read QVR1"), true, [this](const DeviceConfig &, const QList<SettingRef> &) {
                SendChangesButtonClick();
            });
            return;
        case SendChangesQuestion::Answer::Cancel:
            return;
        case SendChangesQuestion::Answer::Send:
            break;
        }
    }
    const bool verify = m_sendDlg->Verify();
    // Verify reads back what goes out, no more.
    ReadBack::ReadScope going;
    for (const ConfigPart &part : MixerState::Parts()) {
        for (const int setting : known.ChangedSettings(config, part))
            going.Settings << SettingRef{part, setting};
    }
    SendConfig(
        QStringLiteral("Send Changes"),
        [known](CommandChannel &channel, const DeviceConfig &sent, TransferReport *report) {
            return Transfers::SendChanges(channel, sent, known, report);
        },
        [this, verify, config, going](const TransferEnd &end) {
            if (verify && end.Status.Ok && !end.Cancelled)
                VerifyAfterSend(config, going);
        });
}

void TLogoAppForm::SendOutputButtonClick()
{
    const int position = m_state.SelectedOutput;
    SendConfig(QStringLiteral("Send Output"),
               [position](CommandChannel &channel, const DeviceConfig &config, TransferReport *report) {
                   return Transfers::SendOutput(channel, config, position, report);
               });
}

void TLogoAppForm::SendAllOutputButtonClick()
{
    SendConfig(QStringLiteral("Send All Outputs"),
               [](CommandChannel &channel, const DeviceConfig &config, TransferReport *report) {
                   return Transfers::SendAllOutputs(channel, config, report);
               });
}

void TLogoAppForm::SendInputButtonClick()
{
    const int position = m_state.SelectedInput;
    SendConfig(QStringLiteral("Send Input"),
               [position](CommandChannel &channel, const DeviceConfig &config, TransferReport *report) {
                   return Transfers::SendInput(channel, config, position, report);
               });
}

void TLogoAppForm::SendAllInputsButtonClick()
{
    SendConfig(QStringLiteral("Send All Inputs"),
               [](CommandChannel &channel, const DeviceConfig &config, TransferReport *report) {
                   return Transfers::SendAllInputs(channel, config, report);
               });
}

void TLogoAppForm::SendSystemButtonClick()
{
    SendConfig(QStringLiteral("Send System"),
               [](CommandChannel &channel, const DeviceConfig &config, TransferReport *report) {
                   return Transfers::SendSystem(channel, config, report);
               });
}

void TLogoAppForm::SetDefaultButtonClick()
{
    // The mixer loads its defaults at a later power-up in "Default" mode, so
    // what it holds then is not known.
    RunReportedTransfer(
        QStringLiteral("Set Defaults"),
        [](CommandChannel &channel, TransferReport *report) { return Transfers::SetDefaults(channel, report); }, true,
        [this](const TransferEnd &, const TransferReport &report) {
            if (report.Sent() > 0)
                ForgetMixerState();
        });
}

void TLogoAppForm::ResetButtonClick()
{
    RunReportedTransfer(
        QStringLiteral("Reset QVR1"),
        [](CommandChannel &channel, TransferReport *report) { return Transfers::ResetMixer(channel, report); }, true,
        [this](const TransferEnd &, const TransferReport &report) {
            if (report.Sent() > 0)
                ForgetMixerState();
        });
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
    // Not planned: the keys go to the line and nowhere else.
    RunReportedTransfer(
        QStringLiteral("Send Key"),
        [oldKey, newKey, repeatKey](CommandChannel &channel, TransferReport *report) {
            return Transfers::SendKey(channel, oldKey, newKey, repeatKey, report);
        },
        false);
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
            // A line lost before is tried again, as every transfer does.
            channel.ResetLoss();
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
            SetTransferOutcomeText(Outcome::VersionWords(m_config.System.DeviceVersion));
            m_connection.VersionReported(QString::fromLatin1(asked->System.DeviceVersion), QTime::currentTime());
            ShowConnectionStatus();
            m_memory.VersionReported(asked->System.DeviceVersion);
            ShowMixerState();
        });
}

void TLogoAppForm::ReadQvr1ButtonClick()
{
    // A complete read-back replaces every page, unsaved edits included.
    if (m_transfer->IsRunning() || !ConfirmReplaceConfig())
        return;
    const auto readInto = [this](const DeviceConfig &read, const QList<SettingRef> &notRead) {
        m_config = read;
        ShowOutputSettings();
        ShowInputSettings();
        ShowSystemSettings();
        MarkModified();
        if (!notRead.isEmpty())
            QMessageBox::warning(this, QStringLiteral("Read QVR1"),
                                 Outcome::NotReadWords(notRead)
                                     + QStringLiteral("\nThe pages show no value of the QVR-1's for them; "
                                                      "Send Changes sends them."));
    };
    ReadWholeMixer(QStringLiteral("Read QVR1"), false, readInto);
}

// --- What the mixer holds -------------------------------------------------

void TLogoAppForm::ShowMixerState()
{
    if (!m_mixerStateLabel)
        return;
    QStringList outputs;
    QStringList inputs;
    QStringList differing;
    for (const ConfigPart &part : MixerState::Parts()) {
        QString note;
        if (!m_mixer.IsKnown(part))
            note = QStringLiteral("What the QVR-1 holds here is not known");
        else if (m_mixer.Differs(m_config, part))
            note = QStringLiteral("Differs from what the QVR-1 holds");
        switch (part.Kind) {
        case ConfigPart::Kind::Output:
            outputs << note;
            if (!note.isEmpty())
                differing << Choices::Outputs().at(part.Position);
            break;
        case ConfigPart::Kind::Input:
            inputs << note;
            if (!note.isEmpty())
                differing << Choices::Inputs().at(part.Position);
            break;
        case ConfigPart::Kind::System:
            if (!note.isEmpty())
                differing << QStringLiteral("the system settings");
            break;
        }
    }
    m_pages->ShowMixerMarks(outputs, inputs);
    m_mixerStateLabel->setText(m_memory.Summary(m_config));
    m_mixerStateLabel->setToolTip(m_mixer.AnyKnown() ? differing.join(QStringLiteral(", ")) : QString());

    if (!m_overview)
        return;
    OverviewWindow::MixerView view;
    view.Held = m_mixer.Held();
    const auto known = [this](const ConfigPart &part) {
        if (!m_mixer.IsKnown(part))
            return OverviewWindow::Known::Nothing;
        return m_mixer.IsWhole(part) ? OverviewWindow::Known::Whole : OverviewWindow::Known::AllReported;
    };
    for (int o = 0; o < OutputCount; ++o)
        view.Outputs[size_t(o)] = known(ConfigPart::Output(o));
    for (int i = 0; i < InputCount; ++i)
        view.Inputs[size_t(i)] = known(ConfigPart::Input(i));
    m_overview->Update(view);
}

void TLogoAppForm::OverviewMenuItemClick()
{
    m_overview->show();
    m_overview->raise();
    m_overview->activateWindow();
}

void TLogoAppForm::ForgetMixerState(MixerMemory::Forgot why)
{
    m_memory.Forget(why);
    ShowMixerState();
}

void TLogoAppForm::LineHeard(const TransferReport &line)
{
    m_connection.TransferEnded({line.Sent(), line.Answered() + line.Refused()}, QTime::currentTime());
    if (line.Lost) {
        // Whatever comes back on the port may be another mixer.
        ForgetMixerState(MixerMemory::Forgot::LineLost);
        m_live->Stop();
        ShowLive();
        m_connection.LineLost();
        if (const int port = CheckedPort())
            m_watcher->Watch(port, PortDevice(port));
    }
    ShowConnectionStatus();
}

void TLogoAppForm::LineBack(const PortOpening &opening)
{
    m_connection.PortBack(opening);
    ForgetMixerState(MixerMemory::Forgot::LineLost);
    ShowConnectionStatus();
}

void TLogoAppForm::ReadWholeMixer(const QString &title, bool mixerOnly, ReadDone done)
{
    // The read fills a record of its own; only a complete read-back is
    // handed on. One for a comparison starts blank, so that nothing of the
    // pages can pass for the mixer's.
    ReadMixer(title, mixerOnly, std::nullopt, mixerOnly ? DeviceConfig() : m_config, std::move(done));
}

void TLogoAppForm::ReadPartOfMixer(const QString &title, const ReadBack::ReadScope &scope,
                                   const DeviceConfig &outside, ReadDone done)
{
    ReadMixer(title, true, scope, outside, std::move(done));
}

namespace {

// Commands a read of `scope` (none: the whole mixer) sends; a version that
// is not known yet counts as a current mixer's.
int ReadCommands(const QByteArray &version, const std::optional<ReadBack::ReadScope> &scope,
                 const ReadBack::ReadOptions &options)
{
    const QByteArray counted =
        ReadBack::IsCurrentDevice(version) ? version : QByteArray::number(ReadBack::EarlyVersionLimit + 1, 'f', 2);
    return scope ? ReadBack::ExpectedCommandCount(counted, *scope, options)
                 : ReadBack::ExpectedCommandCount(counted, options);
}

// What a read of that many queries takes on a line that answers in time.
qint64 ReadMs(int commands)
{
    return commands * CommandChannel::ExchangeBudgetMs(CommandChannel::Frame("Z3.MU,LQ"));
}

} // namespace

void TLogoAppForm::ReadMixer(const QString &title, bool mixerOnly, const std::optional<ReadBack::ReadScope> &scope,
                             const DeviceConfig &start, ReadDone done)
{
    if (m_transfer->IsRunning())
        return;
    auto target = std::make_shared<DeviceConfig>(start);
    target->System.DeviceVersion = m_config.System.DeviceVersion;
    ReadBack::ReadOptions options;
    options.SendEarlyPMAttenuation = !mixerOnly;
    auto outcome = std::make_shared<ReadBack::ReadAllResult>();
    LineWorker *worker = m_worker.get();
    const int expected = ReadCommands(m_config.System.DeviceVersion, scope, options);
    StartTransfer(
        title,
        [this, target, outcome, worker, options, scope](CommandChannel &channel) {
            const auto total = [worker](int commands) { worker->SetTotal(commands); };
            // Said when it happens; the read goes on regardless.
            const auto warn = [this](const QString &warning) {
                QMetaObject::invokeMethod(this, [this, warning] { ShowErrorLater(warning); }, Qt::QueuedConnection);
            };
            *outcome = scope ? ReadBack::ReadPartial(channel, *target, *scope, total, options, warn)
                             : ReadBack::ReadAll(channel, *target, total, options, warn);
            return outcome->Status;
        },
        expected, -1,
        [this, title, target, outcome, scope, done = std::move(done)](const TransferEnd &end) {
            // The version the mixer did report stays known, however the rest went.
            m_config.System.DeviceVersion = target->System.DeviceVersion;
            if (!end.Status.Ok) {
                // What the read did reach, an early mixer's attenuation
                // among it, leaves nothing known about the rest.
                ForgetMixerState();
                if (outcome->Cancelled || end.Cancelled)
                    SetTransferOutcomeText(end.Status.Message);
                else
                    AfterErrorLater([this, message = end.Status.Message] { ShowError(message); });
                return;
            }
            if (scope) {
                m_mixer.ReadPartial(*target, outcome->Read, outcome->NotRead);
            } else {
                m_mixer.ReadComplete(*target, outcome->NotRead);
                KeepBackup(*target);
            }
            ShowMixerState();
            SetTransferOutcomeText(ReadWords(title, *outcome));
            done(*target, outcome->NotRead);
        });
}

void TLogoAppForm::KeepBackup(const DeviceConfig &read)
{
    const int port = CheckedPort();
    const QString file = ConfigFileName.isEmpty() ? QString() : QFileInfo(ConfigFileName).completeBaseName();
    const Result kept = Backups::Write(read, file, port != 0 ? PortName(port) : QString());
    // The read itself has not failed: the user only learns there is no copy.
    if (!kept)
        statusBar()->showMessage(kept.Message);
}

std::optional<ConfigPart> TLogoAppForm::PartOnPage() const
{
    switch (m_pages->CurrentPage()) {
    case ConfigPages::Page::Inputs:
        return ConfigPart::Input(m_state.SelectedInput);
    case ConfigPages::Page::Outputs:
        return ConfigPart::Output(m_state.SelectedOutput);
    case ConfigPages::Page::System:
        return ConfigPart::System();
    case ConfigPages::Page::InstallerKey:
        break;
    }
    return std::nullopt;
}

void TLogoAppForm::CompareItemClick()
{
    if (m_transfer->IsRunning())
        return;
    const QString title = QStringLiteral("Compare with Mixer");
    const ReadDone compare = [this, title](const DeviceConfig &read, const QList<SettingRef> &notRead) {
        ShowComparison(title, QStringLiteral("The QVR-1 holds what the pages show."),
                       QStringLiteral("The QVR-1 differs from the pages in %1:"), m_config, read, notRead);
    };
    if (const std::optional<ConfigPart> part = PartOnPage()) {
        const ReadBack::ReadScope scope{{*part}, {}};
        ReadBack::ReadOptions options;
        options.SendEarlyPMAttenuation = false;
        const QByteArray &version = m_config.System.DeviceVersion;
        const QString name = part->Kind == ConfigPart::Kind::Output  ? Choices::Outputs().value(part->Position)
                             : part->Kind == ConfigPart::Kind::Input ? Choices::Inputs().value(part->Position)
                                                                     : QStringLiteral("the system settings");
        switch (CompareQuestion::Ask(this, {name, ReadMs(ReadCommands(version, std::nullopt, options)),
                                            ReadMs(ReadCommands(version, scope, options))})) {
        case CompareQuestion::Answer::Cancel:
            return;
        case CompareQuestion::Answer::Part:
            ReadPartOfMixer(title, scope, m_config, compare);
            return;
        case CompareQuestion::Answer::WholeMixer:
            break;
        }
    }
    ReadWholeMixer(title, true, compare);
}

void TLogoAppForm::VerifyAfterSend(const DeviceConfig &sent, const std::optional<ReadBack::ReadScope> &scope)
{
    const ReadDone verify = [this, sent](const DeviceConfig &read, const QList<SettingRef> &notRead) {
        ShowComparison(QStringLiteral("Verify"), QStringLiteral("The QVR-1 holds exactly what was sent."),
                       QStringLiteral("The QVR-1 does not hold what was sent, in %1:"), sent, read, notRead);
    };
    if (scope)
        ReadPartOfMixer(QStringLiteral("Verify"), *scope, sent, verify);
    else
        ReadWholeMixer(QStringLiteral("Verify"), true, verify);
}

void TLogoAppForm::ShowComparison(const QString &title, const QString &same, const QString &different,
                                  const DeviceConfig &compared, const DeviceConfig &read,
                                  const QList<SettingRef> &notRead)
{
    const MixerComparison comparison = MixerComparison::Make(same, different, compared, read, notRead, m_config);
    TCompareDlg dialog(this);
    dialog.setWindowTitle(title);
    dialog.SetComparison(comparison.Summary, comparison.Differences);
    switch (dialog.exec()) {
    case TCompareDlg::TakeMixerValues:
        m_config = comparison.Taken;
        ShowOutputSettings();
        ShowInputSettings();
        ShowSystemSettings();
        MarkModified();
        break;
    case TCompareDlg::SendPageValues:
        SendChangesButtonClick();
        break;
    default:
        break;
    }
}

// --- Live mode ------------------------------------------------------------

void TLogoAppForm::LiveMenuItemClick(bool checked)
{
    if (!checked) {
        m_live->Stop();
        ShowLive();
        return;
    }
    if (m_live->IsOn() || m_transfer->IsRunning()) {
        ShowLive();
        return;
    }
    // Live edits change one setting at a time: what the mixer holds beyond
    // them stays as it is.
    if (m_mixer.DifferingParts(m_config) > 0) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Live"),
                        QStringLiteral("The pages and the QVR-1 may not agree: %1.").arg(m_mixer.Summary(m_config)),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("LiveQuestionBox"));
        box.setInformativeText(QStringLiteral("Send the changes first, so that they agree before live edits go out, "
                                              "or send only the edits made from now on?"));
        QPushButton *sendChanges = box.addButton(QStringLiteral("Send Changes"), QMessageBox::AcceptRole);
        QPushButton *editsOnly = box.addButton(QStringLiteral("Edits only"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(sendChanges);
        // Both show what is being asked for, whichever was clicked.
        m_ui->LiveMenuItem->setChecked(true);
        m_ui->LiveCheckBox->setChecked(true);
        box.exec();
        if (box.clickedButton() == sendChanges) {
            m_live->Start();
            ShowLive();
            SendChangesButtonClick();
            return;
        }
        if (box.clickedButton() != editsOnly) {
            ShowLive();
            return;
        }
    }
    m_live->Start();
    ShowLive();
}

void TLogoAppForm::ShowLive()
{
    m_ui->LiveMenuItem->setChecked(m_live->IsOn());
    m_ui->LiveCheckBox->setChecked(m_live->IsOn());
}

void TLogoAppForm::LiveUnitEnded(const QString &words, const TransferReport &report)
{
    ShowMixerState();
    SetTransferOutcomeText(QStringLiteral("Live: ") + words);
    LineHeard(report);
}

void TLogoAppForm::ShowLiveStopped(const QString &message)
{
    ShowLive();
    // The window stays usable meanwhile: the edits are still on the pages.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Live"),
                                message + QStringLiteral("\n\nLive is off. The edits stay on the pages; Send Changes "
                                                         "sends what the QVR-1 is not known to hold."),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("LiveStoppedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// --- The File menu --------------------------------------------------------

QString TLogoAppForm::PickFile(const char *dialogName, bool save, const QString &filter, const QString &defaultSuffix,
                               const QString &preset, const QString &folder)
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
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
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
    OpenConfig(path);
}

void TLogoAppForm::OpenRecentFile(const QString &path)
{
    if (!ConfirmReplaceConfig())
        return;
    OpenConfig(path);
}

void TLogoAppForm::OpenConfig(const QString &path)
{
    m_openPath = path;
    if (!OpenConfigFrom(path))
        return;
    SetConfigFileName(path);
    m_recent->Add(path);
}

void TLogoAppForm::FileOpenBackupItemClick()
{
    if (!ConfirmReplaceConfig())
        return;
    const QString folder = Backups::Folder();
    QDir().mkpath(folder);
    const QString path = PickFile("OpenDialog", false, QStringLiteral("QVR Config File (*.qvx)"), QStringLiteral("txt"),
                                  QString(), folder);
    if (path.isEmpty())
        return;
    // Without its file name: a Save must not write over the record of a read.
    if (OpenConfigFrom(path))
        SetConfigFileName(QString());
}

bool TLogoAppForm::OpenConfigFrom(const QString &path)
{
    ConfigLines.clear();
    DeviceConfig loaded;
    QByteArrayList lines;
    const Result opened = OpenConfigFile(path, loaded, &lines);
    if (!opened.Ok) {
        // A file that is refused leaves the configuration, and the file name
        // a later Save writes to, as they were.
        ShowError(opened.Message);
        return false;
    }
    ConfigLines = lines;
    m_config = loaded;
    m_state.SelectedOutput = 0;
    m_state.SelectedInput = 0;
    ShowOutputSettings();
    ShowInputSettings();
    ShowSystemSettings();
    ClearModified();
    return true;
}

bool TLogoAppForm::SaveConfigTo(const QString &path)
{
    const Result saved = SaveConfigFile(path, m_config);
    if (!saved.Ok) {
        ShowError(saved.Message);
        return false;
    }
    ClearModified();
    m_recent->Add(path);
    // The pages keep a name from the mixer whole; the file holds 16 characters.
    const QString cut = NamesCutMessage(NamesCutBySave(m_config));
    if (!cut.isEmpty())
        statusBar()->showMessage(cut);
    return true;
}

void TLogoAppForm::SetConfigFileName(const QString &path)
{
    ConfigFileName = path;
    ShowFileName();
}

void TLogoAppForm::SetUpFileStatus()
{
    m_fileStatus = new StatusLabel(QStringLiteral("FileStatusLabel"), this);
    statusBar()->addPermanentWidget(m_fileStatus);
    m_fileStatus->SetMostShare(0.12);
    ShowFileName();

    m_recent = new RecentFilesMenu(m_ui->FileOpenRecentMenu, this);
    connect(m_recent, &RecentFilesMenu::OpenRequested, this, &TLogoAppForm::OpenRecentFile);
}

void TLogoAppForm::ShowFileName()
{
    // File New keeps the file name, and so does the status bar: Save still
    // writes there.
    if (ConfigFileName.isEmpty()) {
        m_fileStatus->setText(QStringLiteral("no file"));
        m_fileStatus->setToolTip(QString());
        return;
    }
    m_fileStatus->setText(QFileInfo(ConfigFileName).fileName());
    m_fileStatus->setToolTip(QDir::toNativeSeparators(QFileInfo(ConfigFileName).absoluteFilePath()));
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
    SetConfigFileName(path);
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
