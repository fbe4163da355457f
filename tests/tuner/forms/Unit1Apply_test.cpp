// Apply in the dialog: what is written, what is refused and how it is reported.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAction>

#include "framework/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempHome.h"
#include "tests/tuner/FakeLinkTable.h"
#include "tests/tuner/SysctlFixture.h"
#include "tuner/TcpipValues.h"
#include "tuner/forms/Unit1.h"

using namespace TcpipValues;

namespace {

// Two interfaces: lo at index 1 with MTU 65536 and the extra true argument, and eth0 at index 2
// with MTU 1500. Each has its own conf folder in the sysctl fixture.
class ApplyTest : public ::testing::Test {
protected:
    ApplyTest()
    {
        links.add(1, QStringLiteral("lo"), 65536, true);
        links.add(2, QStringLiteral("eth0"), 1500);
        sysctl.addConf(QStringLiteral("lo"));
        sysctl.addConf(QStringLiteral("eth0"));
    }

    // FormCreate runs separately from the constructor. The recorded boxes are cleared after it, so
    // the first-run note never counts and each test sees only what Apply shows.
    std::unique_ptr<TForm1> makeForm(bool rights = true)
    {
        TunerSystem system;
        system.links = &links;
        system.sysctlRoot = sysctl.root();
        system.iniFile = TunerStore::defaultFileName();
        // The lambda copies rights, so canApply keeps the answer after makeForm returns.
        system.canApply = [rights] { return rights; };
        auto form = std::make_unique<TForm1>(system);
        form->FormCreate();
        boxes.clear();
        return form;
    }

    // Declared first, so it is built before the fixture and the fake table and destroyed after
    // them.
    TempHome home;
    SysctlFixture sysctl;
    FakeLinkTable links;
    // Every box is answered Yes unless a test sets another answer.
    MessageBoxRecorder boxes { MsgBox::kIdYes };
};

} // namespace

TEST_F(ApplyTest, WritesOnlyChangedValuesAfterConfirmation)
{
    auto form = makeForm();
    form->edTTL->setText(QStringLiteral("128"));
    form->edTCPrec->setText(QStringLiteral("224360"));
    form->edMTU->setText(QStringLiteral("1400"));
    form->btnApply->click();
    ASSERT_EQ(boxes.texts.size(), 1); // the confirmation only: everything was applied
    EXPECT_EQ(boxes.all[0].caption, QStringLiteral("Confirm"));
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("net.ipv4.ip_default_ttl: 64 -> 128")));
    // Only the middle value of tcp_rmem changes: 4096 131072 6291456 becomes 4096 224360 6291456,
    // keeping the minimum and maximum.
    EXPECT_TRUE(boxes.texts[0].contains(
        QStringLiteral("net.ipv4.tcp_rmem: 4096 131072 6291456 -> 4096 224360 6291456")));
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("MTU of eth0: 1500 -> 1400")));
    EXPECT_FALSE(boxes.texts[0].contains(QStringLiteral("tcp_sack")));
    EXPECT_EQ(sysctl.get(IpDefaultTtl), QByteArray("128"));
    EXPECT_EQ(sysctl.get(TcpRmem), QByteArray("4096 224360 6291456"));
    // Written values carry no trailing newline, so the fixture's own 1\n shows tcp_sack was never
    // rewritten.
    EXPECT_EQ(sysctl.get(TcpSack), QByteArray("1\n")); // untouched
    ASSERT_EQ(links.mtuWrites.size(), 1u);
    // The MTU write goes to interface index 2, which is eth0 in this fixture.
    EXPECT_EQ(links.mtuWrites[0], std::make_pair(2, 1400));
    // The form shows what the kernel holds now.
    EXPECT_EQ(form->edTTL->text(), QStringLiteral("128"));
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("WriteSysctl_Linux;")));
}

TEST_F(ApplyTest, DeclinedConfirmationWritesNothing)
{
    auto form = makeForm();
    boxes.answer = MsgBox::kIdNo;
    form->edTTL->setText(QStringLiteral("128"));
    form->btnApply->click();
    // Declining keeps the fixture's original 64\n and writes no MTU.
    EXPECT_EQ(sysctl.get(IpDefaultTtl), QByteArray("64\n"));
    EXPECT_TRUE(links.mtuWrites.empty());
}

TEST_F(ApplyTest, EveryRefusedValueIsReportedByName)
{
    // A read-only entry reads back as 40, so the form starts with TTL 40 and SACK on.
    sysctl.makeReadOnly(IpDefaultTtl); // shows 40
    sysctl.makeReadOnly(TcpSack); // shows 40: on
    // Every MTU write fails with EPERM, whose text is Operation not permitted. The read-only
    // sysctl entries give Permission denied instead.
    links.setError = EPERM;
    auto form = makeForm();
    EXPECT_EQ(form->edTTL->text(), QStringLiteral("40"));
    form->edTTL->setText(QStringLiteral("128"));
    form->chkSACKS->setChecked(false);
    form->edMaxDACKS->setText(QStringLiteral("5"));
    form->edMTU->setText(QStringLiteral("1400"));
    form->btnApply->click();
    // First comes the confirmation, then one Error box naming each failed value. The duplicate-ACK
    // change still goes through and is not listed, so one failure does not stop the other writes.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.all[1].caption, QStringLiteral("Error"));
    EXPECT_TRUE(
        boxes.texts[1].contains(QStringLiteral("DefaultTTL (net.ipv4.ip_default_ttl): Permission denied")));
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("SackOpts (net.ipv4.tcp_sack): Permission denied")));
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("MTU of eth0: Operation not permitted")));
    EXPECT_FALSE(boxes.texts[1].contains(QStringLiteral("TcpMaxDupAcks")));
    EXPECT_EQ(sysctl.get(TcpReordering), QByteArray("5"));
}

