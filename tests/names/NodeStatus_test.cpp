// The node-status query: the request's bytes, the answer read with every count and length
// checked, the nbtstat text built from it, and the workgroup and MAC address read back from
// that text.
#include "names/NodeStatus.h"

#include <gtest/gtest.h>

#include "names/NBLookupThreadUnit.h"
#include "platform/LocalIdentity.h"
#include "tests/names/NodeStatusReplies.h"

using namespace Qt::StringLiterals;
using NodeStatusReplies::Builder;

namespace {

TEST(NodeStatus, RequestBytes)
{
    // The expected request is a 12-byte header whose first two bytes are the id passed in, then a
    // length byte of 0x20 and 32 bytes of encoded name, a zero terminator, and the two-byte
    // question type and class: 12 + 1 + 32 + 1 + 4 = 50 bytes, which the second check states apart
    // from the content.
    const QByteArray expected = QByteArray::fromHex("beef"
                                                    "0000"
                                                    "0001"
                                                    "0000"
                                                    "0000"
                                                    "0000"
                                                    "20")
        + "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        + QByteArray::fromHex("00"
                              "0021"
                              "0001");
    EXPECT_EQ(NodeStatus::buildRequest(0xBEEF), expected);
    EXPECT_EQ(NodeStatus::buildRequest(0xBEEF).size(), 50);
}

TEST(NodeStatus, ReadsAWholeAnswer)
{
    // The workstation reply carries id 0x1234, so parseReply must be given that same id; its four
    // names are read in order, and index 1 is the group name padded to 15 bytes.
    Builder b = NodeStatusReplies::workstation();
    const auto reply = NodeStatus::parseReply(b.bytes(), 0x1234);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->names.size(), 4u);
    EXPECT_EQ(reply->names[1].name, QByteArray("WORKGROUP      "));
    EXPECT_EQ(reply->names[1].suffix, 0x00);
    EXPECT_TRUE(reply->names[1].isGroup());
    EXPECT_FALSE(reply->names[2].isGroup());
    EXPECT_EQ(reply->names[3].suffix, 0x1E);
    ASSERT_TRUE(reply->unitId);
    // The unit id is six bytes; byte 5 is the last one, the 5E that ends the MAC address in the
    // formatted table further down.
    EXPECT_EQ((*reply->unitId)[5], 0x5E);
}

// Each way an answer can be wrong or cut short; only the well-formed ones are read.
TEST(NodeStatus, RefusesWhatTheBytesDoNotHold)
{
    // Each case changes one field of a fresh workstation builder, or cuts its bytes, and says
    // whether parseReply must still return a reply; what names the case in the failure output.
    struct Case {
        const char* what;
        std::function<void(Builder&)> change;
        std::function<QByteArray(QByteArray)> cut;
        bool read;
    };
    const auto same = [](QByteArray b) { return b; };
    // The cuts follow the layout: left(11) stops inside the 12-byte header, left(30) inside the
    // 34-byte name, and 12 + 34 + 6 keeps only six of the record's ten fixed bytes (type, class,
    // time to live, data length); left(13) leaves the lone first byte of a two-byte pointer.
    const Case cases[] = {
        { "well formed", [](Builder&) {}, same, true },
        { "another id", [](Builder& b) { b.id = 0x1235; }, same, false },
        { "a request, not an answer", [](Builder& b) { b.flags = 0x0400; }, same, false },
        { "an error code", [](Builder& b) { b.flags = 0x8403; }, same, false },
        { "another opcode", [](Builder& b) { b.flags = 0x8400 | (5 << 11); }, same, false },
        { "no answer record", [](Builder& b) { b.answers = 0; }, same, false },
        { "not a node-status record", [](Builder& b) { b.type = 0x0020; }, same, false },
        { "another class", [](Builder& b) { b.klass = 3; }, same, false },
        { "more names than the data holds", [](Builder& b) { b.countOverride = 40; }, same, false },
        { "a data length past the end", [](Builder& b) { b.dataLengthOverride = 4000; }, same, false },
        { "a data length of nothing", [](Builder& b) { b.dataLengthOverride = 0; }, same, false },
        { "a header cut short", [](Builder&) {}, [](QByteArray b) { return b.left(11); }, false },
        { "a name cut short", [](Builder&) {}, [](QByteArray b) { return b.left(30); }, false },
        { "the record cut in its fixed part", [](Builder&) {},
            [](QByteArray b) { return b.left(12 + 34 + 6); }, false },
        { "a label longer than 63",
            [](Builder& b) { b.recordName = QByteArray(1, char(64)) + QByteArray(64, 'A') + '\0'; }, same,
            false },
        { "a compressed record name", [](Builder& b) { b.recordName = QByteArray::fromHex("c00c"); }, same,
            true },
        { "a compression pointer cut in half", [](Builder& b) { b.recordName = QByteArray::fromHex("c0"); },
            [](QByteArray b) { return b.left(13); }, false },
        { "a question before the answer",
            [](Builder& b) {
                // With one question counted, the record name field carries the whole question
                // first, its name plus four bytes of type and class, so the parser must step over
                // it to reach the answer's name.
                b.questions = 1;
                b.recordName = NodeStatusReplies::wildcardName() + QByteArray::fromHex("00210001")
                    + NodeStatusReplies::wildcardName();
            },
            same, true },
        { "no names at all", [](Builder& b) { b.entries.clear(); }, same, true },
        { "no unit id", [](Builder& b) { b.unit.reset(); }, same, true },
    };
    for (const Case& c : cases) {
        Builder b = NodeStatusReplies::workstation();
        c.change(b);
        const auto reply = NodeStatus::parseReply(c.cut(b.bytes()), 0x1234);
        EXPECT_EQ(reply.has_value(), c.read) << c.what;
    }
}

