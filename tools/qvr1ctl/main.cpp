#include <QCoreApplication>

#include "Clock.h"
#include "CtlRunner.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Marlo Electronics Ltd"));
    QCoreApplication::setApplicationName(QStringLiteral("QVR1 Config"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    SteadyClock clock;
    CtlEnvironment environment;
    environment.OpenPort = &CtlRunner::OpenSerialLine;
    environment.LineClock = &clock;
    return CtlRunner::Run(arguments, environment);
}