TEST_F(ApplyTest, OutOfRangeOrBadEditsWriteNothing)
{
    struct Case {
        const char* name;
        // A pointer to member lets each case pick which edit of a new form gets the bad text.
        QLineEdit* TForm1::*edit;
        const char* text;
        const char* message;
    };
    // TTL must lie in 1..255, MTU in 68..9000, and the window at or above the tcp_rmem minimum
    // 4096. 2147483648 is one above the largest 32-bit signed value, so it is no whole number
    // here.
    const Case cases[] = {
        { "ttl 0", &TForm1::edTTL, "0", "DefaultTTL: 0 is outside 1..255" },
        { "ttl 300", &TForm1::edTTL, "300", "DefaultTTL: 300 is outside 1..255" },
        { "mtu 67", &TForm1::edMTU, "67", "MTU of eth0: 67 is outside 68..9000" },
        { "mtu too big", &TForm1::edMTU, "9001", "MTU of eth0: 9001 is outside 68..9000" },
        { "window below min", &TForm1::edTCPrec, "100",
            "TcpWindowSize: 100 is below the minimum receive buffer 4096" },
        { "empty edit", &TForm1::edMaxDACKS, "", "Max. Duplicate ACKS needs a whole number" },
        { "above int32", &TForm1::edTCPrec, "2147483648", "TCP Receive Window needs a whole number" },
    };
    for (const Case& c : cases) {
        auto form = makeForm();
        // This valid change staying unwritten shows that every edit is checked before anything is
        // written.
        form->chkSACKS->setChecked(false); // a valid change that must not be written either
        ((*form).*(c.edit))->setText(QString::fromLatin1(c.text));
        form->btnApply->click();
        // One box only: the error comes in place of the confirmation, not after it.
        ASSERT_EQ(boxes.texts.size(), 1) << c.name;
        EXPECT_EQ(boxes.all[0].caption, QStringLiteral("Error")) << c.name;
        EXPECT_TRUE(boxes.texts[0].contains(QString::fromLatin1(c.message)))
            << c.name << ": " << boxes.texts[0].toStdString();
        EXPECT_EQ(sysctl.get(TcpSack), QByteArray("1\n")) << c.name;
        EXPECT_TRUE(links.mtuWrites.empty()) << c.name;
    }
}

TEST_F(ApplyTest, WithoutRightsValuesShowButApplyExplains)
{
    // Without rights the values still load and a label explains what is needed. Apply then shows a
    // single box naming CAP_NET_ADMIN and writes nothing.
    auto form = makeForm(false);
    EXPECT_EQ(form->edTTL->text(), QStringLiteral("64"));
    EXPECT_FALSE(form->lblRights->isHidden());
    EXPECT_TRUE(
        form->lblRights->text().contains(QStringLiteral("needs root or the CAP_NET_ADMIN capability")));
    form->edTTL->setText(QStringLiteral("128"));
    form->btnApply->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("CAP_NET_ADMIN")));
    EXPECT_EQ(sysctl.get(IpDefaultTtl), QByteArray("64\n"));
}

TEST_F(ApplyTest, NothingChangedSaysSo)
{
    auto form = makeForm();
    // With no edits, Apply skips the confirmation and shows one box saying nothing was written.
    form->btnApply->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("nothing was written")));
}

TEST_F(ApplyTest, OriginalSettingsComeBackOnTheirAdapter)
{
    links.add(3, QStringLiteral("wlan0"), 1400);
    sysctl.addConf(QStringLiteral("wlan0"));
    // Originals are recorded at FormCreate with the adapter selected then, eth0, not the wlan0
    // picked afterwards.
    auto form = makeForm(); // records eth0's MTU 1500 as the original
    form->cbAdapters->setCurrentText(QStringLiteral("wlan0"));
    form->edTTL->setText(QStringLiteral("100"));
    form->btnApply->click();
    ASSERT_EQ(sysctl.get(IpDefaultTtl), QByteArray("100"));
    boxes.clear();
    // Triggering tb4 switches back to eth0 with MTU 1500 and TTL 64. The following Apply writes
    // TTL 64 and no MTU, since eth0 already holds 1500.
    form->tb4->trigger();
    EXPECT_EQ(form->cbAdapters->currentText(), QStringLiteral("eth0"));
    EXPECT_EQ(form->edMTU->text(), QStringLiteral("1500"));
    EXPECT_EQ(form->edTTL->text(), QStringLiteral("64"));
    form->btnApply->click();
    EXPECT_EQ(sysctl.get(IpDefaultTtl), QByteArray("64"));
    EXPECT_TRUE(links.mtuWrites.empty()); // eth0 already has 1500
}
