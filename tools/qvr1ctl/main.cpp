/*
 * Sets up the streams, the application's names and the environment of a run, then hands the
 * arguments to CtlRunner::Run(), whose result is the exit status.
 */
#include <cstdio>

#include <QCoreApplication>

#include "Clock.h"
#include "CtlConsole.h"
#include "CtlRunner.h"
#include "QvrVersion.h"
#include "SettingsStore.h"

int main(int argc, char *argv[])
{
    CtlConsole::PrepareStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(SettingsOrganisation());
    QCoreApplication::setApplicationName(SettingsApplication());
    QCoreApplication::setApplicationVersion(QStringLiteral(QVR1_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program's name, so that the comparison below and Run() see the user's arguments
    // alone.
    arguments.removeFirst();
    // The program's own version; "version" asks the mixer for its.
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("qvr1ctl %s\n", QVR1_VERSION);
        return 0;
    }
    SteadyClock clock;
    CtlEnvironment environment;
    environment.OpenPort = &CtlRunner::OpenLine;
    environment.LineClock = &clock;
    return CtlRunner::Run(arguments, environment);
}
