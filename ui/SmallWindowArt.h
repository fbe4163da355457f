#pragma once

#include <QPixmap>
#include <QSize>

class QWidget;

// The pictures of the small windows, drawn at run time (the program ships no image files).
namespace SmallWindowArt {

// The program's mark: a still radar screen with a sweep and two echoes, size x size pixels.
QPixmap radarPixmap(int size);
// The splash and about banner: a dark gradient with the program's name and the radar mark.
QPixmap bannerPixmap(QSize size);

// Moves a top-level window to the centre of the screen it is on.
void centreOnScreen(QWidget* window);

} // namespace SmallWindowArt
