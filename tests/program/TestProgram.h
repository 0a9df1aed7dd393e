#pragma once

// Several Qt Test classes in one program (cmake/QvrTest.cmake): each class's
// source ends with one of the macros below instead of Qt Test's QTEST_MAIN,
// and registers its class under the source's name (tst_log for
// tst_log.cpp). The program's main() (TestProgram.cpp) runs the class its
// first argument names. This header comes with the tests' precompiled
// header; the macros expand in the test's source, after its <QTest>.
//
//   QVR_TEST_MAIN(TestLog)           with a QApplication, as QTEST_MAIN
//   QVR_TEST_GUILESS_MAIN(TestModel) with a QCoreApplication
//   QVR_TEST_APPLESS_MAIN(TestRules) with no application object
//   QVR_TEST_PROGRAM(RunLayouts)     a function of the source's own, with
//                                    main()'s arguments, for a test that must
//                                    set up the platform before the
//                                    application object exists

using QvrTestMainFunction = int (*)(int argc, char *argv[]);

// Keeps `function` under the name of `file` (its path, as __FILE__ gives it).
bool QvrRegisterTestMain(const char *file, QvrTestMainFunction function);

#define QVR_TEST_PROGRAM(function)                                                                                     \
    [[maybe_unused]] static const bool QvrTestMainRegistered = QvrRegisterTestMain(__FILE__, function);

// What Qt Test's main() does, in a function of the source's own.
#define QVR_TEST_MAIN_WRAPPER(TestObject, ...)                                                                         \
    static int QvrTestMain(int argc, char *argv[])                                                                     \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    QVR_TEST_PROGRAM(QvrTestMain)

#define QVR_TEST_MAIN(TestObject) QVR_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define QVR_TEST_GUILESS_MAIN(TestObject) QVR_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define QVR_TEST_APPLESS_MAIN(TestObject) QVR_TEST_MAIN_WRAPPER(TestObject)
