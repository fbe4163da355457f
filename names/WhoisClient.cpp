/*
 * Runs one whois question over a TcpClient that watches the cancel flag: it connects, sends the
 * query line, reads until the server closes, then decodes. Each failing step returns at once with
 * its status and the client's error text. Cancelled takes precedence over the step's own failure.
 */
#include "names/WhoisClient.h"

#include "platform/CancelFlag.h"
#include "platform/TcpClient.h"

namespace Whois {

Reply ask(const Endpoint& server, const QString& query, const Limits& limits, QDeadlineTimer deadline,
    const CancelFlag& cancel)
{
    Reply reply;
    TcpClient client(&cancel);
    TcpClient::Status status = client.connectTo(server.host, server.port, limits.connectTimeoutMs, deadline);
    if (status != TcpClient::Status::Ok) {
        reply.status
            = status == TcpClient::Status::Cancelled ? Reply::Status::Cancelled : Reply::Status::NotConnected;
        reply.errorText = client.errorText();
        return reply;
    }
    // A failed send skips the read and is reported as ReadFailed, the same as a failed read,
    // unless it was cancelled.
    status = client.sendAll(queryLine(query), deadline);
    QByteArray bytes;
    if (status == TcpClient::Status::Ok)
        status = client.readToEnd(bytes, limits.idleTimeoutMs, limits.maxAnswerBytes, deadline);
    if (status != TcpClient::Status::Ok) {
        reply.status
            = status == TcpClient::Status::Cancelled ? Reply::Status::Cancelled : Reply::Status::ReadFailed;
        reply.errorText = client.errorText();
        return reply;
    }
    reply.status = Reply::Status::Answered;
    // Lines past maxAnswerLines are dropped as bytes before decoding, and reply.cut records it for
    // answerLines.
    reply.answer = decodeAnswerLines(firstLines(bytes, limits.maxAnswerLines, &reply.cut));
    return reply;
}

QStringList answerLines(const Reply& reply, int maxLines)
{
    QStringList lines = SplitAnswerLines(reply.answer);
    if (reply.cut)
        lines.append(cutAnswerLine(maxLines));
    return lines;
}

} // namespace Whois
