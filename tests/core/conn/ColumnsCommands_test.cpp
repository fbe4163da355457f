// The Columns section with a stand-in list view, and the Kill and Nuke commands.
#include <gtest/gtest.h>

#include <cerrno>

#include "ConnFixture.h"
#include "core/Columns.h"
#include "core/ConnectionCommands.h"
#include "framework/Owned.h"
#include "core/settingsfile/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSettings.h"

using namespace Qt::StringLiterals;

namespace {

// A list view's columns: created in the table's order, moved by position.
class FakeColumns final : public ColumnSink {
public:
    struct Column {
        QString caption;
        int width = 50;
        int position = 0;
    };
    // One column per table entry, in table order, each at width 50 and at the position equal to
    // its index, as a fresh list view would be.
    FakeColumns()
    {
        for (int i = 0; i < kColumnCount; ++i)
            columns.push_back({ QString::fromUtf16(ColumnInfoOf(i).caption), 50, i });
    }
    // Finds a column by caption with a linear scan; the -1 is what ColumnIndexOf reports as a
    // missing column.
    int findColumn(const QString& caption) const override
    {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].caption == caption)
                return int(i);
        return -1;
    }
    int columnWidth(int index) const override { return columns[size_t(index)].width; }
    void setColumnWidth(int index, int width) override { columns[size_t(index)].width = width; }
    int columnPosition(int index) const override { return columns[size_t(index)].position; }
    void setColumnPosition(int index, int position) override { columns[size_t(index)].position = position; }
    // Public so tests can change widths and positions as a user would and read what ApplyColumns
    // set.
    std::vector<Column> columns;
};

class ColumnsTest : public ConnFixture {
protected:
    TempHome home;
    Owned<ColumnValues> columns { DefaultColumnValues(true) }; // as the settings store owns them
    // Opens the settings key directly, so tests read and write the raw strings that SaveColumns
    // and LoadColumns use.
    Registry::RegIniFile store() const
    {
        return Registry::RegIniFile(Registry::Hive::CurrentUser, QString::fromUtf16(kSettingsKeyPath));
    }
};

