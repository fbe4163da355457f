#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "toolkit/extended/IcoList.h"

class QMimeData;

// Icons at their own size rather than the standard icon size, icon measuring, and the icon
// clipboard format (GUI thread only).
namespace ClipIcon {

// "Out of system resources": a pixmap could not be made.
class EOutOfResources final : public Exception {
public:
    using Exception::Exception;
};

// The clipboard format for icons: the icon file as it is.
inline const QString kIconMimeType = QStringLiteral("image/vnd.microsoft.icon");

// The screen's colour count: 0 for 16 bits per pixel and more, else 2^depth.
int ScreenColorCount();

// The icon's image chosen for the screen (see IcoCore::ChooseEntry), at its own size. An empty
// icon gives the standard application icon. PNG images are decoded by Qt.
QPixmap CreateRealSizeIcon(const TIcon& icon);
QPixmap CreateRealSizeIcon(const TIcon& icon, int screenColors);

// The size of an icon's image: its own size; for a monochrome image (the AND and XOR halves
// stacked, as monochrome icons keep them) its width and half its height; the standard 32 x 32
// when there is none.
QSize GetIconSize(const QImage& icon);

// Puts the icon file on mime data under kIconMimeType (with the image for other programs) and
// reads it back; false when the data holds no valid icon.
void IconToMimeData(const TIcon& icon, QMimeData* data);
bool IconFromMimeData(const QMimeData* data, TIcon& icon);

} // namespace ClipIcon
