/*
 * Keeps a process-wide map from cursor numbers to QCursor, seeded once with two standard cursors.
 * Lookup falls back to a Qt shape of the same number, then to the arrow.
 */
#include "controls/extended/ExConst.h"

#include <QHash>

namespace ExConst {

namespace {

    QHash<int, QCursor>& cursors()
    {
        static QHash<int, QCursor> map;
        return map;
    }

} // namespace

void RegisterCursors()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    cursors().insert(crHand, QCursor(Qt::PointingHandCursor));
    cursors().insert(crDragHand, QCursor(Qt::DragMoveCursor));
}

void RegisterCursor(int id, const QCursor& cursor)
{
    // Seeding first means a cursor registered here for crHand is never overwritten by a later
    // seeding.
    RegisterCursors();
    cursors().insert(id, cursor);
}

QCursor Cursor(int id)
{
    RegisterCursors();
    const auto it = cursors().constFind(id);
    if (it != cursors().constEnd())
        return *it;
    if (id >= 0 && id <= int(Qt::LastCursor))
        return QCursor(Qt::CursorShape(id));
    return QCursor(Qt::ArrowCursor);
}

bool HasCursor(int id)
{
    RegisterCursors();
    return cursors().contains(id);
}

} // namespace ExConst
