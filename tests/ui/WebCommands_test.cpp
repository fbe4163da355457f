// Web search and RWHOIS: the addresses built from typed text (every query value percent-encoded),
// the questions asked and the submenu.
#include "ui/WebCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QUrlQuery>

#include "core/Connection.h"
#include "core/Endpoints.h"
#include "framework/InputBox.h"
#include "framework/Launcher.h"
#include "framework/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingLauncher.h"

using namespace Qt::StringLiterals;

namespace {

// One recorded InputBox call; prefilled is the value the box opened with.
struct Question {
    QString caption;
    QString prompt;
    QString prefilled;
};

class WebCommandsTest : public ::testing::Test {
protected:
    EndpointValues endpoints; // the addresses these commands read
    // Fixed example endpoints. The handler records every question and answers from `answers` in
    // order. "<cancel>" or an exhausted list returns false, which the commands treat as Cancel.
    void SetUp() override
    {
        endpoints.searchBaseUrl = u"https://search.example/"_s;
        endpoints.rwhoisGatewayUrl = u"https://gw.example/"_s;
        endpoints.rwhoisServer1 = u"rwhois.one.example"_s;
        endpoints.rwhoisServer2 = u"rwhois.two.example"_s;
        m_oldInput
            = InputBox::setHandler([this](const QString& caption, const QString& prompt, QString& value) {
                  questions.append({ caption, prompt, value });
                  if (answers.isEmpty())
                      return false;
                  const QString answer = answers.takeFirst();
                  if (answer == u"<cancel>")
                      return false;
                  value = answer;
                  return true;
              });
    }
    void TearDown() override { InputBox::setHandler(m_oldInput); }

    RecordingLauncher launcher;
    QStringList answers;
    QList<Question> questions;
    MessageBoxRecorder boxes;

private:
    InputBox::Handler m_oldInput;
};

// Each text with its expected percent-encoding. It covers query delimiters, a blank as "%20"
// rather than "+", "%41" re-escaped to "%2541" rather than taken as already encoded, multi-byte
// UTF-8, and empty text.
const struct {
    const char16_t* text;
    const char* encoded;
} kEncodings[] = {
    { u"a&b", "a%26b" },
    { u"c+d", "c%2Bd" },
    { u"x y", "x%20y" },
    { u"#", "%23" },
    { u"%", "%25" },
    { u"%41", "%2541" },
    { u"caf\u00e9 \u65e5", "caf%C3%A9%20%E6%97%A5" },
    { u"a=b;c/d?e", "a%3Db%3Bc%2Fd%3Fe" },
    { u"", "" },
};

} // namespace

// The search address has a fixed query with q in its place, and q decodes back to exactly the
// typed text.
TEST_F(WebCommandsTest, SearchAddressEncodesTheText)
{
    for (const auto& c : kEncodings) {
        const QUrl url = GoogleSearchUrl(u"https://search.example/"_s, QString::fromUtf16(c.text));
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.toString(QUrl::FullyEncoded),
            u"https://search.example/search?hl=en&lr=&ie=UTF-8&oe=UTF-8&q="_s + QString::fromLatin1(c.encoded)
                + u"&btnG=Google+Search"_s)
            << c.encoded;
        // The query reads back as exactly one q value equal to the text.
        EXPECT_EQ(QUrlQuery(url).allQueryItemValues(u"q"_s, QUrl::FullyDecoded),
            QStringList { QString::fromUtf16(c.text) });
    }
    // A base without its closing "/" still gets the path after it; no base, no address.
    EXPECT_EQ(GoogleSearchUrl(u"https://search.example"_s, u"x"_s).path(), u"/search");
    EXPECT_FALSE(GoogleSearchUrl(QString(), u"x"_s).isValid());
    EXPECT_FALSE(GoogleSearchUrl(u"  "_s, u"x"_s).isValid());
}

// Both the server and the query are encoded by the same rules; the same text is passed as both.
TEST_F(WebCommandsTest, RwhoisAddressEncodesServerAndQuery)
{
    for (const auto& c : kEncodings) {
        const QString text = QString::fromUtf16(c.text);
        const QUrl url = RwhoisUrl(u"https://gw.example/"_s, text, text);
        ASSERT_TRUE(url.isValid());
        const QString enc = QString::fromLatin1(c.encoded);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded),
            u"https://gw.example/perl/prwhois.cgi?overrideurl=1&url="_s + enc + u"&query="_s + enc)
            << c.encoded;
    }
    EXPECT_EQ(RwhoisUrl(u"https://gw.example/"_s, u"rwhois://r.example:4312"_s, u"example.org"_s)
                  .toString(QUrl::FullyEncoded),
        u"https://gw.example/perl/prwhois.cgi?overrideurl=1&url=rwhois%3A%2F%2Fr.example%3A4312"
        u"&query=example.org");
    EXPECT_FALSE(RwhoisUrl(QString(), u"s"_s, u"q"_s).isValid());
    // A bare host gains the rwhois scheme and port 4312.
    EXPECT_EQ(RwhoisServerHint(u"r.example"_s), u"rwhois://r.example:4312");
}

