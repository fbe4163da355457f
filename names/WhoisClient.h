#pragma once

#include <QDeadlineTimer>
#include <QString>

#include "names/WhoisText.h"

class CancelFlag;

// One whois question (a query line to TCP port 43) and its answer, read until the server closes,
// for a location lookup's thread. No server can hold the thread: the connection, each gap between
// the answer's bytes and the whole lookup have time limits, and the answer a size cap.
namespace Whois {

struct Limits {
    int connectTimeoutMs = 8000;
    // The longest silence while an answer is read.
    int idleTimeoutMs = 15000;
    // The whole lookup, both servers and a repeated query included.
    int totalTimeoutMs = 60000;
    qsizetype maxAnswerBytes = 4 * 1024 * 1024;
    // The most lines of an answer kept (what a memo shows and the window lays out).
    int maxAnswerLines = kMaxAnswerLines;
};

struct Reply {
    enum class Status {
        Answered,
        NotConnected, // the server could not be reached (errorText says why)
        ReadFailed, // the connection broke, went silent, ran out of time or sent too much
        Cancelled,
    };
    Status status = Status::NotConnected;
    QString answer; // each line decoded on its own (decodeAnswerLines)
    QString errorText;
    bool cut = false; // the answer had more than maxAnswerLines lines: the rest was left out
};

// The lines of an answer (SplitAnswerLines), followed by the line that says it was cut when it was.
QStringList answerLines(const Reply& reply, int maxLines);

// Connects to the server, sends the query line and reads the answer. deadline bounds it all.
Reply ask(const Endpoint& server, const QString& query, const Limits& limits, QDeadlineTimer deadline,
    const CancelFlag& cancel);

} // namespace Whois
