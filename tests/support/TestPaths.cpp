#include "tests/support/TestPaths.h"

QString TestFixturesDir()
{
    return QStringLiteral(QRV_FIXTURES);
}

QString TestBinaryDir()
{
    return QStringLiteral(QRV_BINARY_DIR);
}
