/*
 * Checks how PortList merges the ports the system reports with the devices assigned to COM1 to
 * COM4, and how the result is worded. The ports() rows turn each listed port into one string and
 * compare whole lists, so order, number and adapter text are tested together. A separate test uses
 * a real link on disk, since that case needs the file system. The line() rows then check the text
 * for a single port, built from its fields without any list.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "PortList.h"

// The one list of ports that Port Devices, Find QVR-1 and qvr1ctl ports show:
// which ports are in it, in which order, and how each is named.

namespace {

using PortList::ListedPort;
using PortList::SystemPort;

// Flattens a port to "device|number|adapter", for example "/dev/ttyS0|1|". Number 0 means that no
// COMn is assigned to the device.
QString Row(const ListedPort &p)
{
    return QStringLiteral("%1|%2|%3").arg(p.Device, QString::number(p.Port), PortList::AdapterText(p));
}

} // namespace

// Lets QTest carry the list as a column type. The macro has to stand outside any namespace, hence
// the full name.
Q_DECLARE_METATYPE(QList<PortList::SystemPort>)

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void ports_data();
    void ports();
    void aLinkIsTheDeviceItPointsTo();
    void line_data();
    void line();
};

void TestPortList::ports_data()
{
    QTest::addColumn<QList<SystemPort>>("system");
    QTest::addColumn<QStringList>("assigned");
    QTest::addColumn<QStringList>("rows");

    const QList<SystemPort> two{{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI", "ttyUSB0"},
                                {"/dev/ttyS0", "", "", "", "ttyS0"}};
    // The place in the assigned list gives the number: the first entry is COM1. ttyS1 is listed
    // although the system does not report it, and ttyUSB0, assigned to nothing, comes last with 0.
    QTest::newRow("COMn first, then the rest of the system's")
        << two << QStringList{"/dev/ttyS0", "/dev/ttyS1", "", ""}
        << QStringList{"/dev/ttyS0|1|", "/dev/ttyS1|2|", "/dev/ttyUSB0|0|FT232R USB UART, FTDI, A50285BI"};
    QTest::newRow("a COMn device keeps the system's words for its adapter")
        << two << QStringList{"", "/dev/ttyUSB0", "", ""}
        << QStringList{"/dev/ttyUSB0|2|FT232R USB UART, FTDI, A50285BI", "/dev/ttyS0|0|"};
    // The lower number wins: ttyUSB0 appears as COM1 and not again as COM2. ttyS2 keeps its 3, so
    // the dropped double does not shift later numbers.
    QTest::newRow("two COMn on one device list it once")
        << QList<SystemPort>{} << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyS2", ""}
        << QStringList{"/dev/ttyUSB0|1|", "/dev/ttyS2|3|"};
    // The two addresses differ on purpose. The one the system reports must vanish, not merge with
    // the one assigned to COM4.
    QTest::newRow("a network address only through COMn")
        << QList<SystemPort>{{"tcp://10.1.2.3:4001", "listed"}} << QStringList{"", "", "", "tcp://10.1.2.4:4001"}
        << QStringList{"tcp://10.1.2.4:4001|4|"};
    QTest::newRow("nothing at all") << QList<SystemPort>{} << QStringList{"", "", "", ""} << QStringList{};
}

void TestPortList::ports()
{
    QFETCH(QList<SystemPort>, system);
    QFETCH(QStringList, assigned);
    QFETCH(QStringList, rows);
    QStringList got;
    for (const ListedPort &p : PortList::Ports(system, assigned))
        got << Row(p);
    QCOMPARE(got, rows);
}

void TestPortList::aLinkIsTheDeviceItPointsTo()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names its ports, it has no device links");
#endif
    // /dev/serial/by-id holds links to the devices the system lists: listing
    // both would show one adapter twice, and --port auto would find one
    // mixer on two ports and refuse it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString link = dir.filePath(QStringLiteral("usb-FTDI-if00"));
    // The link needs an existing target to resolve to; an ordinary empty file does for that.
    QFile file(device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(device, link));

    const QList<ListedPort> ports =
        PortList::Ports({{device, QStringLiteral("FT232R USB UART")}}, {link, QString(), QString(), QString()});
    // Checked before first() is used, which must not be called on an empty list.
    QCOMPARE(ports.size(), 1);
    // The entry keeps the name the user assigned, the link, but takes its adapter text from the
    // system's entry for the target.
    QCOMPARE(Row(ports.first()), link + QStringLiteral("|1|FT232R USB UART"));
    QCOMPARE(PortList::Label(ports.first()), QStringLiteral("COM1 (%1)").arg(link));
}

void TestPortList::line_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("serialNumber");
    QTest::addColumn<QString>("line");

    // The full form: the label, a dash, then description, manufacturer and serial number joined by
    // commas. The rows below leave parts out, and neither a dash nor a comma may be left hanging.
    QTest::newRow("a USB adapter on COM1")
        << "/dev/ttyUSB0" << 1 << "FT232R USB UART"
        << "FTDI"
        << "A50285BI" << QStringLiteral("COM1 (/dev/ttyUSB0) \u2014 FT232R USB UART, FTDI, A50285BI");
    QTest::newRow("a pseudo-terminal: the label alone") << "/dev/pts/3" << 2 << ""
                                                        << ""
                                                        << ""
                                                        << "COM2 (/dev/pts/3)";
    QTest::newRow("on no COMn") << "/dev/ttyACM0" << 0 << ""
                                << "Arduino (www.arduino.cc)"
                                << "" << QStringLiteral("/dev/ttyACM0 \u2014 Arduino (www.arduino.cc)");
    QTest::newRow("only the serial number") << "/dev/ttyUSB1" << 0 << ""
                                            << ""
                                            << "A50285BI" << QStringLiteral("/dev/ttyUSB1 \u2014 A50285BI");
    // The comparison ignores letter case, and the description's spelling is the one that stays.
    QTest::newRow("a maker that repeats the description") << "/dev/ttyUSB0" << 0 << "Prolific"
                                                          << "prolific"
                                                          << "" << QStringLiteral("/dev/ttyUSB0 \u2014 Prolific");
    // The inner tab becomes one space and the outer white space goes. The serial number is nothing
    // but a line break, so it drops out together with its comma.
    QTest::newRow("line breaks and tabs in the driver's words")
        << "/dev/ttyUSB0" << 0 << "USB\tSerial\n"
        << "  FTDI "
        << "\r\n"
        << QStringLiteral("/dev/ttyUSB0 \u2014 USB Serial, FTDI");
    // The device is already called COM3, so the label must not become "COM3 (COM3)".
    QTest::newRow("COMn that is its own device") << "COM3" << 3 << "Communications Port"
                                                 << "(Standard port types)"
                                                 << ""
                                                 << QStringLiteral("COM3 \u2014 Communications Port, "
                                                                   "(Standard port types)");
    QTest::newRow("a device server") << "tcp://10.1.2.3:4001" << 1 << ""
                                     << ""
                                     << ""
                                     << "COM1 (tcp://10.1.2.3:4001)";
}

void TestPortList::line()
{
    QFETCH(QString, device);
    QFETCH(int, port);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(QString, serialNumber);
    QFETCH(QString, line);
    const ListedPort listed{device, port, description, manufacturer, serialNumber};
    QCOMPARE(PortList::Line(listed), line);
    // The adapter's part alone is what qvr1ctl's column and Port Devices show.
    const QString adapter = PortList::AdapterText(SystemPort{device, description, manufacturer, serialNumber});
    // AdapterText takes both a SystemPort and a ListedPort. Both must give the same words, or the
    // places that show them would disagree.
    QCOMPARE(adapter, PortList::AdapterText(listed));
    QVERIFY(!adapter.contains(QLatin1Char('\t')) && !adapter.contains(QLatin1Char('\n')));
}

QVR_TEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
