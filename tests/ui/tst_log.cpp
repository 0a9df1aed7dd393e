#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#ifndef Q_OS_WIN
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "LogWindowMenu.h"
#include "ModalScript.h"
#include "QvrVersion.h"
#include "SettingsStore.h"
#include "TLogDlog.h"
#include "TestFiles.h"
#include "TextFile.h"

namespace {

struct Piece
{
    LogColor Color;
    QByteArray Text;
};

// Each line of the log as its runs of one colour, "text@rgb" joined by
// " + ", read back from the document's character formats.
QStringList LinesWithColors(const QPlainTextEdit *edit)
{
    QStringList lines;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        QStringList runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QRgb rgb = fragment.charFormat().foreground().color().rgb() & 0xFFFFFF;
            runs << fragment.text() + QLatin1Char('@') + QString::number(rgb, 16);
        }
        lines << runs.join(QLatin1String(" + "));
    }
    return lines;
}

// A saved log after its header, which ends at the first empty line.
QByteArray WithoutHeader(const QByteArray &saved)
{
    const qsizetype end = saved.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray("no header: ") + saved : saved.mid(end + 4);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Piece>)
Q_DECLARE_METATYPE(LogHeader)

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void appendText_data();
    void appendText();
    void clearForgetsLastChar();
    void nulEndsText();
    void copyAllAfterClear();
    void copySelectedFollowsSelection();
    void logWindowItems();
    void logWindowItemsOnToggled();
    void offScreenLogComesBack_data();
    void offScreenLogComesBack();
    void timesForEveryLine();
    void saveLogHeader_data();
    void saveLogHeader();
    void saveLog();
#ifndef Q_OS_WIN
    void saveLogThatCannotBeWritten();
#endif
    void find();
    void dropsOldestPastTheLimit();
    void heldPaintKeepsEveryLine();
};

void TestLog::window()
{
    TLogDlog log;
    QCOMPARE(log.windowTitle(), QStringLiteral("Communication Log"));
    const Qt::WindowFlags flags = log.windowFlags();
    QVERIFY(flags.testFlag(Qt::Dialog));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType button :
         {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        QVERIFY2(!flags.testFlag(button), qPrintable(QString::number(button, 16)));
    QCOMPARE(log.size(), QSize(522, 393));
    QVERIFY(!log.Edit()->isReadOnly());
    QCOMPARE(log.Edit()->toolTip(), QStringLiteral("Communications with the QVR-1"));
    // The font asked for: Courier New where it is installed, else the
    // system's fixed font. Whether the font Qt then picks calls itself
    // fixed-pitch is the font database's business.
    const QFont font = log.Edit()->font();
    QCOMPARE(font.pixelSize(), 16);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::hasFamily(QStringLiteral("Courier New"))) {
        QCOMPARE(font.family(), QStringLiteral("Courier New"));
    } else {
        QCOMPARE(font.family(), fixed.family());
        QCOMPARE(font.styleHint(), fixed.styleHint());
    }

    // Focus runs Edit, Clear, Copy Selected, Copy All.
    // Focus runs Edit, Clear, Copy Selected, Copy All, then Times and Save
    // Log..., which sit to the left of Clear.
    QStringList chain;
    QWidget *widget = log.Edit();
    for (int i = 0; i < 6; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&log))
            widget = widget->nextInFocusChain();
        chain << widget->objectName();
    }
    QCOMPARE(chain,
             (QStringList{"Edit", "ClearLogButton", "CopyButton", "CopyAllButton", "TimesCheckBox", "SaveLogButton"}));

    // Escape must not hide a log the View menu believes shown; the
    // program's own close (the one every window gets when it quits) does.
    log.show();
    QTest::keyClick(&log, Qt::Key_Escape);
    QVERIFY(log.isVisible());
    log.close();
    QVERIFY(!log.isVisible());
}

