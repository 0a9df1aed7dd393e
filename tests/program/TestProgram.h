#pragma once

// Several Qt Test classes in one program (cmake/QvrTest.cmake): each class's
// source keeps its own main(), QTEST_MAIN's or written out, and this header,
// which comes with the tests' precompiled header, turns that main() into a
// function of the source's own that registers itself under the source's
// name (tst_log for tst_log.cpp). The program's main() (TestProgram.cpp)
// runs the class its first argument names.
//
// Only `main(` is replaced, so a variable called main stays what it is.

using QvrTestMainFunction = int (*)(int argc, char *argv[]);

// Keeps `function` under the name of `file` (its path, as __FILE__ gives it).
bool QvrRegisterTestMain(const char *file, QvrTestMainFunction function);

#define main(...)                                                                                                      \
    QvrTestMainUnused();                                                                                               \
    static int QvrTestMain(int, char *[]);                                                                             \
    [[maybe_unused]] static const bool QvrTestMainRegistered = QvrRegisterTestMain(__FILE__, QvrTestMain);             \
    static int QvrTestMain(__VA_ARGS__)
