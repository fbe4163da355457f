// A drag source in a process of its own, for the desktop tests: a small window that starts
// dragging the files named on its command line (as file URLs) when the mouse is pressed on it.
// It prints "ready <x> <y> <width> <height>" (its area on the screen) once it is painted, then
// "dropped <action>" when the drag has ended, and quits a few seconds later.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace {

class Source final : public QLabel {
public:
    explicit Source(QList<QUrl> urls)
        : m_urls(std::move(urls))
    {
        setText(QStringLiteral("drag me"));
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (m_ready)
            return;
        m_ready = true;
        const QPoint at = mapToGlobal(QPoint(0, 0));
        std::printf("ready %d %d %d %d\n", at.x(), at.y(), width(), height());
        std::fflush(stdout);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
        // The target reads the data after the drop: stay its owner a while.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
    bool m_ready = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& arg : app.arguments().mid(1))
        urls.append(QUrl::fromLocalFile(arg));
    Source source(urls);
    source.setWindowTitle(QStringLiteral("qrv drag source"));
    source.resize(140, 90);
    source.move(40, 320);
    source.show();
    return app.exec();
}
