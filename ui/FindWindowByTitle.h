#pragma once

#include <QString>

class QWidget;

// The top-level window of this program whose title is exactly title, or nullptr.
// (Windows of other programs are not reachable from here: on Wayland no client can list them.)
QWidget* FindWindowByTitle(const QString& title);