TEST_F(ColumnsTest, AFreshKeyGivesTheDefaults)
{
    // Process, the last visible flag, follows table.HasAdvApi(); the loop ends with advApi false,
    // so the view applied below has Process hidden.
    for (bool advApi : { true, false }) {
        fake.advApi = advApi;
        LoadColumns(columns.get(), table.HasAdvApi(), SettingsReg());
        const std::array<bool, kColumnCount> visible { true, true, true, true, true, false, true, false,
            false, true, advApi };
        EXPECT_EQ(ColumnSettings().visible, visible);
        // "Local Addr" holds an address whole (it was 50, too narrow for one).
        EXPECT_EQ(ColumnSettings().width,
            (std::array<int, kColumnCount> { 36, 250, 60, 76, 66, 50, -2, 50, 100, 57, 75 }));
        EXPECT_EQ(
            ColumnSettings().position, (std::array<int, kColumnCount> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    }
    FakeColumns view;
    ApplyColumns(columns.get(), view);
    // A hidden column gets width 0 in the view while its stored width is kept, as the next test
    // shows.
    EXPECT_EQ(view.columns[5].width, 0); // Time hidden
    EXPECT_EQ(view.columns[6].width, -2); // Recognized sized to contents
    EXPECT_EQ(view.columns[10].width, 0); // Process hidden without owning processes
    EXPECT_EQ(view.columns[1].width, 250);
}

TEST_F(ColumnsTest, AHiddenColumnKeepsItsWidthAcrossSaves)
{
    LoadColumns(columns.get(), table.HasAdvApi(), SettingsReg());
    FakeColumns view;
    ApplyColumns(columns.get(), view);
    view.columns[1].width = 180; // the user widened Remote Addr
    ASSERT_TRUE(SaveColumns(columns.get(), &view, SettingsReg()));
    // Stored keys count from the view index less one: Remote Addr, view column 1, is saved under
    // w0.
    EXPECT_EQ(store().readString(u"Columns"_s, u"w0"_s, {}), u"180"_s);

    TestColumnSettings().visible[1] = false; // hidden from the column menu
    ApplyColumns(columns.get(), view);
    EXPECT_EQ(view.columns[1].width, 0);
    // Saving a hidden column writes its visible flag as 0 under its name but leaves w0 at 180, not
    // the view's 0.
    ASSERT_TRUE(SaveColumns(columns.get(), &view, SettingsReg()));
    EXPECT_EQ(store().readString(u"Columns"_s, u"remoteAddr"_s, {}), u"0"_s);
    EXPECT_EQ(store().readString(u"Columns"_s, u"w0"_s, {}), u"180"_s);

    // Back to defaults, then reloaded, so both the hidden flag and the kept width must come from
    // the store.
    TestColumnSettings() = DefaultColumnValues(true);
    LoadColumns(columns.get(), table.HasAdvApi(), SettingsReg());
    EXPECT_FALSE(TestColumnSettings().visible[1]);
    TestColumnSettings().visible[1] = true;
    ApplyColumns(columns.get(), view);
    // Shown again, the column gets its remembered 180 back.
    EXPECT_EQ(view.columns[1].width, 180);
}

TEST_F(ColumnsTest, PositionsFollowTheViewAndValuesAreSixteenBit)
{
    LoadColumns(columns.get(), table.HasAdvApi(), SettingsReg());
    FakeColumns view;
    ApplyColumns(columns.get(), view);
    view.columns[3].position = 0; // Remote Port dragged to the front
    view.columns[0].position = 3;
    ASSERT_TRUE(SaveColumns(columns.get(), &view, SettingsReg()));
    // View column 3 saves its position as l2; column 0's position goes under li.
    EXPECT_EQ(store().readString(u"Columns"_s, u"l2"_s, {}), u"0"_s);
    EXPECT_EQ(store().readString(u"Columns"_s, u"li"_s, {}), u"3"_s);

    Registry::RegIniFile ini = store();
    ini.writeString(u"Columns"_s, u"w3"_s, u"70000"_s);
    ini.writeString(u"Columns"_s, u"l4"_s, u"-1"_s);
    LoadColumns(columns.get(), table.HasAdvApi(), SettingsReg());
    // Key w3 loads into index 4 and l4 into index 5: 70000 - 65536 = 4464.
    EXPECT_EQ(TestColumnSettings().width[4], 4464); // 70000 as a signed 16-bit value
    EXPECT_EQ(TestColumnSettings().position[5], -1);
    EXPECT_EQ(TestColumnSettings().position[3], 0);
    FakeColumns fresh;
    ApplyColumns(columns.get(), fresh);
    // A fresh view takes the swapped order from the saved positions.
    EXPECT_EQ(fresh.columns[3].position, 0);
    EXPECT_EQ(fresh.columns[0].position, 3);
}

TEST_F(ColumnsTest, AMissingColumnIsReported)
{
    FakeColumns view;
    EXPECT_EQ(ColumnIndexOf(view, u"Status"_s), 4);
    EXPECT_TRUE(boxes.lines.isEmpty());
    EXPECT_EQ(ColumnIndexOf(view, u"Bogus"_s), -1);
    // An unknown caption gives -1 and exactly one error box, built from the caption and shown with
    // kIconError.
    EXPECT_EQ(boxes.lines, QStringList { u"Error: Col Bogusnot found! This is really bad."_s });
    EXPECT_EQ(boxes.flags(), std::vector<unsigned> { MsgBox::kIconError });
}

class CommandsTest : public ConnFixture {
protected:
    // Two established TCP rows and one UDP endpoint give three entries; the status texts of this
    // refresh are cleared so each test sees only its command's own.
    void SetUp() override
    {
        ConnFixture::SetUp();
        TestSettings().showUDPs = true;
        fake.tcp.rows = { tcp("192.168.1.2", 1000, "10.0.0.5", 80, NetTables::kTcpEstablished),
            tcp("192.168.1.2", 1001, "10.0.0.6", 443, NetTables::kTcpEstablished) };
        fake.udp.rows = { udp("0.0.0.0", 53) };
        table.RefreshConnections();
        ASSERT_EQ(ConnectionList().Count(), 3);
        statusTexts.clear();
    }
    // The window's side of the Nuke command, as the main window runs it: the question first.
    class Window final : public NukeHost {
    public:
        explicit Window(CommandsTest& test)
            : m_test(test)
        {
        }
        void begin() override { m_test.steps.push_back(u"begin"_s); }
        void afterClose() override { m_test.steps.push_back(u"events"_s); }
        void end() override { m_test.steps.push_back(u"end"_s); }
        void refresh() override
        {
            m_test.steps.push_back(u"refresh"_s);
            m_test.table.RefreshConnections();
        }
        void startTimers() override { m_test.steps.push_back(u"start"_s); }
        // Returns -1 when the question is declined, before NukeConnections runs; otherwise its
        // kill count.
        int nuke()
        {
            if (MsgBox::show(NukeQuestion(), u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
                != MsgBox::kIdOk)
                return -1;
            return NukeConnections(m_test.table, *this);
        }

    private:
        CommandsTest& m_test;
    };
    std::vector<QString> steps;
    Window window { *this };
};

TEST_F(CommandsTest, KillReportsInTheStatusBarAfterTheRefresh)
{
    int refreshes = 0;
    const auto refresh = [&] {
        ++refreshes;
        table.RefreshConnections();
    };
    // With no selection: false, no refresh and no status text.
    EXPECT_FALSE(KillSelectedConnection(table, nullptr, refresh));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(statusTexts.isEmpty());

    EXPECT_TRUE(KillSelectedConnection(table, ConnectionList().Items(0), refresh));
    EXPECT_EQ(refreshes, 1);
    // The success text names the remote address and comes after the single refresh.
    EXPECT_EQ(statusTexts.last(), u"Successfully killed 10.0.0.5"_s);
    EXPECT_EQ(ConnectionList().Count(), 2); // the refresh dropped it

    // Every close fails with EPERM from here on, so the kill returns false.
    fake.closeError = EPERM;
    EXPECT_FALSE(KillSelectedConnection(table, ConnectionList().Items(0), refresh));
    // The text says why: the capability the kernel asks for.
    EXPECT_EQ(statusTexts.last(), u"Couldn't kill 10.0.0.6: needs CAP_NET_ADMIN"_s);
}

TEST_F(CommandsTest, NukeCancelledChangesNothing)
{
    boxes.answer = MsgBox::kIdCancel;
    // Cancel stops before any close, host step or status text, leaving all three entries.
    EXPECT_EQ(window.nuke(), -1);
    EXPECT_EQ(boxes.lines,
        QStringList {
            u"Confirm: Quorvel will kill every established connection. Are you sure you want to do this?"_s });
    EXPECT_EQ(boxes.flags(), std::vector<unsigned> { MsgBox::kOkCancel | MsgBox::kIconExclamation });
    EXPECT_TRUE(fake.closed.empty());
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(ConnectionList().Count(), 3);
}

TEST_F(CommandsTest, NukeClosesEveryEntryItCan)
{
    // Two TCP entries close and the UDP endpoint does not; afterClose runs three times, as many as
    // the progress texts 0/2 to 2/2, then end, refresh and timers follow, and the total of 3
    // counts the UDP entry too.
    EXPECT_EQ(window.nuke(), 2);
    EXPECT_EQ(fake.closed.size(), 2u);
    EXPECT_EQ(steps,
        (std::vector<QString> {
            u"begin"_s, u"events"_s, u"events"_s, u"events"_s, u"end"_s, u"refresh"_s, u"start"_s }));
    EXPECT_EQ(statusTexts,
        (QStringList { u"Nuking: [0/2]"_s, u"Nuking: [1/2]"_s, u"Nuking: [2/2]"_s, u"Checking TCP..."_s,
            u"Checking UDP..."_s, u"Sorting..."_s, u"Last Refresh:   7:00:00 PM"_s,
            u"Nuke complete: Killed 2 out of 3"_s }));
    EXPECT_EQ(ConnectionList().Count(), 1); // the UDP endpoint stays
}

TEST_F(CommandsTest, NukeRefusedForWantOfTheCapabilitySaysSo)
{
    fake.closeError = EPERM;
    // No close succeeds, so the count is 0 and the needed capability is appended to the summary.
    EXPECT_EQ(window.nuke(), 0);
    EXPECT_EQ(statusTexts.last(), u"Nuke complete: Killed 0 out of 3: needs CAP_NET_ADMIN"_s);
}

} // namespace
