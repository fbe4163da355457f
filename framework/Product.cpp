#include "framework/Product.h"

using namespace Qt::StringLiterals;

namespace Product {

QString version()
{
    return QString::number(QRV_VERSION_MAJOR) + u'.' + QString::number(QRV_VERSION_MINOR);
}

QString title()
{
    return u"Quorvel Professional "_s + version();
}

} // namespace Product