void TestLog::appendText_data()
{
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<QStringList>("lines");

    // The document ends with the empty line after the last break.
    QTest::newRow("command and reply on two lines")
        << QList<Piece>{{LogColor::Black, "<Z1,L5/>"}, {LogColor::Green, "<z1,l5/>"}}
        << QStringList{"<Z1,L5/>@0", "<z1,l5/>@8000", ""};
    QTest::newRow("reply holding ! is red") << QList<Piece>{{LogColor::Black, "<Z1,L99/>"}, {LogColor::Red, "<!/>"}}
                                            << QStringList{"<Z1,L99/>@0", "<!/>@ff0000", ""};
    QTest::newRow("empty reply leaves the next command on its line")
        << QList<Piece>{{LogColor::Black, "<A/>"},
                        {LogColor::Green, ""},
                        {LogColor::Black, "<B/>"},
                        {LogColor::Green, "<b/>"}}
        << QStringList{"<A/>@0", "<B/>@0", "<b/>@8000", ""};
    QTest::newRow("cut-off reply runs into the next command")
        << QList<Piece>{{LogColor::Black, "<A/>"}, {LogColor::Green, "<a"}, {LogColor::Black, "<B/>"}}
        << QStringList{"<A/>@0", "<a@8000 + <B/>@0", ""};
    QTest::newRow("slash and > split across appends")
        << QList<Piece>{{LogColor::Black, "<AB/"}, {LogColor::Black, ">X"}} << QStringList{"<AB/>@0", "X@0"};
    QTest::newRow("> without slash does not break")
        << QList<Piece>{{LogColor::Green, "<sy,vq,1.05>"}} << QStringList{"<sy,vq,1.05>@8000"};
}

void TestLog::appendText()
{
    QFETCH(QList<Piece>, pieces);
    QFETCH(QStringList, lines);

    TLogDlog log;
    for (const Piece &piece : pieces) {
        log.SetTextColor(piece.Color);
        log.AppendText(piece.Text);
    }
    QCOMPARE(LinesWithColors(log.Edit()), lines);
}

void TestLog::clearForgetsLastChar()
{
    TLogDlog log;
    log.AppendText("<A/");
    log.ClearLogButtonClick();
    log.AppendText(">B");
    QCOMPARE(log.Edit()->toPlainText(), QStringLiteral(">B"));

    // Clearing through the button does the same.
    log.AppendText("/");
    QTest::mouseClick(log.findChild<QPushButton *>("ClearLogButton"), Qt::LeftButton);
    log.AppendText(">");
    QCOMPARE(log.Edit()->toPlainText(), QStringLiteral(">"));
}

void TestLog::nulEndsText()
{
    TLogDlog log;
    log.AppendText(QByteArray("<z1/>\0junk", 10));
    QCOMPARE(log.Edit()->toPlainText(), QStringLiteral("<z1/>\n"));
    // Latin-1 bytes show as their characters.
    log.AppendText("\xe9");
    QCOMPARE(log.Edit()->toPlainText(), QStringLiteral("<z1/>\n\u00e9"));
}

