// What the program does so that an installer key leaves no trace: copies
// zeroed where they lie, and no core dump while a key is about.

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QTest>

#include "Secrets.h"

class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    void wipeZeroesInPlace();
    void noCoreDumpsWhileHeld();
};

void TestSecrets::wipeZeroesInPlace()
{
    QByteArray key = QByteArrayLiteral("SY,K57681234").toLower();
    const char *where = key.constData();
    Wipe(key);
    QCOMPARE(key.constData(), where);
    QCOMPARE(key, QByteArray(12, '\0'));
}

void TestSecrets::noCoreDumpsWhileHeld()
{
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_CORE, &before), 0);
    const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    QVERIFY(!NoCoreDumps::Active());
    {
        NoCoreDumps outer;
        {
            NoCoreDumps inner;
            QVERIFY(NoCoreDumps::Active());
            QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        }
        // The other holder still keeps them off.
        QVERIFY(NoCoreDumps::Active());
        rlimit held{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &held), 0);
        QCOMPARE(held.rlim_cur, rlim_t(0));
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
    QVERIFY(!NoCoreDumps::Active());
    rlimit after{};
    QCOMPARE(::getrlimit(RLIMIT_CORE, &after), 0);
    QCOMPARE(after.rlim_cur, before.rlim_cur);
    QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), dumpable);
}

QVR_TEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
