// The log window as the main window wires it, against the simulator
// library on a line in virtual time: the console line that sends one typed
// command, the header of a saved log, and the backup named by the open file.

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Backups.h"
#include "ConfigFile.h"
#include "MessageBoxCatcher.h"
#include "ModalScript.h"
#include "PortsNowhere.h"
#include "SettingsStore.h"
#include "SimulatedLine.h"
#include "SimulatorArrivals.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "TransferDialog.h"
#include "WindowControls.h"

namespace {

const QString Holds = QStringLiteral("the QVR-1 holds what the pages show");

// Types `text` in the console line and presses Enter.
void Type(TLogDlog &log, const QString &text)
{
    QLineEdit *console = log.ConsoleEdit();
    console->selectAll();
    QTest::keyClicks(console, text);
    QTest::keyClick(console, Qt::Key_Return);
}

bool ReadThroughTheWindow(TLogoAppForm &w)
{
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return !w.Transfer().IsRunning(); }, 10000);
}

} // namespace

class TestLogConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendsOneCommand();
    void queriesKeepWhatIsKnown_data();
    void queriesKeepWhatIsKnown();
    void keyMasked_data();
    void keyMasked();
    void refusals_data();
    void refusals();
    void notDuringATransfer();
    void noPortOpen();
    void savedLogHeader();
    void savedLogHeaderTakesTheLastVersionReply();
    void saveLogAndExportStartBesideTheFile();
    void backupNamedByTheFile();

private:
    QTemporaryDir m_dir;
};

void TestLogConsole::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestLogConsole::init()
{
    QSettings store = SettingsStore();
    store.clear();
    PointEveryPortNowhere(store, m_dir.filePath(QStringLiteral("no-tty%1")));
}

// Ctrl+K opens the console; a body typed there goes framed, as one command,
// the log shows it and the reply, and the line is empty for the next one.
// What the mixer holds is no longer known: the command may have changed it.
void TestLogConsole::sendsOneCommand()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QLineEdit *console = log.ConsoleEdit();
    QVERIFY(!console->isVisible());
    QTest::keyClick(log.Edit(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(console->isVisible());
    QTRY_VERIFY(console->isEnabled());
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(Find<QLabel>(w, "MixerStateLabel")->text(), Holds);
    log.ClearLogButtonClick();
    line.Mixer.ClearArrivals();

    MessageBoxCatcher boxes;
    Type(log, QStringLiteral("Z3.MU,L12"));
    QTRY_VERIFY(console->text().isEmpty());
    QVERIFY(!w.Transfer().IsRunning());
    QCOMPARE(Received(line.Mixer), QByteArray("<Z3.MU,L12/>"));
    QCOMPARE(line.Mixer.Config().Outputs[2].Level, 12);
    const QByteArrayList lines = log.Lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QByteArray("<Z3.MU,L12/>"));
    QVERIFY2(lines.at(1).toLower().startsWith("<z3.mu,l"), lines.at(1).constData());
    QVERIFY(Find<QLabel>(w, "MixerStateLabel")->text() != Holds);
    QVERIFY(boxes.Texts.isEmpty());

    // Escape hides it again.
    QTest::keyClick(console, Qt::Key_Escape);
    QVERIFY(!console->isVisible());
}

// A query of the program's own changes nothing on the mixer: what is known
// of it stays, unless the query got no answer, a garbled one, or another
// mixer's version.
void TestLogConsole::queriesKeepWhatIsKnown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<SimulatorOptions>("then"); // the mixer, after the read
    QTest::addColumn<QByteArray>("version");    // the mixer's after the read; empty: the same
    QTest::addColumn<bool>("kept");

    SimulatorOptions refusing;
    refusing.RefusePrefixes = {"Z3.MU,LQ"};
    SimulatorOptions silent;
    silent.Silent = true;
    SimulatorOptions cut;
    cut.CutReplies = 6;
    QTest::newRow("the version") << "SY,VQ" << SimulatorOptions() << QByteArray() << true;
    QTest::newRow("a zone's level") << "Z3.MU,LQ" << SimulatorOptions() << QByteArray() << true;
    QTest::newRow("a repeated query, of mic 2") << "Z3.M2,Q" << SimulatorOptions() << QByteArray() << true;
    QTest::newRow("refused") << "Z3.MU,LQ" << refusing << QByteArray() << true;
    QTest::newRow("no answer") << "Z3.MU,LQ" << silent << QByteArray() << false;
    QTest::newRow("garbled") << "SY,VQ" << cut << QByteArray() << false;
    QTest::newRow("another version") << "SY,VQ" << SimulatorOptions() << QByteArray("1.07") << false;
    QTest::newRow("no query of the program's") << "Z3.MU,XQ" << SimulatorOptions() << QByteArray() << false;
}