void TestLog::copyAllAfterClear()
{
    TLogDlog log;
    log.AppendText("<A/><a/>");
    QTest::mouseClick(log.findChild<QPushButton *>("CopyAllButton"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<A/>\n<a/>\n"));

    log.ClearLogButtonClick();
    QTest::mouseClick(log.findChild<QPushButton *>("CopyAllButton"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestLog::copySelectedFollowsSelection()
{
    TLogDlog log;
    auto *copy = log.findChild<QPushButton *>("CopyButton");
    QVERIFY(!copy->isEnabled());

    log.AppendText("<Z1,L5/>");
    QVERIFY(!copy->isEnabled());

    QTextCursor cursor(log.Edit()->document());
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    log.Edit()->setTextCursor(cursor);
    QVERIFY(copy->isEnabled());

    QGuiApplication::clipboard()->setText("old");
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Z"));

    // New traffic moves the insertion point to the end, dropping the selection.
    log.AppendText("<z1/>");
    QVERIFY(!copy->isEnabled());

    log.Edit()->selectAll();
    QVERIFY(copy->isEnabled());
    log.ClearLogButtonClick();
    QVERIFY(!copy->isEnabled());
}

void TestLog::logWindowItems()
{
    QMainWindow main;
    main.resize(400, 300);
    TLogDlog log;
    QAction logItem("Log Window");
    QAction onTopItem("Log Window On Top");
    LogWindowMenu menu(&logItem, &onTopItem, &log, &main);
    connect(&logItem, &QAction::triggered, &menu, &LogWindowMenu::LogWindowMenuItemClick);
    connect(&onTopItem, &QAction::triggered, &menu, &LogWindowMenu::LogWindowOnTopMenuItemClick);
    QVERIFY(logItem.isCheckable() && onTopItem.isCheckable());

    struct Step
    {
        QAction *Item;
        bool Visible;
        bool OnTop;
        bool LogChecked;
        bool OnTopChecked;
    };
    const QList<Step> steps = {
        {&onTopItem, true, true, false, true},
        {&logItem, true, false, true, false},   // now normal, only Log Window checked
        {&logItem, false, false, false, false}, // again: hidden
        {&logItem, true, false, true, false},
        {&onTopItem, true, true, false, true},
        {&onTopItem, false, true, false, false},
    };
    int n = 0;
    for (const Step &step : steps) {
        step.Item->trigger();
        const QByteArray stepName = "step " + QByteArray::number(++n);
        const char *where = stepName.constData();
        QVERIFY2(log.isVisible() == step.Visible, where);
        if (step.Visible)
            QVERIFY2(log.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == step.OnTop, where);
        QVERIFY2(logItem.isChecked() == step.LogChecked, where);
        QVERIFY2(onTopItem.isChecked() == step.OnTopChecked, where);
    }
}

// Connected to `toggled` by mistake, the handlers must still hold the
// state and not recurse through the check marks they set.
void TestLog::logWindowItemsOnToggled()
{
    QMainWindow main;
    TLogDlog log;
    QAction logItem;
    QAction onTopItem;
    LogWindowMenu menu(&logItem, &onTopItem, &log, &main);
    connect(&logItem, &QAction::toggled, &menu, &LogWindowMenu::LogWindowMenuItemClick);
    connect(&onTopItem, &QAction::toggled, &menu, &LogWindowMenu::LogWindowOnTopMenuItemClick);

    onTopItem.trigger();
    QVERIFY(log.isVisible() && onTopItem.isChecked() && !logItem.isChecked());
    logItem.trigger();
    QVERIFY(log.isVisible() && logItem.isChecked() && !onTopItem.isChecked());
    QVERIFY(!log.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    logItem.trigger();
    QVERIFY(!log.isVisible() && !logItem.isChecked() && !onTopItem.isChecked());
}

void TestLog::offScreenLogComesBack_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<bool>("moveX");
    QTest::addColumn<bool>("moveY");

    const QRect monitor = QGuiApplication::screens().constFirst()->geometry();
    QTest::newRow("beyond the right edge") << QPoint(monitor.width() + 10, 20) << true << false;
    QTest::newRow("right edge just past") << QPoint(monitor.width() - 522 + 1, 20) << true << false;
    QTest::newRow("left of the screen") << QPoint(-1, 20) << true << false;
    QTest::newRow("below the bottom") << QPoint(10, monitor.height()) << false << true;
    QTest::newRow("above the top") << QPoint(10, -5) << false << true;
    QTest::newRow("both") << QPoint(-300, -300) << true << true;
    QTest::newRow("fits exactly") << QPoint(monitor.width() - 522, monitor.height() - 393) << false << false;
}

void TestLog::offScreenLogComesBack()
{
    QFETCH(QPoint, start);
    QFETCH(bool, moveX);
    QFETCH(bool, moveY);

    QMainWindow main;
    main.resize(300, 201); // odd height: the halves truncate
    TLogDlog log;
    QAction logItem;
    QAction onTopItem;
    LogWindowMenu menu(&logItem, &onTopItem, &log, &main);
    log.move(start);

    menu.LogWindowMenuItemClick();
    QVERIFY(log.isVisible());
    const QRect monitor = QGuiApplication::screens().constFirst()->geometry();
    const QPoint expected(moveX ? monitor.width() / 2 - 300 / 2 : start.x(),
                          moveY ? monitor.height() / 2 - 201 / 2 : start.y());
    QCOMPARE(log.pos(), expected);
}

// "Times" puts the time each command went out before it, from the moment it
// is checked, and is remembered.
// Every line keeps the time its first character came in, commands and
// replies alike; Times shows those times for the whole log, lines that were
// there before it was ticked included, and takes them all away again.
void TestLog::timesForEveryLine()
{
    SettingsStore().remove(QStringLiteral("LogTimes"));
    {
        TLogDlog log;
        auto *times = log.findChild<QCheckBox *>(QStringLiteral("TimesCheckBox"));
        QVERIFY(!times->isChecked());
        log.LogText(LogColor::Black, "<A/>", QTime(14, 3, 7, 123));
        log.LogText(LogColor::Green, "<a/>", QTime(14, 3, 7, 330));
        // A reply cut off runs into the next command: the line has the
        // reply's time.
        log.LogText(LogColor::Black, "<B/>", QTime(14, 3, 7, 401));
        log.LogText(LogColor::Green, "<b", QTime(14, 3, 7, 602));
        log.LogText(LogColor::Black, "<C/>", QTime(14, 3, 8, 5));
        const QStringList plain{"<A/>@0", "<a/>@8000", "<B/>@0", "<b@8000 + <C/>@0", ""};
        QCOMPARE(LinesWithColors(log.Edit()), plain);

        QTest::mouseClick(times, Qt::LeftButton);
        QVERIFY(times->isChecked());
        const QStringList stamped{"14:03:07.123 <A/>@0", "14:03:07.330 <a/>@8000", "14:03:07.401 <B/>@0",
                                  "14:03:07.602 <b@8000 + <C/>@0"};
        QCOMPARE(LinesWithColors(log.Edit()), stamped + QStringList{""});

        // Lines that come in while it is ticked, also split between appends
        // and with an empty reply between them.
        log.LogText(LogColor::Black, "<D/", QTime(9, 0, 0, 5));
        log.LogText(LogColor::Black, ">", QTime(9, 0, 0, 7));
        log.LogText(LogColor::Green, "", QTime(9, 0, 0, 100));
        log.LogText(LogColor::Red, "<!/><x/>", QTime(9, 0, 0, 210));
        const QStringList more{"09:00:00.005 <D/>@0", "09:00:00.210 <!/>@ff0000", "09:00:00.210 <x/>@ff0000"};
        QCOMPARE(LinesWithColors(log.Edit()), stamped + more + QStringList{""});
        QCOMPARE(log.Lines().at(5), QByteArray("09:00:00.210 <!/>"));

        QTest::mouseClick(times, Qt::LeftButton);
        const QStringList plainMore{"<D/>@0", "<!/>@ff0000", "<x/>@ff0000", ""};
        QCOMPARE(LinesWithColors(log.Edit()), plain.mid(0, 4) + plainMore);
        QTest::mouseClick(times, Qt::LeftButton);
        QCOMPARE(LinesWithColors(log.Edit()), stamped + more + QStringList{""});

        // Traffic logged without a time has the time it came in.
        const QTime before = QTime::currentTime();
        log.AppendText("<E/>");
        const QTime after = QTime::currentTime();
        const QString line = log.Edit()->document()->lastBlock().previous().text();
        const QTime at = QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY2(at.isValid() && at >= before.addMSecs(-1) && at <= after, qPrintable(line));
        QCOMPARE(line.mid(12), QStringLiteral(" <E/>"));
    }
    TLogDlog again;
    auto *times = again.findChild<QCheckBox *>(QStringLiteral("TimesCheckBox"));
    QVERIFY(times->isChecked());
    QTest::mouseClick(times, Qt::LeftButton);
    QCOMPARE(SettingsStore().value(QStringLiteral("LogTimes")).toBool(), false);
}

// Save Log... writes what the log shows, one line per line, through the
// program's atomic text file save, asking before it replaces a file.
void TestLog::saveLog()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.txt"));
    TLogDlog log;
    auto *save = log.findChild<QPushButton *>(QStringLiteral("SaveLogButton"));
    QVERIFY(!save->isEnabled());
    log.SetLogWriter(&TextFile::WriteLines);
    QVERIFY(save->isEnabled());
    log.LogText(LogColor::Black, "<Z1,L5/>", QTime(8, 0));
    log.LogText(LogColor::Green, "<z1,l5/>", QTime(8, 0));
    log.LogText(LogColor::Black, "<SY,VQ/>", QTime(8, 0));
    log.LogText(LogColor::Green, "<sy,vq,1.05 \xe9", QTime(8, 0));

    {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveLogDialog"), path);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
    }
    const QByteArray written = "<Z1,L5/>\r\n<z1,l5/>\r\n<SY,VQ/>\r\n<sy,vq,1.05 \xe9\r\n";
    QCOMPARE(WithoutHeader(ReadBytes(path)), written);

    // An existing file is replaced only on Yes.
    log.AppendText("/>");
    for (const auto answer : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Yes}) {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveLogDialog"), path).Answer(answer);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QCOMPARE(script.Texts.at(1), QStringLiteral("OK to overwrite %1").arg(path));
        QCOMPARE(WithoutHeader(ReadBytes(path)), answer == QMessageBox::Yes ? written.chopped(2) + "/>\r\n" : written);
    }

    // A file that cannot be written says why and leaves nothing behind.
    const QString nowhere = dir.filePath(QStringLiteral("missing/day.txt"));
    ModalScript script;
    script.PickFile(QStringLiteral("SaveLogDialog"), nowhere).Answer(QMessageBox::Ok);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(script.Done());
    QVERIFY2(script.Texts.at(1).startsWith(QStringLiteral("Cannot write day.txt")), qPrintable(script.Texts.at(1)));
    QVERIFY(!QFileInfo::exists(nowhere));
}

#ifndef Q_OS_WIN
// Save Log into what cannot take it says so at once and leaves the file that
// was there whole: a FIFO no program reads (no wait for one), and a file that
// the system stops at a hundred bytes (a limit on file size, lowered for
// the save alone, with its signal ignored so the write fails instead).
void TestLog::saveLogThatCannotBeWritten()
{
    QTemporaryDir dir;
    TLogDlog log;
    log.SetLogWriter(&TextFile::WriteLines);
    auto *save = log.findChild<QPushButton *>(QStringLiteral("SaveLogButton"));
    for (int n = 0; n < 20; ++n) {
        log.LogText(LogColor::Black, "<SY,VQ/>", QTime(8, 0));
        log.LogText(LogColor::Green, "<sy,vq,1.05/>", QTime(8, 0));
    }

    const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveLogDialog"), fifo).Answer(QMessageBox::Yes).Answer(QMessageBox::Ok);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        QVERIFY2(script.Texts.at(2).contains(QStringLiteral("no program is reading from it")),
                 qPrintable(script.Texts.at(2)));
    }

    const QString path = dir.filePath(QStringLiteral("day.txt"));
    QVERIFY(TextFile::WriteLines(path, {"kept"}));
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const rlimit small{100, before.rlim_max};
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QStringList texts;
    {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveLogDialog"), path).Answer(QMessageBox::Yes).Answer(QMessageBox::Ok);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(script.Done());
        texts = script.Texts;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    QCOMPARE(texts.size(), 3);
    QVERIFY2(texts.at(2).startsWith(QStringLiteral("Cannot write day.txt"))
                 && texts.at(2).contains(QStringLiteral("too large")),
             qPrintable(texts.at(2)));
    QCOMPARE(ReadBytes(path), QByteArray("kept\r\n"));
}
#endif

void TestLog::saveLogHeader_data()
{
    QTest::addColumn<LogHeader>("header");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("version");
    QTest::newRow("mixer known") << LogHeader{"COM1", "/dev/ttyUSB0", "1.05"} << "COM1 (/dev/ttyUSB0)"
                                 << "1.05";
    QTest::newRow("device server, mixer not known")
        << LogHeader{"COM2", "tcp://10.0.0.5:4001", ""} << "COM2 (tcp://10.0.0.5:4001)"
        << "not known";
    QTest::newRow("COMn is the device") << LogHeader{"COM3", "COM3", "1.04"} << "COM3"
                                        << "1.04";
    QTest::newRow("no source") << LogHeader{} << "none"
                               << "not known";
}

// Save Log writes, above the traffic, when it was saved, by which program,
// on which port and to which mixer, as the window tells it at that moment.
void TestLog::saveLogHeader()
{
    QFETCH(LogHeader, header);
    QFETCH(QString, port);
    QFETCH(QString, version);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.txt"));
    TLogDlog log;
    log.SetLogWriter(&TextFile::WriteLines);
    int asked = 0;
    if (!header.Port.isEmpty())
        log.SetHeaderSource([&] {
            ++asked;
            return header;
        });
    log.LogText(LogColor::Black, "<SY,VQ/>", QTime(8, 0));
    const QDateTime before = QDateTime::currentDateTime();
    {
        ModalScript script;
        script.PickFile(QStringLiteral("SaveLogDialog"), path);
        QTest::mouseClick(log.findChild<QPushButton *>(QStringLiteral("SaveLogButton")), Qt::LeftButton);
        QTRY_VERIFY(script.Done());
    }
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(asked, header.Port.isEmpty() ? 0 : 1);
    const QList<QByteArray> lines = ReadBytes(path).split('\n');
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.at(0), QByteArray("QVR-1 communication log\r"));
    QVERIFY2(lines.at(1).startsWith("Saved: "), lines.at(1).constData());
    const QDateTime saved = QDateTime::fromString(QString::fromLatin1(lines.at(1).mid(7).chopped(1)),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(saved.isValid() && saved >= before.addSecs(-1) && saved <= after, lines.at(1).constData());
    QCOMPARE(lines.at(2), QByteArray("Program: qvr1config " QVR1_VERSION "\r"));
    QCOMPARE(lines.at(3), "Port: " + port.toLatin1() + "\r");
    QCOMPARE(lines.at(4), "QVR-1 version: " + version.toLatin1() + "\r");
    QCOMPARE(lines.at(5), QByteArray("\r"));
    QCOMPARE(lines.at(6), QByteArray("<SY,VQ/>\r"));
    QCOMPARE(lines.at(7), QByteArray());
}

// Ctrl+F opens the find field; Enter selects the next match, going round to
// the top after the last, and Escape closes the field.
void TestLog::find()
{
    TLogDlog log;
    log.show();
    log.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log));
    log.AppendText("<Z1,L5/><z1,l5/><Z2,L5/><z2,l5/>");
    QLineEdit *find = log.FindEdit();
    QVERIFY(!find->isVisible());

    log.Edit()->setFocus();
    QTest::keyClick(log.Edit(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(find->isVisible());
    QTRY_VERIFY(find->hasFocus());
    QTest::keyClicks(find, QStringLiteral("l5/"));
    QList<int> lines;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(find, Qt::Key_Return);
        const QTextCursor match = log.Edit()->textCursor();
        QCOMPARE(match.selectedText().toLower(), QStringLiteral("l5/"));
        lines << match.block().blockNumber();
    }
    QCOMPARE(lines, (QList<int>{0, 1, 2, 3, 0}));
    auto *copy = log.findChild<QPushButton *>(QStringLiteral("CopyButton"));
    QVERIFY(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("L5/"));

    // Nothing to find: the match before stays selected.
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("Z9"));
    QVERIFY(!log.FindNext());
    QCOMPARE(log.Edit()->textCursor().block().blockNumber(), 0);
    QCOMPARE(log.Edit()->textCursor().selectedText(), QStringLiteral("L5/"));

    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(!find->isVisible());
    QVERIFY(log.isVisible());
    QTRY_VERIFY(log.Edit()->hasFocus());
    QTest::keyClick(log.Edit(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(find->isVisible());
    QCOMPARE(find->selectedText(), QStringLiteral("Z9"));
}

// Over a long day the log keeps the newest lines: past the limit the oldest
// go, a thousand at a time, and its top line says so once.
void TestLog::dropsOldestPastTheLimit()
{
    TLogDlog log;
    int n = 0;
    const auto line = [&n] { return "<L" + QByteArray::number(n++) + "/>"; };
    // 100,000 lines in pieces of 1,000: the last break opens line 100,001.
    const QTime start(10, 0);
    for (int piece = 0; piece < TLogDlog::MaxLines / 1000; ++piece) {
        QByteArray text;
        for (int i = 0; i < 1000; ++i)
            text += line();
        log.LogText(LogColor::Black, text, start.addSecs(piece));
    }
    QTextDocument *document = log.Edit()->document();
    const QString note = QStringLiteral("Older lines were dropped: the log keeps no more than the last 100000 lines.");
    QCOMPARE(document->firstBlock().text(), note);
    QCOMPARE(document->firstBlock().next().text(), QStringLiteral("<L1000/>"));
    // The note, 99,000 lines and the empty line after the last break.
    QCOMPARE(document->blockCount(), 1 + 99000 + 1);
    // The lines kept keep their own times; the note has none.
    auto *times = log.findChild<QCheckBox *>(QStringLiteral("TimesCheckBox"));
    times->setChecked(true);
    QCOMPARE(document->firstBlock().text(), note);
    QCOMPARE(document->firstBlock().next().text(), QStringLiteral("10:00:01.000 <L1000/>"));
    QCOMPARE(document->lastBlock().previous().text(), QStringLiteral("10:01:39.000 <L99999/>"));
    times->setChecked(false);
    QCOMPARE(document->firstBlock().next().text(), QStringLiteral("<L1000/>"));
    QCOMPARE(document->lastBlock().previous().text(), QStringLiteral("<L99999/>"));

    // One at a time up to the limit, and once past it the next thousand go.
    for (int i = 0; i < 999; ++i)
        log.AppendText(line());
    QCOMPARE(document->firstBlock().next().text(), QStringLiteral("<L1000/>"));
    QCOMPARE(document->blockCount(), 1 + TLogDlog::MaxLines);
    log.AppendText(line());
    QCOMPARE(document->firstBlock().text(), note);
    QCOMPARE(document->firstBlock().next().text(), QStringLiteral("<L2000/>"));
    QCOMPARE(document->lastBlock().previous().text(), QStringLiteral("<L100999/>"));
    QCOMPARE(log.Lines().size(), 1 + 99000);

    log.ClearLogButtonClick();
    log.AppendText("<A/>");
    QCOMPARE(log.Edit()->toPlainText(), QStringLiteral("<A/>\n"));
}

// Lines that pour in while the log shows are painted together: each is in
// the log at once for whatever reads it, the box paints once for all of them,
// and it catches up the moment the user reaches for it.
void TestLog::heldPaintKeepsEveryLine()
{
    TLogDlog log;
    log.show();
    log.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log));
    QPlainTextEdit *edit = log.Edit();
    QScrollBar *down = edit->verticalScrollBar();
    PaintCounter text(edit->viewport());
    PaintCounter frame(edit);
    PaintCounter bar(down);

    // A lone line shows at once.
    log.LogText(LogColor::Black, "<SY,VQ/>");
    QTRY_VERIFY(text.Paints > 0);
    text.Paints = frame.Paints = bar.Paints = 0;

    // A Send All's worth of traffic, the window going on between the lines
    // as it does while the line thread reports them.
    QByteArrayList sent{"<SY,VQ/>"};
    QElapsedTimer took;
    took.start();
    for (int i = 1; i <= 200; ++i) {
        const QByteArray command = "<Z" + QByteArray::number(i % 8 + 1) + ",L" + QByteArray::number(i % 60) + "/>";
        log.LogText(LogColor::Black, command);
        QCoreApplication::processEvents();
        log.LogText(LogColor::Green, command.toLower());
        QCoreApplication::processEvents();
        sent << command << command.toLower();
        // Each line is in the log at once.
        QCOMPARE(log.Lines().constLast(), command.toLower());
    }
    QCOMPARE(log.Lines(), sent);

    // One paint a second at most, the last one showing the newest lines.
    QTRY_VERIFY(down->maximum() > 0 && down->value() == down->maximum()
                && edit->viewport()->rect().contains(edit->cursorRect()));
    const qint64 seconds = took.elapsed() / TLogDlog::PaintIntervalMs + 1;
    QVERIFY2(text.Paints <= seconds + 1 && frame.Paints <= seconds + 1 && bar.Paints <= seconds + 1,
             qPrintable(QStringLiteral("in %1 s: text %2, frame %3, bar %4 paints")
                            .arg(seconds)
                            .arg(text.Paints)
                            .arg(frame.Paints)
                            .arg(bar.Paints)));

    // Lines held again; Ctrl+End in the log brings every one of them into
    // view there and then.
    for (int i = 0; i < 50; ++i)
        log.LogText(LogColor::Black, "<Z1,L" + QByteArray::number(i) + "/>");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(edit->textCursor().position(), edit->document()->characterCount() - 1);
    QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
    QCOMPARE(down->value(), down->maximum());
}

QVR_TEST_MAIN(TestLog)
#include "tst_log.moc"
