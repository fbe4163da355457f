/*
 * Builds the About window and keeps its two uptime labels current with a one-second timer. Both
 * uptimes come from the Uptimes callbacks; when one is empty, the constructor uses the program
 * clock or Uptime::systemUptimeMs instead. The link labels call lblWebSiteClick and lblEmailClick,
 * which rebuild the URL from the endpoints on each click. ShowAbout keeps one window in the
 * guarded pointer frmAbout2 and reuses it while it exists.
 */
#include "ui/unAbout2.h"
#include "framework/Product.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/Endpoints.h"
#include "core/ProgramState.h"
#include "core/RowTexts.h"
#include "framework/Clock.h"
#include "framework/Launcher.h"
#include "framework/widgets/DesignScale.h"
#include "platform/Uptime.h"
#include "ui/SmallWindowArt.h"

using namespace Qt::StringLiterals;

namespace {

// A label that acts as a link: underlined, a hand cursor, clicked on a left press.
class LinkLabel final : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent)
        , m_onClick(std::move(onClick))
    {
        // Plain text keeps the address from being read as rich text.
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xcc));
        setPalette(pal);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
        // The base handler still runs after the callback.
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

QPointer<TfrmAbout2> frmAbout2;

TfrmAbout2::TfrmAbout2(
    const EndpointValues& endpoints, const StartupFacts& facts, QWidget* parent, Uptimes uptimes)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_endpoints(endpoints)
    , m_uptimes(std::move(uptimes))
{
    if (!m_uptimes.program)
        m_uptimes.program = [&facts] { return Clock::tickCount() - facts.StartTick(); };
    if (!m_uptimes.system)
        m_uptimes.system = [] { return Uptime::systemUptimeMs(); };

    setWindowTitle(u"About"_s);
    setFixedSize(DesignScale::scaled(QSize(311, 364)));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* picture = new QLabel(this);
    picture->setPixmap(SmallWindowArt::bannerPixmap(QSize(287, 100)));
    lblAppVersion = new QLabel(Product::title(), this);
    QFont bold = lblAppVersion->font();
    bold.setBold(true);
    lblAppVersion->setFont(bold);
    lblBuildDate = new QLabel(u"Build date: "_s + Product::buildDateText(), this);
    auto* feedback = new QLabel(u"Bug Reports, Feedback, Ideas, Comments all appreciated."_s, this);
    feedback->setWordWrap(true);
    lblUptime = new QLabel(this);
    lblSysUptime = new QLabel(this);
    auto* uptimeGrid = new QGridLayout;
    uptimeGrid->addWidget(new QLabel(u"QRV Uptime:"_s, this), 0, 0);
    uptimeGrid->addWidget(lblUptime, 0, 1);
    uptimeGrid->addWidget(new QLabel(u"System Uptime:"_s, this), 1, 0);
    uptimeGrid->addWidget(lblSysUptime, 1, 1);
    uptimeGrid->setColumnStretch(1, 1);

    const QUrl web = webSiteUrl();
    // The label shows the URL itself and is hidden when no homepage is configured.
    lblWebSite = new LinkLabel(web.toString(), this, [this] { lblWebSiteClick(); });
    lblWebSite->setVisible(!web.isEmpty());
    const QString mail = m_endpoints.feedbackMail;
    lblEmail = new LinkLabel(mail, this, [this] { lblEmailClick(); });
    // Visible exactly when feedbackMail is non-empty, since feedbackMailUrl is empty only then.
    lblEmail->setVisible(!feedbackMailUrl().isEmpty());

    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAbout2::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(lblAppVersion);
    layout->addWidget(lblBuildDate);
    layout->addSpacing(8);
    layout->addWidget(feedback);
    layout->addWidget(lblWebSite);
    layout->addWidget(lblEmail);
    layout->addSpacing(8);
    layout->addLayout(uptimeGrid);
    layout->addStretch();
    layout->addLayout(buttons);

    // At creation the program's uptime is in the clock form; each tick writes the age form.
    lblUptime->setText(ClockText(programSeconds()));
    // Both labels are set before the timer starts, so they are not blank during the first second.
    lblSysUptime->setText(AgeText(systemSeconds()));
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmAbout2::Timer1Timer);
    Timer1->start();
}

qint64 TfrmAbout2::programSeconds() const
{
    // Negative readings count as 0; the division truncates, so 1999 ms gives 1 second.
    return qMax<qint64>(0, m_uptimes.program()) / 1000;
}

qint64 TfrmAbout2::systemSeconds() const
{
    return qMax<qint64>(0, m_uptimes.system()) / 1000;
}

void TfrmAbout2::Timer1Timer()
{
    lblUptime->setText(AgeText(programSeconds()));
    lblSysUptime->setText(AgeText(systemSeconds()));
}

QUrl TfrmAbout2::webSiteUrl() const
{
    if (m_endpoints.makerHomepageUrl.isEmpty())
        return {};
    return QUrl(m_endpoints.makerHomepageUrl);
}

QUrl TfrmAbout2::feedbackMailUrl() const
{
    if (m_endpoints.feedbackMail.isEmpty())
        return {};
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(m_endpoints.feedbackMail);
    // The subject is percent-encoded before it goes into the query.
    url.setQuery(
        u"subject="_s + QString::fromLatin1(QUrl::toPercentEncoding(u"Quorvel Professional feedback"_s)));
    return url;
}

void TfrmAbout2::lblWebSiteClick()
{
    const QUrl url = webSiteUrl();
    if (!url.isEmpty())
        Launcher::instance().openUrl(url);
}

void TfrmAbout2::lblEmailClick()
{
    const QUrl url = feedbackMailUrl();
    if (!url.isEmpty())
        Launcher::instance().openUrl(url);
}

TfrmAbout2* ShowAbout(const EndpointValues& endpoints, const StartupFacts& facts, QWidget* parent)
{
    // An open window is reused as it is: the endpoints and facts passed in this time are not
    // applied to it. Once the window is destroyed, QPointer becomes null and the next call builds
    // a new window.
    if (!frmAbout2) {
        frmAbout2 = new TfrmAbout2(endpoints, facts, parent);
        frmAbout2->setFreeOnClose(true);
    }
    frmAbout2->show();
    frmAbout2->raise();
    frmAbout2->activateWindow();
    return frmAbout2;
}
