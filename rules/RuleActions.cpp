#include "rules/RuleActions.h"

using namespace Qt::StringLiterals;

QString NotAvailableText(const QString& action)
{
    return action + u" is not available in this version"_s;
}
