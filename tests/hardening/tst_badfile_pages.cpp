#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ConfigFile.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "TextFile.h"

// What a bad file loads into, or a read-back of a mixer that answered
// nonsense, shown on the real pages for every output and input: values far
// outside their lists must show as no selection, never break the pages,
// and showing them must not change the configuration.
class TestBadFilePages : public QObject
{
    Q_OBJECT

private slots:
    void everyOutputAndInputShows_data();
    void everyOutputAndInputShows();
};

Q_DECLARE_METATYPE(DeviceConfig)

namespace {

// The lines of a file whose every field after the header holds `c`.
QByteArrayList FilledWith(char c)
{
    QByteArrayList lines = ConfigFileLines(DeviceConfig());
    for (int i = 2; i < lines.size(); ++i)
        lines[i] = QByteArray(lines[i].size(), c);
    return lines;
}

DeviceConfig Loaded(const QByteArrayList &lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.qvx"));
    DeviceConfig config;
    if (!TextFile::WriteLines(path, lines).Ok || !OpenConfigFile(path, config).Ok)
        qFatal("cannot set up %s", qPrintable(path));
    return config;
}

// What a read-back leaves when nothing matched: -1 wherever a list is
// looked up, and labels longer than the pages let anyone type.
DeviceConfig NothingMatched()
{
    DeviceConfig config;
    for (OutputSettings &out : config.Outputs) {
        out.Name = QByteArray(57, 'x') + "\r\n";
        out.Level = out.Source = out.MaxLevel = out.MinLevel = out.PageTrigger = -1;
    }
    for (EqSettings &eq : config.Eq)
        eq = EqSettings{-1, -1, -1};
    for (InputSettings &in : config.Inputs)
        in = InputSettings{QByteArray(40, '\x01'), -1};
    SystemSettings &s = config.System;
    s.ZoneOffset = s.PagingMicOffset = s.PMPriorityAttenuation = s.PMPriorityHold = s.PMPriorityRelease = -1;
    s.MicPriorityAttenuation = s.MicPriorityHold = s.MicPriorityRelease = -1;
    s.LinePriorityHold = s.LinePriorityRelease = -1;
    // The emergency numbers are stored as the mixer sent them.
    s.EMLevel = 75;
    s.EMSource = -3;
    s.PowerUpMode = 7;
    return config;
}

} // namespace

void TestBadFilePages::everyOutputAndInputShows_data()
{
    QTest::addColumn<DeviceConfig>("config");
    QTest::newRow("every field FFFF") << Loaded(FilledWith('F'));
    QTest::newRow("every field ZZZZ") << Loaded(FilledWith('Z'));
    QTest::newRow("every field 8000") << [] {
        QByteArrayList lines = FilledWith('0');
        for (int i = 2; i < lines.size(); ++i) {
            for (int at = 0; at + 4 <= lines[i].size(); at += 4)
                lines[i][at] = '8';
        }
        return Loaded(lines);
    }();
    QTest::newRow("read-back that matched nothing") << NothingMatched();
}

void TestBadFilePages::everyOutputAndInputShows()
{
    QFETCH(DeviceConfig, config);
    const DeviceConfig shown = config;
    EditorState state;
    ConfigPages pages(config, state);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    QSignalSpy edited(&pages, &ConfigPages::Edited);

    for (int output = 0; output < OutputCount; ++output) {
        state.SelectedOutput = output;
        pages.ShowOutputSettings();
    }
    for (int input = 0; input < InputCount; ++input) {
        state.SelectedInput = input;
        pages.ShowInputSettings();
    }
    pages.ShowSystemSettings();
    QCoreApplication::processEvents();

    QCOMPARE(config, shown);
    QCOMPARE(edited.count(), 0);
}

QVR_TEST_MAIN(TestBadFilePages)
#include "tst_badfile_pages.moc"
