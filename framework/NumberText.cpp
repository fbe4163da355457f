/*
 * Formats counts with their digits grouped by three, using the locale's group separator.
 */
#include "framework/NumberText.h"

using namespace Qt::StringLiterals;

QString FormatCount(quint64 value)
{
    return FormatCount(value, QLocale());
}

QString FormatCount(quint64 value, const QLocale& locale)
{
    const QString digits = QString::number(value);
    if (digits.size() <= 3)
        return digits;
    QString separator = locale.groupSeparator();
    if (separator.isEmpty())
        separator = u","_s;
    QString text;
    text.reserve(digits.size() + digits.size() / 3 * separator.size());
    // lead is the first group's length: 1234567 has 7 digits, 7 % 3 = 1, giving "1", then "234"
    // and "567"; 123456 gives a lead of 3.
    const qsizetype lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    text += QStringView(digits).first(lead);
    for (qsizetype i = lead; i < digits.size(); i += 3)
        text += separator + QStringView(digits).mid(i, 3);
    return text;
}
