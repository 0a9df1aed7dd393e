#include <QTest>

#include "MixerSimulator.h"

// Inputs the fuzzers found that broke a promise, replayed through the normal
// build exactly as found, so the fault stays fixed once it is.
class TestFuzzFound : public QObject
{
    Q_OBJECT

private slots:
    void simulatorRepliesFramedWithin64_data();
    void simulatorRepliesFramedWithin64();
};

void TestFuzzFound::simulatorRepliesFramedWithin64_data()
{
    QTest::addColumn<QByteArray>("input");
    // fuzz_simulator: a group member list of 77 digits was taken and echoed
    // whole, an 85-byte reply ("<g1,zr333...335/>").
    QTest::newRow("crash-97509942") << QByteArray::fromBase64(
        "AFoxLgJNVQpaMS4/VSxRTApHMSxaUjMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMz"
        "MzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzM1CkcxLEEKelksMDQKTDMsTC5FVSxRTApHMSxaUjM1CkEKU1ksMDU3U1ksUg==");
}

// As fuzz_simulator takes its input: an options byte, then command bodies
// one per line. Every reply the mixer gives fits one read of the program.
void TestFuzzFound::simulatorRepliesFramedWithin64()
{
    QFETCH(QByteArray, input);
    MixerSimulator mixer;
    for (const QByteArray &body : input.mid(1).split('\n')) {
        const QByteArray reply = mixer.Execute(body);
        QVERIFY2(reply.startsWith('<') && reply.endsWith("/>"), reply.constData());
        QVERIFY2(reply.size() <= MixerSimulator::MaxReplyLength,
                 qPrintable(QStringLiteral("%1 bytes for %2").arg(reply.size()).arg(QString::fromLatin1(body))));
    }
}

QVR_TEST_GUILESS_MAIN(TestFuzzFound)
#include "tst_fuzzfound.moc"
