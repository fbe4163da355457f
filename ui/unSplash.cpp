/*
 * Builds the start-up splash: a borderless, always-on-top window whose labels are placed by hand
 * for the screen's DPI. Its mask is cut to the union of those labels, so only they show.
 * ShowSplash creates the window once and brings it forward. A press on the picture closes it
 * through the event filter, and CloseSplash closes and deletes whatever is left, leaving frmSplash
 * null.
 */
#include "ui/unSplash.h"

#include <QMouseEvent>
#include <QScreen>

#include "ui/SmallWindowArt.h"

using namespace Qt::StringLiterals;

// Null whenever no splash exists, since QPointer clears itself when the window is freed.
QPointer<TfrmSplash> frmSplash;

TfrmSplash::TfrmSplash(QWidget* parent)
    : TForm(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFreeOnClose(true);
    setCloseOnEscape(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x04, 0x0c, 0x14));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    imgLogo = new QLabel(this);
    imgLogo->setPixmap(SmallWindowArt::bannerPixmap(QSize(400, 150)));
    imgLogo->installEventFilter(this);
    imgRadar = new QLabel(this);
    imgRadar->setPixmap(SmallWindowArt::radarPixmap(40));
    lblEdition = new QLabel(u"Professional Edition v5.2"_s, this);
    QFont bold = lblEdition->font();
    bold.setBold(true);
    lblEdition->setFont(bold);
    Label2 = new QLabel(u"Copyright (C) The Quorvel developers"_s, this);
    Label2->setAlignment(Qt::AlignCenter);
    lblLoading = new QLabel(u"Loading..."_s, this);
    Label4 = new QLabel(this);
    Label4->setText(u"You've got Connections"_s);

    const QScreen* screen = this->screen();
    // Without a screen, 96 DPI is assumed, which picks the compact 400 x 225 layout.
    applyScreenDpi(screen ? screen->logicalDotsPerInch() : 96.0);
}

void TfrmSplash::applyScreenDpi(qreal dotsPerInch)
{
    imgLogo->setGeometry(0, 0, 400, 150);
    imgRadar->setGeometry(8, 156, 40, 40);
    lblLoading->setGeometry(56, 178, 100, 18);
    // Above 100 DPI the window is taller and Label2 sits at 400 - 20 = 380, on the last 20 pixels.
    // In the compact case, 205 + 20 = 225 puts it on the bottom edge in the same way.
    if (dotsPerInch > 100) {
        setFixedSize(410, 400);
        Label2->setGeometry(0, 400 - 20, 410, 20);
        lblEdition->setGeometry(161, 156, 240, 18);
        Label4->setGeometry(188, 178, 220, 18);
    } else {
        setFixedSize(400, 225);
        Label2->setGeometry(0, 205, 400, 20);
        lblEdition->setGeometry(150, 156, 240, 18);
        Label4->setGeometry(170, 178, 220, 18);
    }
    // The mask is built from the geometries just set, so it must follow every layout change; stale
    // rectangles would clip the labels.
    shape();
}

QRegion TfrmSplash::childrenRegion() const
{
    QRegion region;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // The window is frameless, so its client area starts at its own origin.
        if (w && !w->isWindow() && !w->isHidden())
            region += w->geometry();
    }
    return region;
}

void TfrmSplash::shape()
{
    setMask(childrenRegion());
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgLogo && event->type() == QEvent::MouseButtonPress) {
        close();
        // The press is consumed so it goes no further to the label of a window that is closing.
        return true;
    }
    return TForm::eventFilter(watched, event);
}

TfrmSplash* ShowSplash()
{
    if (!frmSplash)
        frmSplash = new TfrmSplash;
    SmallWindowArt::centreOnScreen(frmSplash);
    frmSplash->show();
    frmSplash->raise();
    return frmSplash;
}

void CloseSplash()
{
    // Gone at once, not at the next turn of the event loop: nothing can show a closed splash again.
    if (TfrmSplash* splash = frmSplash.data()) {
        splash->close();
        delete splash;
    }
}
