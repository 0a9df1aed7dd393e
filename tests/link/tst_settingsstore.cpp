// The settings store on disk: a file that cannot be read whole is never
// written over and the run goes on its defaults; one value that cannot be
// read costs that value alone, the devices of COM1-COM4 included.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include "PortNames.h"
#include "SettingValue.h"
#include "SettingsStore.h"

namespace {

// The user's file, where QSettings keeps it for the program.
QString StoreFile()
{
    return QSettings(SettingsOrganisation(), SettingsApplication()).fileName();
}

void WriteStoreFile(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
    QFile file(StoreFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray StoreFileBytes()
{
    QFile file(StoreFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray Mapped = "[Devices]\nCOM1=/dev/ttyUSB0\nCOM2=/dev/ttyUSB1\n";

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void iniText_data();
    void iniText();
    void unreadableKeptAsItWas_data();
    void unreadableKeptAsItWas();
    void oneBadValueCostsItAlone_data();
    void oneBadValueCostsItAlone();
};

void TestSettingsStore::init()
{
    QFile::remove(StoreFile());
    // Found readable: what an earlier function left is forgotten.
    QCOMPARE(TakeSettingsStoreProblem(), QString());
}

void TestSettingsStore::iniText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("as QSettings writes it")
        << QByteArray("[General]\r\nPath=\"/tmp/a, b.qvx\"\r\nXpos=12\r\n\r\n[Devices]\r\nCOM1=/dev/ttyUSB0\r\n")
        << true;
    QTest::newRow("escaped quote") << QByteArray("[General]\nPath=\"say \\\"hi\\\"\"\n") << true;
    QTest::newRow("comment") << QByteArray("; kept by hand\n[General]\nSkin=0\n") << true;
    QTest::newRow("unclosed quote") << QByteArray("[General]\nPath=\"/tmp/a.qvx\n[Devices]\nCOM1=/dev/x\n") << false;
    QTest::newRow("junk before a section") << QByteArray("\x01\x02junk\xff\xfe\n[Devices]\nCOM1=/dev/x\n") << false;
    QTest::newRow("line without a value") << QByteArray("garbage line\n[Devices]\nCOM1=/dev/x\n") << false;
    QTest::newRow("section not closed") << QByteArray("[Devices\nCOM1=/dev/x\n") << false;
    QTest::newRow("value joined to the next line") << QByteArray("[General]\nPath=/tmp\\\nXpos=1\n") << false;
    QTest::newRow("not UTF-8") << QByteArray("[General]\nPath=/tmp/caf\xe9.qvx\n") << false;
    QTest::newRow("no key") << QByteArray("[General]\n=1\n") << false;
}

void TestSettingsStore::iniText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QCOMPARE(IniTextReadsWhole(text), whole);
}

// The mappings of a damaged file are neither read in part nor lost: the
// run has its defaults, what it stores goes nowhere lasting, the file stays
// byte for byte, and the problem is said once. Mended, the file is the
// store again.
void TestSettingsStore::unreadableKeptAsItWas_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unclosed quote") << QByteArray("[General]\nPath=\"/tmp/a.qvx\nPort=COM2\n") + Mapped;
    QTest::newRow("junk bytes before a section") << QByteArray("\x01\x02junk\xff\xfe\n") + Mapped;
}

void TestSettingsStore::unreadableKeptAsItWas()
{
    QFETCH(QByteArray, bytes);
    WriteStoreFile(bytes);

    QCOMPARE(PortDevice(1), QStringLiteral("/dev/ttyS0"));
    QVERIFY(!SettingsStore().contains(QStringLiteral("Port")));
    SetPortDevice(3, QStringLiteral("/dev/ttyACM0"));
    {
        QSettings store = SettingsStore();
        store.setValue(QStringLiteral("Xpos"), 40);
    }
    QCOMPARE(PortDevice(3), QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(StoreFileBytes(), bytes);

    const QString told = TakeSettingsStoreProblem();
    QCOMPARE(told, QStringLiteral("The settings in %1 could not be read; they are kept as they are and nothing "
                                  "is stored this time")
                       .arg(StoreFile()));
    QCOMPARE(TakeSettingsStoreProblem(), QString());
    QCOMPARE(StoreFileBytes(), bytes);

    WriteStoreFile(Mapped);
    QCOMPARE(PortDevice(1), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(PortDevice(3), QStringLiteral("/dev/ttyS2"));
    SetPortDevice(3, QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(QSettings(StoreFile(), QSettings::IniFormat).value(QStringLiteral("Devices/COM3")).toString(),
             QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(TakeSettingsStoreProblem(), QString());
}

void TestSettingsStore::oneBadValueCostsItAlone_data()
{
    QTest::addColumn<QByteArray>("com1");
    QTest::newRow("a list") << QByteArray("COM1=/dev/ttyUSB0, /dev/ttyUSB1");
    QTest::newRow("a number") << QByteArray("COM1=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");
    QTest::newRow("a broken variant") << QByteArray("COM1=@Variant(\\0\\0\\0\\x7f\\0\\0\\0)");
}

void TestSettingsStore::oneBadValueCostsItAlone()
{
    QFETCH(QByteArray, com1);
    WriteStoreFile("[General]\nXpos=abc\nYpos=30\n[Devices]\n" + com1 + "\nCOM2=/dev/ttyUSB1\n");
    QCOMPARE(PortDevice(1), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(PortDevice(2), QStringLiteral("/dev/ttyUSB1"));
    const QSettings store = SettingsStore();
    QCOMPARE(SettingValue<int>(QStringLiteral("Xpos")).Read(store), std::nullopt);
    QCOMPARE(SettingValue<int>(QStringLiteral("Ypos")).Read(store), std::optional<int>(30));
    QCOMPARE(TakeSettingsStoreProblem(), QString());
}

QVR_TEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
