/*
 * Hooks a recorder onto each of the five signals of a TraceEngine and stores every report in
 * public fields, so a test can start a trace, wait until it ends and compare hops, texts and the
 * last hop. A trace counts as ended once finished or failed holds a value. No connection is ever
 * removed, so an earlier recorder on the same engine keeps recording later traces as well.
 */
#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "names/TraceEngine.h"
#include "tests/names/FakeResolver.h"

// Records everything a trace engine reports.
struct TraceRecorder {
    explicit TraceRecorder(TraceEngine& engine)
    {
        QObject::connect(&engine, &TraceEngine::hopStarted, [this](int hop) { started.append(hop); });
        QObject::connect(
            &engine, &TraceEngine::hopDone, [this](const TraceEngine::Hop& hop) { hops.append(hop); });
        QObject::connect(
            &engine, &TraceEngine::statusText, [this](const QString& text) { texts.append(text); });
        QObject::connect(&engine, &TraceEngine::finished, [this](int lastHop) { finished = lastHop; });
        QObject::connect(&engine, &TraceEngine::failed, [this](const QString& error) { failed = error; });
    }

    bool ended() const { return finished.has_value() || failed.has_value(); }
    // Runs the event loop until the trace ended (or the time is up).
    bool waitForEnd(int timeoutMs = 20000)
    {
        return pumpUntil([this] { return ended(); }, timeoutMs);
    }
    QStringList statuses() const
    {
        QStringList list;
        for (const TraceEngine::Hop& hop : hops)
            list.append(hop.status);
        return list;
    }
    QStringList addresses() const
    {
        QStringList list;
        for (const TraceEngine::Hop& hop : hops)
            list.append(hop.address);
        return list;
    }

    QList<int> started;
    QList<TraceEngine::Hop> hops;
    QStringList texts;
    // Holds the hop number that finished carried; it stays empty when the trace failed or was
    // aborted.
    std::optional<int> finished;
    std::optional<QString> failed;
};
