/*
 * Feeds byte pieces to a LogLineBreaker and compares the joined output with the text expected. One
 * breaker serves a whole row, so whatever it remembers from one piece to the next shows in the
 * result. The rows put piece borders at awkward places: inside a frame's end, around an empty
 * piece, and within an overlong line.
 */
#include <QTest>

#include "LogLineBreaker.h"

class TestLogLineBreaker : public QObject
{
    Q_OBJECT

private slots:
    void breaks_data();
    void breaks();
};

// A piece "reset" stands for a Reset between the pieces around it.
void TestLogLineBreaker::breaks_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("command and reply") << QByteArrayList{"<Z1,L5/>", "<z1,l5/>"} << QByteArray("<Z1,L5/>\n<z1,l5/>\n");
    // The break falls after the '>' although its '/' came a piece earlier. X stays without a line
    // break because no frame has ended after it.
    QTest::newRow("slash and > in two pieces") << QByteArrayList{"<AB/", ">X"} << QByteArray("<AB/>\nX");
    QTest::newRow("empty piece keeps the slash") << QByteArrayList{"<AB/", "", ">"} << QByteArray("<AB/>\n");
    QTest::newRow("> without slash") << QByteArrayList{"<sy,vq,1.05>", "/ >"} << QByteArray("<sy,vq,1.05>/ >");
    QTest::newRow("reset forgets the slash") << QByteArrayList{"<A/", "reset", ">B/>"} << QByteArray("<A/>B/>\n");
    // Noise without a frame's end is broken at the longest line, across
    // pieces, and a frame's end starts the count again.
    const QByteArray noise(LogLineBreaker::LongestLine * 2 + 10, 'A');
    QTest::newRow("endless noise") << QByteArrayList{noise.left(100), noise.mid(100)}
                                   << noise.left(LogLineBreaker::LongestLine) + '\n'
                                          + noise.mid(LogLineBreaker::LongestLine, LogLineBreaker::LongestLine) + '\n'
                                          + QByteArray(10, 'A');
    // The frame's end sets the count to zero, so LongestLine - 1 letters fit without a break. B is
    // byte number LongestLine and brings the break right after itself.
    QTest::newRow("frame ends count from there")
        << QByteArrayList{"<ok/>" + QByteArray(LogLineBreaker::LongestLine - 1, 'A'), "B"}
        << "<ok/>\n" + QByteArray(LogLineBreaker::LongestLine - 1, 'A') + "B\n";
}

void TestLogLineBreaker::breaks()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);

    LogLineBreaker breaker;
    QByteArray out;
    for (const QByteArray &piece : pieces) {
        if (piece == "reset")
            breaker.Reset();
        else
            out += breaker.Break(piece);
    }
    QCOMPARE(out, expected);
}

QVR_TEST_GUILESS_MAIN(TestLogLineBreaker)
#include "tst_loglinebreaker.moc"
