/*
 * Hands out the values fixed as macros when the build was configured; the IANA services path is
 * empty when no such macro was defined.
 */
#include "tests/support/TestPaths.h"

QString TestFixturesDir()
{
    return QStringLiteral(QRV_FIXTURES);
}

QString TestBinaryDir()
{
    return QStringLiteral(QRV_BINARY_DIR);
}

QString TestSourceDir()
{
    return QStringLiteral(QRV_SOURCE_DIR);
}

QString TestProjectVersion()
{
    return QStringLiteral(QRV_PROJECT_VERSION);
}

QString TestIanaServicesFile()
{
#ifdef QRV_IANA_SERVICES
    return QStringLiteral(QRV_IANA_SERVICES);
#else
    return QString();
#endif
}
