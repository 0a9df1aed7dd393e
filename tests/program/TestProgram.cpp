// The main() of every test program: it runs the Qt Test class that the first
// argument names, with the rest of the arguments as Qt Test takes them. A
// program of one class runs that one without it.
#include "TestProgram.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <QByteArray>
#include <QtGlobal>

namespace {

std::map<std::string, QvrTestMainFunction> &Registered()
{
    static std::map<std::string, QvrTestMainFunction> tests;
    return tests;
}

// "tst_log" for ".../tests/ui/tst_log.cpp".
std::string TestName(const char *file)
{
    std::string name(file);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

QvrTestMainFunction Find(const char *name)
{
    const auto found = Registered().find(name);
    return found == Registered().end() ? nullptr : found->second;
}

} // namespace

bool QvrRegisterTestMain(const char *file, QvrTestMainFunction function)
{
    return Registered().emplace(TestName(file), function).second;
}

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // Without a console (under CTest, under Wine) Qt Test would hand its
    // results to OutputDebugString, where CTest never sees them.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
#endif
    const char *name = nullptr;
    QvrTestMainFunction test = nullptr;
    if (argc > 1 && (test = Find(argv[1]))) {
        name = argv[1];
        for (int i = 1; i < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    } else if (Registered().size() == 1) {
        name = Registered().begin()->first.c_str();
        test = Registered().begin()->second;
    } else if (qEnvironmentVariableIsSet("QVR1_TEST_CLASS")) {
        // A test that runs this program again with arguments of its own (a
        // case in a process of its own) finds its class here.
        const QByteArray inherited = qgetenv("QVR1_TEST_CLASS");
        test = Find(inherited.constData());
        name = test ? Registered().find(inherited.constData())->first.c_str() : nullptr;
    }
    if (!test) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\nTEST is one of:\n", argv[0]);
        for (const auto &each : Registered())
            std::fprintf(stderr, "  %s\n", each.first.c_str());
        return 2;
    }
    qputenv("QVR1_TEST_CLASS", QByteArray(name));
    return test(argc, argv);
}