// The unit id that the data length leaves no room for is not read, even when bytes follow.
TEST(NodeStatus, UnitIdCutByTheDataLength)
{
    Builder b = NodeStatusReplies::workstation();
    // Node data is one count byte, 18 bytes per name (15 of name, one suffix, two flags) and a
    // six-byte unit id: 1 + 72 + 5 = 78 fits all four names but only five unit id bytes.
    b.dataLengthOverride = 1 + 4 * 18 + 5; // one byte short of the unit id
    const auto reply = NodeStatus::parseReply(b.bytes(), 0x1234);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->names.size(), 4u);
    EXPECT_FALSE(reply->unitId);
}

TEST(NodeStatus, TableTextAsNbtstatPrintsIt)
{
    Builder b = NodeStatusReplies::workstation();
    // The added flags pick the other columns: 0x8400 prints GROUP and Registered, 0x1400 UNIQUE
    // and Deregistered, 0x0C00 UNIQUE and Conflict; the name's control bytes print as dots.
    b.entries.push_back({ QByteArray("\x01\x02__MSBROWSE__\x02", 15), 0x01, 0x8400 });
    b.entries.push_back({ "OLDNAME", 0x03, 0x1400 });
    b.entries.push_back({ "TWIN", 0x00, 0x0C00 });
    const QString text = NodeStatus::formatTable(u"10.77.0.2"_s, *NodeStatus::parseReply(b.bytes(), 0x1234));
    const QString expected = u"\r\n"
                             "Node IpAddress: [10.77.0.2] Scope Id: []\r\n"
                             "\r\n"
                             "           NetBIOS Remote Machine Name Table\r\n"
                             "\r\n"
                             "       Name               Type         Status\r\n"
                             "    ---------------------------------------------\r\n"
                             "    DESKTOP-42     <00>  UNIQUE      Registered\r\n"
                             "    WORKGROUP      <00>  GROUP       Registered\r\n"
                             "    DESKTOP-42     <20>  UNIQUE      Registered\r\n"
                             "    WORKGROUP      <1E>  GROUP       Registered\r\n"
                             "    ..__MSBROWSE__.<01>  GROUP       Registered\r\n"
                             "    OLDNAME        <03>  UNIQUE      Deregistered\r\n"
                             "    TWIN           <00>  UNIQUE      Conflict\r\n"
                             "\r\n"
                             "    MAC Address = 00-1A-2B-3C-4D-5E\r\n"
                             "\r\n"_s;
    EXPECT_EQ(text, expected);
    // GetWorkgroup returns the first GROUP line's text between its four-space indent and the GROUP
    // column, suffix and two spaces included; GetMACAddress returns what follows "MAC Address = "
    // on its line.
    EXPECT_EQ(GetWorkgroup(text), u"WORKGROUP      <00>  "_s);
    EXPECT_EQ(GetMACAddress(text), u"00-1A-2B-3C-4D-5E"_s);
}

