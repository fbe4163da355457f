/*
 * Painting and parsing helpers for owner-drawn list cells: banded gradients, a two-colour
 * percentage bar, reading a percentage from a cell's text, and a file or folder icon by path. The
 * only shared state is the icon provider, created on the first call to ShellIcon.
 */
#include "controls/listview/AlvUtil.h"

#include <cmath>

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>

namespace AlvUtil {

void DrawGradient(QPainter* painter, const QColor& c1, const QColor& c2, int steps, const QRect& rect,
    bool horizontal, const QColor& frame)
{
    if (steps < 1 || rect.isEmpty())
        return;
    const int size = horizontal ? rect.width() : rect.height();
    // Bands are one pixel wider than the even share, so rounded starts leave no gaps. With size 10
    // and 3 steps, the starts are 0, 3 and 7, each band is 4 wide, and the last is clipped to the
    // rect.
    const int band = size / steps + 1;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    for (int n = 0; n < steps; ++n) {
        auto channel = [&](int a, int b) { return a + int(std::lround(double(n) * (b - a) / steps)); };
        const QColor c(
            channel(c1.red(), c2.red()), channel(c1.green(), c2.green()), channel(c1.blue(), c2.blue()));
        const int start = int(std::lround(double(n) * size / steps));
        const QRect r = horizontal ? QRect(rect.left() + start, rect.top(), band, rect.height())
                                   : QRect(rect.left(), rect.top() + start, rect.width(), band);
        painter->fillRect(r.intersected(rect), c);
    }
    painter->restore();
    if (frame.isValid()) {
        painter->save();
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void DrawProgressBar(QPainter* painter, const QRect& rect, int percent, const QColor& colorFrom,
    const QColor& fontFrom, const QColor& colorTo, const QColor& fontTo, const QFont& font)
{
    const int value = std::clamp(percent, 0, 100);
    const QRect r = rect.adjusted(2, 2, -2, -2);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // With a rect 104 wide, the bar is 100 wide, and 37 percent fills 37 pixels.
    const int filled = int(std::lround(value * double(r.width()) / 100.0));
    const QString label = QString::number(value) + u'%';
    const QRect left(r.left(), r.top(), filled, r.height());
    const QRect right(r.left() + filled, r.top(), r.width() - filled, r.height());
    painter->save();
    painter->setFont(font);
    // The label is drawn twice under different clips, so each half shows it in its own font
    // colour.
    if (!left.isEmpty()) {
        painter->setClipRect(left);
        painter->fillRect(left, colorFrom);
        painter->setPen(fontFrom);
        painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
    if (!right.isEmpty()) {
        painter->setClipRect(right);
        painter->fillRect(right, colorTo);
        painter->setPen(fontTo);
        painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
    painter->setClipping(false);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r.adjusted(-1, -1, 0, 0));
    painter->restore();
}

bool ProgressValue(const QString& cellText, int* percent)
{
    if (!cellText.startsWith(u"{|"))
        return false;
    bool ok = false;
    // "{| 42" gives 42: the rest is trimmed before it is read, and no range is enforced here.
    const int value = QStringView(cellText).mid(2).trimmed().toInt(&ok);
    if (!ok)
        return false;
    *percent = value;
    return true;
}

QImage ShellIcon(const QString& path, bool large)
{
    bool isNumber = false;
    path.toInt(&isNumber);
    // A path that reads as a number, or an empty path, gives a null image.
    if (isNumber || path.isEmpty())
        return {};
    static QFileIconProvider provider;
    const QFileInfo info(path);
    QIcon icon;
    if (info.exists())
        icon = provider.icon(info);
    else
        icon = provider.icon(
            path.endsWith(u'/') ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    const int size = large ? 32 : 16;
    return icon.pixmap(size, size).toImage();
}

} // namespace AlvUtil