void TestLogConsole::queriesKeepWhatIsKnown()
{
    QFETCH(QString, typed);
    QFETCH(SimulatorOptions, then);
    QFETCH(QByteArray, version);
    QFETCH(bool, kept);

    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(Find<QLabel>(w, "MixerStateLabel")->text(), Holds);
    line.Mixer.Options() = then;
    if (!version.isEmpty())
        line.Mixer.SetVersion(version);
    line.Mixer.ClearArrivals();

    MessageBoxCatcher boxes;
    log.ShowConsole();
    QTRY_VERIFY(log.ConsoleEdit()->isEnabled());
    Type(log, typed);
    QTRY_VERIFY(log.ConsoleEdit()->text().isEmpty());
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(Received(line.Mixer), "<" + typed.toLatin1() + "/>");
    const QString state = Find<QLabel>(w, "MixerStateLabel")->text();
    if (kept)
        QCOMPARE(state, Holds);
    else
        QVERIFY2(state != Holds && state.contains(QStringLiteral("not known")), qPrintable(state));
    if (!version.isEmpty())
        QVERIFY2(state.contains(QStringLiteral("version 1.07")), qPrintable(state));
}

// The installer key goes to the mixer as typed, but the log shows its
// digits masked, as Send Key's command.
void TestLogConsole::keyMasked_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::newRow("as Send Key sends it") << QByteArray("SY,K12345678");
    QTest::newRow("lower case") << QByteArray("sy,k12345678");
    QTest::newRow("mixed case") << QByteArray("Sy,K12345678");
}

void TestLogConsole::keyMasked()
{
    QFETCH(QByteArray, typed);
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    log.ShowConsole();
    QTRY_VERIFY(log.ConsoleEdit()->isEnabled());
    Type(log, QString::fromLatin1(typed));
    QTRY_VERIFY(log.ConsoleEdit()->text().isEmpty());
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(Received(line.Mixer), "<" + typed + "/>");
    // What the log shows and what Save Log writes, the mixer's echo included.
    const QByteArray shown = log.Lines().join('\n');
    QVERIFY2(shown.startsWith("<" + typed.left(4) + "********/>"), shown.constData());
    QVERIFY2(shown.toLower().contains("<sy,k"), shown.constData());
    QVERIFY2(!shown.contains("1234") && !shown.contains("5678"), shown.constData());
    QVERIFY(!log.Edit()->toPlainText().contains(QStringLiteral("1234")));
}

void TestLogConsole::refusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << ""
                             << "Type a command body, such as SY,VQ.";
    QTest::newRow("framed") << "<SY,VQ/>"
                            << "Type the body alone, without \"<\" and \"/>\": the program frames it.";
    QTest::newRow("two commands") << "SY,VQ/><Z1,L0"
                                  << "Type the body alone, without \"<\" and \"/>\": the program frames it.";
    QTest::newRow("control character") << QStringLiteral("SY,VQ\x01") << "A command body holds no control characters.";
    QTest::newRow("not Latin-1") << QString::fromUtf8("Z1,L=\xe2\x82\xac")
                                 << QString::fromUtf8(
                                        "The QVR-1 takes only Latin-1 characters: \"\xe2\x82\xac\" is not one.");
    QTest::newRow("too long") << QString(65, QLatin1Char('A')) << "A command body has at most 64 characters.";
    const QString leading =
        QStringLiteral("A command body starts with its first character: take away the blanks before it.");
    const QString keyBlanks = QStringLiteral(
        "Type the key command without blanks, as SY,K and the two keys, or use Send Key on the INSTALLER KEY page.");
    QTest::newRow("leading blank") << " SY,VQ" << leading;
    QTest::newRow("key after a blank") << " SY,K31426475" << leading;
    QTest::newRow("key with blanks between the keys") << "SY,K 3142 6475" << keyBlanks;
    QTest::newRow("key spelt with blanks") << "s y, k31426475" << keyBlanks;
    QTest::newRow("key with a blank at the end") << "SY,K31426475 " << keyBlanks;
    QTest::newRow("key after a no-break space") << QStringLiteral("SY,K\u00a031426475") << keyBlanks;
}

// What cannot go as one command is refused with a message, nothing goes on
// the line, and the line keeps what was typed for mending.
void TestLogConsole::refusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    log.ShowConsole();
    QTRY_VERIFY(log.ConsoleEdit()->isEnabled());
    line.Mixer.ClearArrivals();
    MessageBoxCatcher boxes;
    log.ConsoleEdit()->setText(typed);
    QTest::keyClick(log.ConsoleEdit(), Qt::Key_Return);
    QTRY_COMPARE(boxes.Texts, QStringList{message});
    QVERIFY(!w.Transfer().IsRunning());
    QCOMPARE(line.Mixer.Arrivals().size(), 0);
    QCOMPARE(log.ConsoleEdit()->text(), typed);
}

// While a transfer runs the console takes nothing and says why; it is back
// once the transfer has ended.
void TestLogConsole::notDuringATransfer()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    log.ShowConsole();
    QTRY_VERIFY(log.ConsoleEdit()->isEnabled());
    line.Hold->HoldAt = line.Mixer.FramesReceived() + 3;
    QTest::mouseClick(Find<QPushButton>(w, "ReadQvr1Button"), Qt::LeftButton);
    QVERIFY(line.Hold->WaitHeld(10000));
    QTRY_VERIFY(!log.ConsoleEdit()->isEnabled());
    QCOMPARE(log.ConsoleEdit()->placeholderText(), QStringLiteral("Not while a transfer runs: wait for it to end."));
    line.Hold->Release();
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QTRY_VERIFY(log.ConsoleEdit()->isEnabled());
}