TEST(NodeStatus, TextsWithoutAnAnswer)
{
    // Without an answer only the address header and a "Host not found." line are written; a query
    // that never ran gives a single timeout line.
    EXPECT_EQ(NodeStatus::formatHostNotFound(u"10.0.0.5"_s),
        u"\r\nNode IpAddress: [10.0.0.5] Scope Id: []\r\n    Host not found.\r\n\r\n"_s);
    EXPECT_EQ(NodeStatus::formatNotRun(), u"Operation timed out.\r\n"_s);
}

TEST(NodeStatus, WorkgroupAndMacReaders)
{
    struct Case {
        QString text;
        QString workgroup;
        QString mac;
    };
    const QString table = u"    HOST           <00>  UNIQUE      Registered\r\n"
                          "    LAB            <00>  GROUP       Registered\r\n"_s;
    const Case cases[] = {
        // No text kept at all.
        { QString(), u"UNKNOWN"_s, u"UNKNOWN"_s },
        // Nobody answered: neither marker is there. The MAC is never the whole text.
        { NodeStatus::formatHostNotFound(u"10.0.0.5"_s), u"???"_s, u"???"_s },
        { NodeStatus::formatNotRun(), u"???"_s, u"???"_s },
        { table + u"\r\n    MAC Address = 00-00-00-00-00-00\r\n"_s, u"LAB            <00>  "_s,
            u"00-00-00-00-00-00"_s },
        // A MAC at the very end, with no CR after it.
        { table + u"    MAC Address = 02-00-00-00-00-01"_s, u"LAB            <00>  "_s,
            u"02-00-00-00-00-01"_s },
        // The marker at the start of the text: nothing before it on its line.
        { u"GROUP       Registered"_s, QString(), u"???"_s },
        // A line break of LF only still starts the line.
        { u"x\n    NET  GROUP       R"_s, u"NET  "_s, u"???"_s },
        // LF line ends; an empty MAC is no MAC.
        { u"    OFFICE         <00>  GROUP       Registered\nMAC Address = 0A-0B\n"_s,
            u"OFFICE         <00>  "_s, u"0A-0B"_s },
        { u"xxGROUP       Registered\r\nMAC Address = \r\n"_s, QString(), u"???"_s },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetWorkgroup(c.text), c.workgroup) << qPrintable(c.text);
        EXPECT_EQ(GetMACAddress(c.text), c.mac) << qPrintable(c.text);
    }
}

// The local machine's facts: a text that names no MAC address (or only zeros) takes the address
// of the interface that holds the local address; an address held by no interface keeps "???".
TEST(NodeStatus, LocalFactsTakeTheInterfaceMacWhenTheTextHasNone)
{
    // The loopback interface must report an all-zero hardware address; the test stops here
    // otherwise, as the expectations below rely on it.
    const QString loopbackMac = LocalIdentity::hardwareAddress(u"lo"_s);
    ASSERT_EQ(loopbackMac, u"00-00-00-00-00-00"_s);
    const QString notFound = NodeStatus::formatHostNotFound(u"127.0.0.1"_s);
    EXPECT_EQ(
        LocalNetBIOSFacts(u"127.0.0.1"_s, notFound), (NetBIOSFacts { notFound, u"???"_s, loopbackMac }));
    EXPECT_EQ(LocalNetBIOSFacts(u"192.0.2.200"_s, notFound).MACAddress, u"???"_s);
    // A MAC named in the text is taken as written, even for a local address whose interface has
    // another.
    const QString named = u"    MAC Address = 02-AA-BB-CC-DD-EE\r\n"_s;
    EXPECT_EQ(LocalNetBIOSFacts(u"127.0.0.1"_s, named).MACAddress, u"02-AA-BB-CC-DD-EE"_s);
    // With no text at all the workgroup is UNKNOWN, as GetWorkgroup gives for an empty string.
    EXPECT_EQ(LocalNetBIOSFacts(u"127.0.0.1"_s, QString()).Workgroup, u"UNKNOWN"_s);
}

} // namespace