// The command asks once with nothing prefilled, opens one address and calls the minimise callback
// once. Cancel returns false and does nothing. With no base URL it shows a "not configured" box,
// asks nothing and launches nothing.
TEST_F(WebCommandsTest, SearchCommandAsksOpensAndMinimises)
{
    int minimized = 0;
    answers = { u"a&b c+d"_s };
    EXPECT_TRUE(GoogleSearchCommand(endpoints, launcher, [&] { ++minimized; }));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.at(0).caption, u"Google Search");
    EXPECT_EQ(questions.at(0).prompt, u"Enter Google query");
    EXPECT_EQ(questions.at(0).prefilled, QString());
    EXPECT_EQ(launcher.urls,
        QStringList { u"https://search.example/search?hl=en&lr=&ie=UTF-8&oe=UTF-8&q="
                      u"a%26b%20c%2Bd&btnG=Google+Search"_s });
    EXPECT_EQ(minimized, 1);

    // Cancel: nothing opened, nothing minimised.
    answers = { u"<cancel>"_s };
    EXPECT_FALSE(GoogleSearchCommand(endpoints, launcher, [&] { ++minimized; }));
    EXPECT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(minimized, 1);
    EXPECT_TRUE(boxes.texts.isEmpty());

    // Not configured: says so and asks nothing.
    endpoints.searchBaseUrl.clear();
    questions.clear();
    EXPECT_FALSE(GoogleSearchCommand(endpoints, launcher, [&] { ++minimized; }));
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.at(0).contains(u"not configured"_s));
    EXPECT_TRUE(launcher.runs.isEmpty());
}

TEST_F(WebCommandsTest, RwhoisQueryDefaults)
{
    TConnection named;
    named.setResolvedRemoteHost(u"www.mail.example.org"_s);
    named.RemoteIP = u"192.0.2.1"_s;
    TConnection numeric;
    numeric.setResolvedRemoteHost(u"192.0.2.9"_s);
    numeric.RemoteIP = u"192.0.2.9"_s;
    TConnection cc;
    cc.setResolvedRemoteHost(u"a.b.example.co.uk"_s);
    EXPECT_EQ(RwhoisQueryDefault(&named), u"example.org");
    EXPECT_EQ(RwhoisQueryDefault(&numeric), u"192.0.2.9");
    EXPECT_EQ(RwhoisQueryDefault(&cc), u"example.co.uk");
    EXPECT_EQ(RwhoisQueryDefault(nullptr), QString());
}

TEST_F(WebCommandsTest, RwhoisMenuItemsAndQuestions)
{
    QMenu tools;
    QMenu* rwhois = tools.addMenu(u"RWHOIS"_s);
    TConnection row;
    row.setResolvedRemoteHost(u"host.example.net"_s);
    const TConnection* selected = &row;
    FillRwhoisMenu(rwhois, endpoints, launcher, [&] { return selected; });
    EXPECT_TRUE(rwhois->menuAction()->isVisible());
    const QList<QAction*> items = rwhois->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), u"rwhois.one.example");
    EXPECT_EQ(items.at(0)->statusTip(), u"rwhois://rwhois.one.example:4312");
    EXPECT_EQ(items.at(1)->statusTip(), u"rwhois://rwhois.two.example:4312");
    EXPECT_EQ(items.at(2)->text(), u"Other...");
    EXPECT_EQ(items.at(2)->statusTip(), u"?");

    // A fixed server: only the query is asked, prefilled with the registrable domain.
    answers = { u"example.net & co"_s };
    items.at(0)->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.at(0).caption, u"RWHOIS");
    EXPECT_EQ(questions.at(0).prompt, u"Enter RWHOIS query");
    EXPECT_EQ(questions.at(0).prefilled, u"example.net");
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls.at(0),
        u"https://gw.example/perl/prwhois.cgi?overrideurl=1&url=rwhois%3A%2F%2F"
        u"rwhois.one.example%3A4312&query=example.net%20%26%20co");

    // "Other...": the server first, prefilled "rwhois://"; Cancel there ends the command.
    questions.clear();
    answers = { u"<cancel>"_s };
    items.at(2)->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.at(0).prompt, u"Enter RWHOIS server");
    EXPECT_EQ(questions.at(0).prefilled, u"rwhois://");
    EXPECT_EQ(launcher.urls.size(), 1);

    questions.clear();
    selected = nullptr;
    // "#frag" is encoded as "%23" inside the url value rather than read as a fragment.
    answers = { u"rwhois://x.example#frag"_s, u"q"_s };
    items.at(2)->trigger();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions.at(1).prefilled, QString());
    ASSERT_EQ(launcher.urls.size(), 2);
    EXPECT_EQ(launcher.urls.at(1),
        u"https://gw.example/perl/prwhois.cgi?overrideurl=1&url=rwhois%3A%2F%2Fx.example%23frag&query=q");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// Without a gateway the submenu is hidden. The empty second server leaves two items, the first
// server and "Other...". Calling RwhoisCommand directly still shows "not configured", asks nothing
// and opens nothing.
TEST_F(WebCommandsTest, RwhoisHiddenWithoutGateway)
{
    endpoints.rwhoisGatewayUrl.clear();
    endpoints.rwhoisServer2.clear();
    QMenu tools;
    QMenu* rwhois = tools.addMenu(u"RWHOIS"_s);
    FillRwhoisMenu(rwhois, endpoints, launcher, {});
    EXPECT_FALSE(rwhois->menuAction()->isVisible());
    // An empty fixed server gives no item.
    ASSERT_EQ(rwhois->actions().size(), 2);
    // Reached anyway, the command says it is not configured and asks nothing.
    EXPECT_FALSE(RwhoisCommand(RwhoisServerHint(u"s"_s), nullptr, endpoints, launcher));
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.at(0).contains(u"not configured"_s));
    EXPECT_TRUE(launcher.urls.isEmpty());
}
