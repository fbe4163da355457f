/*
 * Builds two status texts; KillFailedText adds result.why after a colon only when it is not empty.
 */
#include "rules/RuleActions.h"

using namespace Qt::StringLiterals;

QString NotAvailableText(const QString& action)
{
    return action + u" is not available in this version"_s;
}

QString KillFailedText(const QString& what, const KillResult& result)
{
    QString text = u"Couldn't kill "_s + what;
    if (!result.why.isEmpty())
        text += u": "_s + result.why;
    return text;
}
