#pragma once

#include <QCursor>

// The extended controls' cursor numbers and the registry that maps numbers to cursors.
namespace ExConst {

constexpr int crHand = 14000;
constexpr int crDragHand = 14001;

// Registers crHand (pointing hand) and crDragHand (drag-move) once; later calls do nothing.
void RegisterCursors();
// Adds or replaces the cursor of a number.
void RegisterCursor(int id, const QCursor& cursor);
// The cursor of a number: a registered one, a Qt::CursorShape value (0..Qt::LastCursor), else the
// arrow. Registers the standard two first when needed.
QCursor Cursor(int id);
// Whether a number has a registered cursor.
bool HasCursor(int id);

} // namespace ExConst
