#pragma once

#include <QtGlobal>

// A window kept above another by the window manager: ICCCM's WM_TRANSIENT_FOR, which every window
// manager honours (it stacks the window above its owner, also when the owner is raised later). Qt
// writes the property itself only for dialogs and tool windows, and only when it maps them; for an
// ordinary window shown from another, and for a change while it shows, it is set here, on the
// toolkit's own X connection. Outside an X11 session nothing is done.
namespace X11Stacking {

// Sets window's owner (native window ids, QWidget::winId()); owner 0 removes the relation. For a
// window that shows: the toolkit removes the property again when it maps an ordinary window.
void setTransientFor(quintptr window, quintptr owner);

} // namespace X11Stacking
