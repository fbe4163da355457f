#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/TestPaths.h"

// Reads an exported .xlsx or .docx back with the real readers (python3-openpyxl, python3-docx,
// run by Debian's /usr/bin/python3) through tests/support/read_office.py, which prints what it
// found as JSON. An empty object and the reader's error output on failure.
namespace OfficeReader {

struct Answer {
    QJsonObject data;
    QString error;
};

inline Answer read(const QString& kind, const QString& file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { TestFixturesDir() + QStringLiteral("/../support/read_office.py"), kind, file });
    Answer answer;
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        answer.error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return answer;
    }
    QJsonParseError parse {};
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parse);
    if (parse.error != QJsonParseError::NoError)
        answer.error = parse.errorString();
    answer.data = doc.object();
    return answer;
}

} // namespace OfficeReader
