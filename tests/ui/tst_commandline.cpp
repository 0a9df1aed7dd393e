// The program's command line: --help and --version with no display at all,
// arguments it cannot take, and the file named to open, in the built
// program and in the window.

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "CommandLine.h"
#include "ConfigFile.h"
#include "MessageBoxCatcher.h"
#include "PortsNowhere.h"
#include "QvrVersion.h"
#include "SettingsStore.h"
#include "TLogoAppForm.h"
#include "TestFiles.h"

namespace {

struct Run
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// The built program in `environment`, with its settings and home in `dir`.
// Every port stands for a device that is not there, so nothing of the
// machine's is opened.
Run RunProgram(const QStringList &arguments, QProcessEnvironment environment, const QTemporaryDir &dir)
{
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("HOME"), dir.path());
    {
        QSettings store(dir.filePath(QStringLiteral("config/Marlo Electronics Ltd/QVR1 Config.conf")),
                        QSettings::IniFormat);
        PointEveryPortNowhere(store, dir.filePath(QStringLiteral("no-tty%1")));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QVR1CONFIG_PATH), arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // A Windows console's lines end in CR LF.
    run.Out =
        QString::fromLocal8Bit(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    run.Err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void withoutDisplay_data();
    void withoutDisplay();
    void opensTheFileNamed();
    void badFileShowsItsMessage_data();
    void badFileShowsItsMessage();
};

void TestCommandLine::init()
{
    QSettings store = SettingsStore();
    store.clear();
    PointEveryPortNowhere(store);
}

void TestCommandLine::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "[options] [file]"
                            << "";
    QTest::newRow("-h with a file") << QStringList{"-h", "hotel.qvx"} << 0 << "A configuration file (.qvx) to open."
                                    << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringLiteral("qvr1config " QVR1_VERSION "\n")
                               << "";
    // The platform's own options do not make help an error.
    QTest::newRow("platform option and --version") << QStringList{"-platform", "offscreen", "--version"} << 0
                                                   << QStringLiteral("qvr1config " QVR1_VERSION "\n") << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                    << "Unknown option 'bogus'.";
    QTest::newRow("two files") << QStringList{"a.qvx", "b.qvx"} << 1 << ""
                               << "one file at a time";
}

// Asked on a terminal with no display, the program answers and ends: it
// never gets as far as the window system.
void TestCommandLine::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run run = RunProgram(arguments, WithoutDisplay(), dir);
    QVERIFY2(run.ExitCode == exitCode, qPrintable(QString::number(run.ExitCode) + QLatin1Char(' ') + run.Err));
    if (out.endsWith(QLatin1Char('\n')))
        QCOMPARE(run.Out, out);
    else
        QVERIFY2(run.Out.contains(out), qPrintable(run.Out));
    QVERIFY2(run.Err.contains(err), qPrintable(run.Err));
    QVERIFY2(!run.Err.contains(QLatin1String("platform plugin")), qPrintable(run.Err));
}

// `qvr1config FILE` on a display opens the file as File > Open does: it is
// the newest of the recent files when the program ends, by its whole path
// although it was named relative to the working folder.
void TestCommandLine::opensTheFileNamed()
{
#ifdef Q_OS_WIN
    QSKIP("the settings are an INI file under XDG_CONFIG_HOME only on Linux");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DeviceConfig config;
    config.Outputs[0].Name = "Lobby";
    QVERIFY(SaveConfigFile(dir.filePath(QStringLiteral("lobby.qvx")), config));
    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString picture = dir.filePath(QStringLiteral("shot.png"));
    // Started in the temporary folder, so the name is relative.
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const Run run =
        RunProgram({QStringLiteral("lobby.qvx"), QStringLiteral("--screenshot"), picture}, environment, dir);
    QVERIFY(QDir::setCurrent(here));
    QVERIFY2(run.ExitCode == 0, qPrintable(run.Err));
    QVERIFY(QFileInfo::exists(picture));
    QSettings store(dir.filePath(QStringLiteral("config/Marlo Electronics Ltd/QVR1 Config.conf")),
                    QSettings::IniFormat);
    const QStringList recent = store.value(QStringLiteral("RecentFiles")).toStringList();
    QVERIFY2(!recent.isEmpty(), qPrintable(run.Err));
    QCOMPARE(recent.constFirst(), QFileInfo(dir.filePath(QStringLiteral("lobby.qvx"))).absoluteFilePath());
}

void TestCommandLine::badFileShowsItsMessage_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    QTest::newRow("short file") << QByteArray("QVR1\nx\n") << "start.qvx has 2 lines; a configuration file has 35.";
    QTest::newRow("missing") << QByteArray() << "";
}

// A file that cannot be opened shows the message File > Open shows, and the
// window keeps its defaults and has no file name to save to.
void TestCommandLine::badFileShowsItsMessage()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("start.qvx"));
    if (!contents.isEmpty())
        QVERIFY(WriteBytes(path, contents));
    DeviceConfig ignored;
    const QString expected = OpenConfigFile(path, ignored).Message;
    QVERIFY(!expected.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(expected, message);

    TLogoAppForm window;
    window.show();
    MessageBoxCatcher boxes;
    window.OpenStartFile(path);
    QTRY_COMPARE(boxes.Texts, QStringList{expected});
    QCOMPARE(boxes.Icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(window.Files().ConfigFileName.isEmpty());
    QCOMPARE(window.Config(), DeviceConfig());
}

QVR_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
