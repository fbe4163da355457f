/*
 * Turns TIcon data into pixmaps at the icon's own size and measures icon images. It also carries
 * icons through mime data as the raw icon file, with a rendered image beside it for other
 * programs.
 */
#include "controls/extended/ClipIcon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStyle>

#include "controls/extended/CtlUtils.h"
#include "controls/extended/ExGraphQt.h"

namespace ClipIcon {

int ScreenColorCount()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen a 32-bit depth is assumed. Example: depth 8 gives 256, and depth 16
    // or more gives 0.
    const int depth = screen ? screen->depth() : 32;
    return depth >= 16 ? 0 : 1 << depth;
}

QPixmap CreateRealSizeIcon(const TIcon& icon)
{
    return CreateRealSizeIcon(icon, ScreenColorCount());
}

QPixmap CreateRealSizeIcon(const TIcon& icon, int screenColors)
{
    // An empty icon yields the style's desktop icon at 32 x 32 instead of an error.
    if (icon.Empty()) {
        const QStyle* style = QApplication::style();
        const QIcon standard = style ? style->standardIcon(QStyle::SP_DesktopIcon) : QIcon();
        return standard.pixmap(32, 32);
    }
    ExGraph::Bitmap bitmap = icon.ToBitmap(std::nullopt, screenColors);
    bitmap.format = ExGraph::pf32bit;
    const QPixmap pixmap = QPixmap::fromImage(ExGraph::ImageFromBitmap(bitmap));
    // A null pixmap is raised as EOutOfResources rather than returned.
    if (pixmap.isNull())
        throw EOutOfResources(QStringLiteral("Out of system resources"));
    return pixmap;
}

QSize GetIconSize(const QImage& icon)
{
    if (icon.isNull())
        return QSize(32, 32);
    if (CtlUtils::IsMonochrome(icon))
        return QSize(icon.width(), icon.height() / 2);
    return icon.size();
}

void IconToMimeData(const TIcon& icon, QMimeData* data)
{
    const std::vector<uint8_t>& bytes = icon.Data();
    data->setData(
        kIconMimeType, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    // screenColors 0 picks the image as for a deep-colour screen, whatever the current display's
    // depth.
    if (!icon.Empty())
        data->setImageData(CreateRealSizeIcon(icon, 0).toImage());
}

bool IconFromMimeData(const QMimeData* data, TIcon& icon)
{
    if (!data || !data->hasFormat(kIconMimeType))
        return false;
    const QByteArray bytes = data->data(kIconMimeType);
    try {
        // Only EInvalidGraphic becomes false; other exceptions from LoadFromBytes propagate.
        icon.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    } catch (const ExGraph::EInvalidGraphic&) {
        return false;
    }
    return true;
}

} // namespace ClipIcon