// With no port open there is nothing to send on.
void TestLogConsole::noPortOpen()
{
    TLogoAppForm w;
    w.show();
    TLogDlog &log = w.Log();
    log.ShowConsole();
    QTRY_COMPARE(log.ConsoleEdit()->placeholderText(), QStringLiteral("No port is open: pick one in the Port menu."));
    QVERIFY(!log.ConsoleEdit()->isEnabled());
}

// The header of a saved log names the port, its device and the version the
// mixer told Get Version.
void TestLogConsole::savedLogHeader()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    QTRY_VERIFY(!log.HeaderLines(QDateTime::currentDateTime()).at(3).contains("none"));
    QCOMPARE(log.HeaderLines(QDateTime::currentDateTime()).at(4), QByteArray("QVR-1 version: not known"));
    QTest::mouseClick(Find<QPushButton>(w, "VersionButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.Transfer().IsRunning());
    const QByteArrayList header = log.HeaderLines(QDateTime(QDate(2026, 12, 30), QTime(14, 5, 12)));
    QCOMPARE(header.at(1), QByteArray("Saved: 2026-12-30 14:05:12"));
    QVERIFY2(header.at(3).startsWith("Port: COM1"), header.at(3).constData());
    QCOMPARE(header.at(4), "QVR-1 version: " + line.Mixer.Config().System.DeviceVersion);
}

// The version in the header is that of the last version reply in the log,
// whichever exchange asked it: a read, or the console.
void TestLogConsole::savedLogHeaderTakesTheLastVersionReply()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    TLogDlog &log = w.Log();
    QVERIFY(ReadThroughTheWindow(w));
    QCOMPARE(log.HeaderLines(QDateTime::currentDateTime()).at(4),
             "QVR-1 version: " + line.Mixer.Config().System.DeviceVersion);
    line.Mixer.SetVersion("1.07");
    log.ShowConsole();
    QTRY_VERIFY(log.ConsoleEdit()->isEnabled());
    Type(log, QStringLiteral("SY,VQ"));
    QTRY_VERIFY(log.ConsoleEdit()->text().isEmpty());
    QTRY_VERIFY(!w.Transfer().IsRunning());
    QCOMPARE(log.HeaderLines(QDateTime::currentDateTime()).at(4), QByteArray("QVR-1 version: 1.07"));
}

// With a file open, Save Log and Export Text As start in its folder.
void TestLogConsole::saveLogAndExportStartBesideTheFile()
{
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    const QString folder = m_dir.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/lobby.qvx");
    QVERIFY(SaveConfigFile(file, DeviceConfig()));
    w.OpenRecentFile(file);
    QCOMPARE(w.Files().ConfigFileName, file);

    QStringList started;
    const auto look = [&started](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        started << (files ? files->directory().absolutePath() : QString());
        dialog->close();
    };
    ModalScript script;
    script.Inspect(QStringLiteral("SaveLogDialog"), look).Inspect(QStringLiteral("ExportDialog"), look);
    w.Log().show();
    QTest::mouseClick(w.Log().findChild<QPushButton *>(QStringLiteral("SaveLogButton")), Qt::LeftButton);
    Find<QAction>(w, "FileExportAsItem")->trigger();
    QTRY_VERIFY(script.Done());
    QCOMPARE(started, (QStringList{QDir(folder).absolutePath(), QDir(folder).absolutePath()}));
}

// A read with a file open leaves a backup named by that file and the port.
void TestLogConsole::backupNamedByTheFile()
{
#ifdef Q_OS_WIN
    QSKIP("the data folder follows XDG_DATA_HOME only on Linux");
#endif
    // A data folder of this function's own: the other functions' reads
    // leave backups of the same second in the shared one.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QByteArray shared = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&shared] { qputenv("XDG_DATA_HOME", shared); });
    SimulatedLine line;
    TLogoAppForm w(line.TakeWorker());
    w.show();
    const QString file = m_dir.filePath(QStringLiteral("Hotel Lobby.qvx"));
    QVERIFY(SaveConfigFile(file, DeviceConfig()));
    w.OpenRecentFile(file);
    QCOMPARE(w.Files().ConfigFileName, file);
    QVERIFY(ReadThroughTheWindow(w));
    const QStringList backups = Backups::List();
    QCOMPARE(backups.size(), 1);
    QVERIFY2(backups.first().startsWith(data.path() + QLatin1Char('/')), qPrintable(backups.first()));
    QVERIFY2(backups.first().endsWith(QStringLiteral("_Hotel-Lobby_COM1.qvx")), qPrintable(backups.first()));
}

QVR_TEST_MAIN(TestLogConsole)
#include "tst_logconsole.moc"
