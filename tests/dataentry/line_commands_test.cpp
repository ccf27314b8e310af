// The line commands over the example school: what each command does to the
// rows of the current table and to the model's slots, the deposit they move
// rows through, the commands enabled after each, and the refusals that
// change nothing (a deposit of another table's shape, no free slot left).

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "dataentry/departments.h"
#include "dataentry/deposit.h"
#include "dataentry/find_replace.h"
#include "dataentry/line_commands.h"
#include "frame_fixture.h"
#include "generation/run.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "tables/copy_subject_lines.h"

namespace zw::test {
namespace {

using C = EditCommand;

// Stands in for the grid window. A test puts record numbers in `selection`, in the order they were
// picked, and then calls core->SelectionChanged with their number, since filling the list tells
// the core nothing. SelectedRecords hands out a copy, so a command can clear the selection while
// it still walks the records it asked for.
class FakeGrid : public GridAccess {
public:
    std::vector<uint32_t> SelectedRecords() override { return selection; }
    void ClearSelection() override { selection.clear(); }
    void SetSelectedField(const std::string& f) override { field = f; }
    std::string SelectedField() override { return field; }
    void Repaint() override { ++repaints; }
    std::vector<uint32_t> selection;
    std::string field = "ASIG";
    int repaints = 0;
};

// One row of a table, every field as text.
using Row = std::vector<std::string>;

// Fixture for the line commands: a frame over the example school, the fake grid and the commands
// bound to both. The helpers read rows by record number and tie a row to the model through its ID
// field, so a test can state what happened in the table and in the slot behind it.
struct LineCommandsTest : FrameTest {
    FakeGrid grid;
    std::unique_ptr<LineCommands> commands;

    void StartOn(DataPage page)
    {
        // Order matters: the commands are built on the core, so the frame comes first, and the
        // handlers are in place before the page opens.
        StartWithExample();
        commands = std::make_unique<LineCommands>(*core, grid);
        commands->InstallHandlers();
        core->ChangePage(page);
    }
    void TearDown() override
    {
        // The commands were built on the core and go before the base class takes the frame down.
        commands.reset();
        FrameTest::TearDown();
    }
    dbf::Cursor& Lines() { return dm->TablaAsig; }

    std::set<C> Enabled()
    {
        std::set<C> on;
        for (const EditCommandInfo& info : DataEditCommands())
            if (core->Commands().Enabled(info.command))
                on.insert(info.command);
        return on;
    }
    // Every row of a table in its order, every field.
    std::vector<Row> AllRows(dbf::Cursor& c)
    {
        std::vector<Row> rows;
        // Values are read by record number from a snapshot of the order, so the cursor stays on
        // its row. The copy test relies on this: it compares the whole table and then expects the
        // current record unchanged.
        for (uint32_t rec : RowSnapshot(c)) {
            Row r;
            for (int i = 0; i < c.FieldCount(); ++i)
                r.push_back(c.ValueAt(rec, i));
            rows.push_back(std::move(r));
        }
        return rows;
    }
    Row Current(dbf::Cursor& c)
    {
        Row r;
        for (int i = 0; i < c.FieldCount(); ++i)
            r.push_back(c.ValueAt(static_cast<uint32_t>(c.RecNo()), i));
        return r;
    }
    // A row without the fields the commands give anew (N, ID) and the ones
    // the line's read writes back.
    Row Contents(dbf::Cursor& c, const Row& r, const std::set<std::string>& also = {})
    {
        // Fields keep their table order, so two results compare place by place as long as both
        // were made with the same `also`. The replicate test passes PROF there, because the
        // teacher is what differs between the copies.
        Row out;
        for (int i = 0; i < c.FieldCount(); ++i) {
            const std::string name = c.FieldDefAt(i).name;
            // The numbers of the teacher, group and room the line's read
            // writes back are left out.
            if (name != "N" && name != "N2" && name != "ID" && name != "PROFN" && name != "GRUPN" &&
                name != "AULAN" && !also.contains(name))
                out.push_back(r[static_cast<size_t>(i)]);
        }
        return out;
    }
    int FieldIndex(dbf::Cursor& c, const char* name) { return c.FieldByName(name).Index(); }
    // ID is the index of the model slot behind the row, a line or a subject name depending on the
    // table. It is how the tests get from a row to the model, and it can change when a line is
    // taken out and put back.
    int32_t IdOf(dbf::Cursor& c, uint32_t rec) { return LeadingNumber(c.ValueAt(rec, FieldIndex(c, "ID"))); }
    // N is the place in the table's order. A pasted row takes the N of the line it is pasted on,
    // so equal values can stand side by side.
    int32_t NOf(dbf::Cursor& c, uint32_t rec) { return LeadingNumber(c.ValueAt(rec, FieldIndex(c, "N"))); }
    // The record number at a position of the table's order.
    uint32_t At(dbf::Cursor& c, size_t position) { return RowSnapshot(c).at(position); }
    // Makes the row at `position` current: its contents, its ID, and how
    // many rows the table has.
    struct RowBefore {
        Row contents;
        int32_t id = 0;
        size_t rows = 0;
    };
    RowBefore GoToRow(dbf::Cursor& c, size_t position)
    {
        const uint32_t rec = At(c, position);
        c.GotoRecNo(rec);
        return {Contents(c, Current(c)), IdOf(c, rec), RowSnapshot(c).size()};
    }

    // The subject name of the first line, its references moved to another
    // name everywhere the model keeps one, over a session table of four
    // sessions named after the other name but for the last one, which names
    // it (`lastUses`) or not; its row of the names table is made current.
    // kNone when the name is not named so alone.
    int32_t IsolateName(bool lastUses)
    {
        const int32_t name = m.SubjectAssignments[0].subjectName;
        // A second name takes over the references; without one in use the isolation cannot be
        // made, and the ASSERT_NE in the calling test stops it.
        int32_t other = kNone;
        for (int32_t i = 0; i < SubjectNamesInUse(m) && other == kNone; ++i)
            if (i != name && m.SubjectNames[static_cast<size_t>(i)].id != kNone)
                other = i;
        if (other == kNone)
            return kNone;
        // A line can name a subject twice, as its subject and as its activity, and both have to be
        // moved or the name stays in use through the line.
        for (SubjectAssignment& a : m.SubjectAssignments) {
            if (a.subjectName == name)
                a.subjectName = other;
            if (a.activity == name)
                a.activity = other;
        }
        for (SubjectTeacherRow& r : m.SubjectTeacherRows)
            if (r.subjectName == name)
                r.subjectName = other;
        for (Session& s : m.Sessions)
            if (s.subjectName == name)
                s.subjectName = other;
        // LastSession is the index of the last session, not a count: 3 leaves sessions 0 to 3.
        // With `lastUses` the name sits at index 3, the one a loop running to i < LastSession
        // would pass over.
        m.LastSession = 3;
        for (int32_t s = 0; s <= m.LastSession; ++s)
            m.Sessions[static_cast<size_t>(s)].subjectName = other;
        if (lastUses)
            m.Sessions[static_cast<size_t>(m.LastSession)].subjectName = name;
        // Exactly the last session names it, or none; no line or row does.
        std::vector<int32_t> users;
        // Searches the whole vector, beyond LastSession too, and after it the lines and the
        // teacher rows. The name is returned only when it is used exactly as asked, so a question
        // asked or not asked later has one possible cause.
        for (size_t s = 0; s < m.Sessions.size(); ++s)
            if (m.Sessions[s].subjectName == name)
                users.push_back(static_cast<int32_t>(s));
        if (users != (lastUses ? std::vector<int32_t>{m.LastSession} : std::vector<int32_t>{}))
            return kNone;
        for (const SubjectAssignment& a : m.SubjectAssignments)
            if (a.subjectName == name || a.activity == name)
                return kNone;
        for (const SubjectTeacherRow& r : m.SubjectTeacherRows)
            if (r.subjectName == name)
                return kNone;
        dbf::Cursor& t = dm->TablaNomAsg;
        // The table row is found by slot, because rows need not be in slot order, and is left
        // current: the tests suppress the current row.
        for (uint32_t rec : RowSnapshot(t))
            if (IdOf(t, rec) == name) {
                t.GotoRecNo(rec);
                return name;
            }
        return kNone;
    }

    // The model's lines as records.
    std::vector<SubjectAssignment> ModelLines() { return m.SubjectAssignments; }
    // Every slot taken but the `free` lowest of those now free.
    void FillLineSlots(int32_t free)
    {
        // Walks the slots upwards and leaves the first `free` empty ones alone; the other empty
        // ones get an id and a text but no table row. Slots taken earlier are skipped, so calls
        // with 2, then 1, then 0 take one slot more each time, and the lowest free slot goes last.
        int32_t left = free;
        for (int32_t i = 0; i < MaxSubjectAssignments; ++i) {
            SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
            if (a.id != kNone)
                continue;
            if (left > 0) {
                --left;
                continue;
            }
            a.id = i;
            CopyText(a.ASIG, "X");
        }
        // The count is raised to the limit so that the filler lines fall inside the range the
        // model counts.
        m.SubjectAssignmentCount = MaxSubjectAssignments;
    }
};

// ---- The deposit ----------------------------------------------------------------------------------

TEST_F(FrameTest, TheDepositTakesTheShapeByPositionNotByName)
{
    auto make = [this](const char* name, std::vector<dbf::FieldDef> fields) {
        dbf::TableDef def;
        def.fields = std::move(fields);
        EXPECT_TRUE(dm->Engine().CreateTable(dm->Database.name, name, def));
        auto c = std::make_unique<dbf::Cursor>(dm->Engine(), dm->Database.name, name);
        EXPECT_TRUE(c->Open());
        return c;
    };
    // The other tables differ from the first in one respect each: the names, a width of 11 for 10,
    // a character field for the number. Types and widths make the shape, so the renamed table is
    // the one that fits.
    auto a = make("shapea", {dbf::CharField("ABREV", 10), dbf::ShortIntField("N")});
    auto renamed = make("shapeb", {dbf::CharField("OTRO", 10), dbf::ShortIntField("M")});
    auto wider = make("shapec", {dbf::CharField("ABREV", 11), dbf::ShortIntField("N")});
    auto retyped = make("shaped", {dbf::CharField("ABREV", 10), dbf::CharField("N", 6)});
    EXPECT_TRUE(SameShape(*a, *renamed));
    EXPECT_FALSE(SameShape(*a, *wider));
    EXPECT_FALSE(SameShape(*a, *retyped));

    DepositTable deposit(dm->Engine());
    EXPECT_FALSE(deposit.Matches(*a)); // no file yet
    ASSERT_TRUE(a->Append());
    // The apostrophe has to come through two copies unchanged, into the deposit and out again.
    a->FieldByName("ABREV").SetAsString("O'Neil");
    a->FieldByName("N").SetAsInteger(7);
    ASSERT_TRUE(a->Post());
    ASSERT_TRUE(deposit.Prepare(*a));
    ASSERT_TRUE(deposit.Append(*a));
    EXPECT_TRUE(deposit.Matches(*renamed));
    EXPECT_FALSE(deposit.Matches(*wider));
    // A row passes by position into a table whose names differ.
    deposit.Table()->GotoRecNo(deposit.Rows().front());
    ASSERT_TRUE(renamed->Append());
    // CopyRowValues fills the row under edit, so the target is put in Append before it and posted
    // after; the source must already stand on the row wanted.
    ASSERT_TRUE(CopyRowValues(*deposit.Table(), *renamed));
    ASSERT_TRUE(renamed->Post());
    EXPECT_EQ(FieldText(*renamed, "OTRO"), "O'Neil");
    EXPECT_EQ(FieldInteger(*renamed, "M"), 7);
    // The file stays for the next run; another shape makes it again, empty.
    deposit.Close();
    DepositTable later(dm->Engine());
    EXPECT_TRUE(later.Matches(*a));
    ASSERT_TRUE(later.Prepare(*wider));
    EXPECT_TRUE(later.Rows().empty());
    EXPECT_TRUE(later.Matches(*wider));
}

TEST_F(LineCommandsTest, APasteFromADepositOfAnotherTableIsRefusedAndChangesNothing)
{
    StartOn(DataPage::AsigProf);
    dm->TablaAsigProf.First();
    // One row of another table's shape goes into the deposit first; it is still there when the
    // page changes to the lines.
    grid.selection = {static_cast<uint32_t>(dm->TablaAsigProf.RecNo())};
    core->SelectionChanged(1);
    commands->CopyRows();
    ASSERT_EQ(commands->Deposit().Rows().size(), 1u);

    core->ChangePage(DataPage::Asig);
    Lines().First();
    // Table, model lines and count are taken after the page change, so that whatever the change
    // itself writes is not blamed on the paste.
    const auto rows = AllRows(Lines());
    const auto lines = ModelLines();
    const int32_t count = m.SubjectAssignmentCount;
    host.shown.clear();
    EXPECT_FALSE(commands->DepositMatchesTable());
    commands->PasteRows();
    commands->RecoverRows();
    EXPECT_EQ(AllRows(Lines()), rows);
    EXPECT_EQ(ModelLines(), lines);
    EXPECT_EQ(m.SubjectAssignmentCount, count);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_NE(host.shown[0].find("otra estructura"), std::string::npos);
}

// ---- Cut, copy, paste, delete ---------------------------------------------------------------------

TEST_F(LineCommandsTest, CutLinesComeBackBeforeTheLinePastedOnWithNewSlotsAndCanBePastedAgain)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    const size_t before = RowSnapshot(t).size();
    // Three lines from the middle, selected out of order.
    grid.selection = {At(t, 12), At(t, 10), At(t, 11)};
    std::vector<Row> cut;
    std::vector<int32_t> cutIds;
    for (uint32_t rec : grid.selection) {
        // Contents and slots are noted in selection order, since the deposit keeps that order and
        // the paste is compared with it row by row. This has to happen before the cut, which frees
        // the slots.
        t.GotoRecNo(rec);
        cut.push_back(Contents(t, Current(t)));
        cutIds.push_back(IdOf(t, rec));
    }
    // The current row is moved off the selection, so a cut that followed the cursor instead of the
    // selection would take the wrong line.
    t.GotoRecNo(At(t, 0));
    core->SelectionChanged(3);
    EXPECT_TRUE(core->Commands().Enabled(C::Cut));

    m.DataModified = 0;
    commands->CutRows();
    EXPECT_EQ(RowSnapshot(t).size(), before - 3);
    for (int32_t id : cutIds)
        EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(id)].id, kNone) << id;
    EXPECT_TRUE(grid.selection.empty());
    EXPECT_EQ(m.DataModified, 1);
    std::set<C> on = Enabled();
    EXPECT_TRUE(on.contains(C::Paste));
    for (C c : {C::Cut, C::Copy, C::Recover, C::SendToDepart})
        EXPECT_FALSE(on.contains(c)) << static_cast<int>(c);

    // Pasted on the line at position 20: the three come back before it, in
    // the order they were selected, with its N.
    const uint32_t anchor = At(t, 20);
    t.GotoRecNo(anchor);
    const int32_t n = NOf(t, anchor);
    const Row anchorRow = Contents(t, Current(t));
    commands->PasteRows();
    EXPECT_EQ(RowSnapshot(t).size(), before);
    std::set<int32_t> ids;
    // Positions 20, 21 and 22 now hold the pasted rows, and the line pasted on has moved to 23.
    // The slots are gathered in a set because their values are not fixed, but three rows must give
    // three different ones.
    for (size_t i = 0; i < 3; ++i) {
        const uint32_t rec = At(t, 20 + i);
        t.GotoRecNo(rec);
        EXPECT_EQ(Contents(t, Current(t)), cut[i]) << i;
        EXPECT_EQ(NOf(t, rec), n);
        const int32_t id = IdOf(t, rec);
        ids.insert(id);
        ASSERT_TRUE(id >= 0 && id < MaxSubjectAssignments);
        // Read into its slot at once.
        EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(id)].id, id);
        EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(id)].ASIG), FieldText(t, "ASIG"));
    }
    EXPECT_EQ(ids.size(), 3u);
    t.GotoRecNo(At(t, 23));
    EXPECT_EQ(Contents(t, Current(t)), anchorRow);
    EXPECT_TRUE(core->Commands().Enabled(C::Paste));

    // Again: three more, with three slots more.
    t.GotoRecNo(At(t, 0));
    commands->PasteRows();
    EXPECT_EQ(RowSnapshot(t).size(), before + 3);
    // Rows and slots are counted over the whole table: after a cut of three and two pastes of
    // three there are before + 3 rows, and a slot given twice would leave the set smaller.
    std::set<int32_t> all;
    for (uint32_t rec : RowSnapshot(t))
        all.insert(IdOf(t, rec));
    EXPECT_EQ(all.size(), before + 3) << "every row keeps a slot of its own";
}

TEST_F(LineCommandsTest, CopyKeepsTheRowsAndTheSelectionAndDeleteFreesTheSlots)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    const auto rows = AllRows(t);
    grid.selection = {At(t, 3), At(t, 4)};
    core->SelectionChanged(2);
    // Outside the two selected rows, so the check after the copy shows the cursor ended where it
    // was.
    t.GotoRecNo(At(t, 7));
    // Switched on by hand so that the copy can be seen to switch it off.
    core->Commands().Set(C::Recover, true);
    commands->CopyRows();
    EXPECT_EQ(AllRows(t), rows);
    EXPECT_EQ(grid.selection.size(), 2u);
    EXPECT_EQ(t.RecNo(), At(t, 7));
    EXPECT_EQ(commands->Deposit().Rows().size(), 2u);
    EXPECT_TRUE(Enabled().contains(C::Paste));
    EXPECT_FALSE(Enabled().contains(C::Recover));

    // Read before the delete, after which positions 3 and 4 belong to other lines.
    const int32_t a = IdOf(t, At(t, 3)), b = IdOf(t, At(t, 4));
    m.DataModified = 0;
    commands->DeleteRows();
    EXPECT_EQ(RowSnapshot(t).size(), rows.size() - 2);
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(a)].id, kNone);
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(b)].id, kNone);
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_TRUE(grid.selection.empty());
    const std::set<C> on = Enabled();
    // Paste goes off as well, though two rows were copied into the deposit just before.
    for (C c : {C::Cut, C::Copy, C::Paste, C::Recover, C::SendToDepart})
        EXPECT_FALSE(on.contains(c)) << static_cast<int>(c);
    EXPECT_TRUE(on.contains(C::Insert));
}

// ---- Insert, suppress, recover, duplicate -----------------------------------------------------------

TEST_F(LineCommandsTest, AnInsertedLineTakesThePlaceOfTheLineItWasInsertedBefore)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    const uint32_t anchor = At(t, 5);
    t.GotoRecNo(anchor);
    const int32_t n = NOf(t, anchor);
    grid.field = "ASIG";
    commands->InsertRow();
    // The new row is open but not posted, and holds the N of the line it stands before. Posting
    // settles the order: the new line is at position 5 and the old one moves to position 6 with n
    // + 1.
    ASSERT_EQ(t.State(), dbf::CursorState::Insert);
    EXPECT_EQ(grid.field, "EDIFICIO");
    EXPECT_EQ(FieldInteger(t, "N"), n);
    t.FieldByName("ASIG").SetAsString("NUEVA");
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(FieldText(t, "ASIG"), "NUEVA");
    EXPECT_EQ(t.RecNo(), At(t, 5));
    EXPECT_EQ(NOf(t, At(t, 6)), n + 1);
}

TEST_F(LineCommandsTest, ASuppressedLineIsRecoveredElsewhereWithANewSlot)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    const auto [contents, id, before] = GoToRow(t, 2);
    commands->SuppressRows(true);
    EXPECT_EQ(RowSnapshot(t).size(), before - 1);
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(id)].id, kNone);
    EXPECT_TRUE(Enabled().contains(C::Recover));
    EXPECT_TRUE(host.shown.empty()) << "a line is suppressed without a question";

    const uint32_t anchor = At(t, 30);
    t.GotoRecNo(anchor);
    const int32_t n = NOf(t, anchor);
    commands->RecoverRows();
    EXPECT_EQ(RowSnapshot(t).size(), before);
    const uint32_t back = At(t, 30);
    t.GotoRecNo(back);
    EXPECT_EQ(Contents(t, Current(t)), contents);
    EXPECT_EQ(NOf(t, back), n);
    const int32_t newId = IdOf(t, back);
    // A slot in use holds its own index as id and a free one holds kNone, so this shows the row
    // came back into a slot that was read for it.
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(newId)].id, newId);
    // Only the first deposit row comes back, once per recover.
    commands->RecoverRows();
    EXPECT_EQ(RowSnapshot(t).size(), before + 1);
}

TEST_F(LineCommandsTest, ASubjectNameInUseIsSuppressedOnlyAfterTheQuestion)
{
    StartOn(DataPage::NomAsg);
    dbf::Cursor& t = dm->TablaNomAsg;
    const int32_t lineName = m.SubjectAssignments[0].subjectName;
    // The row is sought by abbreviation because the table's order need not follow the slots of the
    // names.
    ASSERT_TRUE(GoTo(t, "ABREV", std::string(TextOf(m.SubjectNames[static_cast<size_t>(lineName)].ABREV))));
    const auto rows = AllRows(t);
    const auto names = m.SubjectNames;
    host.answer = IDNO;
    commands->SuppressRows(true);
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(AllRows(t), rows);
    EXPECT_EQ(m.SubjectNames, names);

    // The same command on the same row: a Yes removes the row, frees the name's slot and sets the
    // line's reference to kNone.
    host.answer = IDYES;
    commands->SuppressRows(true);
    EXPECT_EQ(RowSnapshot(t).size(), rows.size() - 1);
    EXPECT_EQ(m.SubjectNames[static_cast<size_t>(lineName)].id, kNone);
    EXPECT_EQ(m.SubjectAssignments[0].subjectName, kNone) << "the lines let go of the name";
    EXPECT_FALSE(Enabled().contains(C::Recover)) << "a subject name is not recovered";
}

// A subject name that only the last session of the session table names is
// in use: its suppression asks first, and "No" changes nothing. The twin,
// named by no session, goes without a question.
TEST_F(LineCommandsTest, ANameOnlyTheLastSessionUsesIsInUse)
{
    StartOn(DataPage::NomAsg);
    dbf::Cursor& t = dm->TablaNomAsg;
    const int32_t name = IsolateName(true);
    ASSERT_NE(name, kNone);
    const auto rows = AllRows(t);
    const auto names = m.SubjectNames;
    host.answer = IDNO;
    commands->SuppressRows(true);
    EXPECT_EQ(host.shown.size(), 1u) << "asked before suppressing a name in use";
    EXPECT_EQ(AllRows(t), rows);
    EXPECT_EQ(m.SubjectNames, names);
}

TEST_F(LineCommandsTest, ANameNoSessionUsesGoesWithoutAQuestion)
{
    StartOn(DataPage::NomAsg);
    dbf::Cursor& t = dm->TablaNomAsg;
    const int32_t name = IsolateName(false);
    ASSERT_NE(name, kNone);
    const size_t before = RowSnapshot(t).size();
    // A No is ready for a question that must not come: if one were asked, the row would stay and
    // the count would fail.
    host.answer = IDNO;
    commands->SuppressRows(true);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(RowSnapshot(t).size(), before - 1);
    EXPECT_EQ(m.SubjectNames[static_cast<size_t>(name)].id, kNone);
}

TEST_F(LineCommandsTest, ADuplicatedLineIsTwoLinesWithNewSlots)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    const auto [contents, id, before] = GoToRow(t, 4);
    // Duplicating puts the line back twice in fresh slots and frees the one it had. That is why
    // the command needs two free slots and not one, as the test without free slots shows.
    commands->DuplicateRow();
    EXPECT_EQ(RowSnapshot(t).size(), before + 1);
    std::set<int32_t> ids;
    for (size_t i : {size_t{4}, size_t{5}}) {
        const uint32_t r = At(t, i);
        t.GotoRecNo(r);
        EXPECT_EQ(Contents(t, Current(t)), contents) << i;
        ids.insert(IdOf(t, r));
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_FALSE(ids.contains(id));
    for (int32_t i : ids)
        EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(i)].id, i);
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(id)].id, kNone);
}

// ---- Replicate ------------------------------------------------------------------------------------

TEST_F(LineCommandsTest, ALineReplicatedToEveryTeacherGoesToEachOtherTeacherOnce)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    // A line of a real teacher.
    for (uint32_t rec : RowSnapshot(t)) {
        t.GotoRecNo(rec);
        // Resource numbers below kSeveral are real teachers. The loop leaves the cursor on the
        // first line of such a teacher, which ReplicateRow then works on.
        if (FindResourceByName(m, m.Teachers, FieldText(t, "PROF"), -1) < kSeveral)
            break;
    }
    const std::string own = FieldText(t, "PROF");
    // The teacher and its number are the copy's own.
    const std::set<std::string> teacher{"PROF"};
    const Row contents = Contents(t, Current(t), teacher);
    // Counted from the model with the same test for a real teacher, to get the number of copies
    // expected: one for every real teacher but the line's own.
    int teachers = 0;
    for (int32_t i = 0; i < m.Teachers.Count; ++i)
        teachers += m.Teachers[static_cast<size_t>(i)].id < kSeveral;
    ASSERT_GT(teachers, 20);
    const size_t before = RowSnapshot(t).size();
    const int32_t n = FieldInteger(t, "N");
    commands->ReplicateRow(1);
    ASSERT_EQ(RowSnapshot(t).size(), before + static_cast<size_t>(teachers - 1));
    // The new lines: one per other teacher, the rest of the line as it was.
    std::multiset<std::string> named;
    for (uint32_t rec : RowSnapshot(t)) {
        t.GotoRecNo(rec);
        // New lines are recognised by their contents without the teacher, because their places in
        // the order are not assumed. The slot must hold the same teacher as the row.
        if (Contents(t, Current(t), teacher) == contents && FieldText(t, "PROF") != own) {
            named.insert(FieldText(t, "PROF"));
            EXPECT_EQ(FieldInteger(t, "N"), n);
            const int32_t id = FieldInteger(t, "ID");
            EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(id)].PROF), FieldText(t, "PROF"));
        }
    }
    EXPECT_EQ(named.size(), static_cast<size_t>(teachers - 1));
    // A set drops repeats, so equal sizes mean no teacher was named twice.
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), named.size());
    EXPECT_FALSE(named.contains(own));
}

// ---- Rows that leave a filtered grid --------------------------------------------------------------

// What the data file keeps of a line, as text.
std::string Kept(const SubjectAssignment& a)
{
    // A bar ends each text, so AB with C and A with BC give AB|C| and A|BC|. No slot or N goes in,
    // which lets a copy be compared with the line it was made from.
    std::string s;
    for (std::string_view v : {TextOf(a.ASIG), TextOf(a.GRUP), TextOf(a.PROF), TextOf(a.AULA[0]), TextOf(a.NHORAS),
                               TextOf(a.SESI)})
        s += std::string(v) + "|";
    return s + std::to_string(a.NALUM);
}
std::string Kept(const DepartmentLine& d)
{
    std::string s;
    for (std::string_view v : {TextOf(d.DEPART), TextOf(d.ASIG), TextOf(d.NIVEL), TextOf(d.CURSO), TextOf(d.NHORAS),
                               TextOf(d.SESI)})
        s += std::string(v) + "|";
    return s + std::to_string(d.NGRUPOS);
}
// The lines and department lines in use, by slot.
std::map<std::pair<int, int32_t>, std::string> KeptLines(const Model& x)
{
    // The key is the kind, 0 for lines and 1 for department lines, and the slot, so slot 4 of both
    // can be held side by side. A slot counts as used when its id equals its index.
    std::map<std::pair<int, int32_t>, std::string> out;
    for (int32_t i = 0; i < x.SubjectAssignmentCount; ++i)
        if (x.SubjectAssignments[static_cast<size_t>(i)].id == i)
            out[{0, i}] = Kept(x.SubjectAssignments[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < x.DepartmentLineCount; ++i)
        if (x.DepartmentLines[static_cast<size_t>(i)].id == i)
            out[{1, i}] = Kept(x.DepartmentLines[static_cast<size_t>(i)]);
    return out;
}

// A row added to a filtered grid drops out of view when its values do not match the filter, so a
// command still writing to the current row could hit a neighbour. Each case filters the grid, runs
// one adding command and then looks, in the model and in the file read back, for a new row without
// its own values and for an old row that was written over.
TEST_F(LineCommandsTest, RowsAddedToAFilteredGridThatLeaveItAreKeptAsAddedAndTheirNeighboursToo)
{
    dbf::Cursor& t = Lines();
    std::unique_ptr<DepartmentPlanning> planning;
    DepartmentView departView;
    // The lines grid shown through one combo filter.
    const auto filter = [&](LineFilter f, const std::string& value) {
        // The former filters are cleared first, since one left by an earlier step would narrow the
        // grid further. Two rows are needed because the cases work at position 1.
        view.filters = {};
        view.filters[static_cast<size_t>(f)] = value;
        core->LineFilterChanged();
        ASSERT_TRUE(t.Filtered());
        ASSERT_GE(t.RecordCount(), 2);
    };
    // Gives a copy of the slot, so values noted before a command do not change with it.
    const auto line = [&](int32_t id) { return m.SubjectAssignments[static_cast<size_t>(id)]; };
    // Two subjects of several lines each.
    std::string first, second;
    const auto subjects = [&] {
        std::map<std::string, int> counts;
        for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
            ++counts[std::string(TextOf(line(i).ASIG))];
        // The map runs in sorted order: the first subject with three lines or more goes to
        // `first`, and each later one overwrites `second`, which ends with the last. With counts A
        // 3, B 1, C 5, D 4 they are A and D.
        for (const auto& [subject, n] : counts)
            if (n >= 3)
                (first.empty() ? first : second) = subject;
        ASSERT_FALSE(second.empty());
    };
    // A copy of `a` for every other real teacher (or group).
    const auto replicas = [&](const SubjectAssignment& a, bool teachers) {
        // Works out what the command should add: the line with its teacher or group changed to
        // each other real one. The line's own is left out, as are entries from kSeveral up.
        std::vector<std::string> out;
        const ResourceTable& r = teachers ? m.Teachers : m.Groups;
        for (int32_t i = 0; i < r.Count; ++i) {
            const std::string abbreviation(TextOf(r[static_cast<size_t>(i)].ABREV));
            if (r[static_cast<size_t>(i)].id >= kSeveral || abbreviation == TextOf(teachers ? a.PROF : a.GRUP))
                continue;
            SubjectAssignment copy = a;
            CopyText(teachers ? copy.PROF : copy.GRUP, abbreviation);
            out.push_back(Kept(copy));
        }
        return out;
    };
    // A line of a real teacher under the filter, made current.
    const auto realTeacherLine = [&]() -> SubjectAssignment {
        for (uint32_t rec : RowSnapshot(t)) {
            t.GotoRecNo(rec);
            if (FindResourceByName(m, m.Teachers, FieldText(t, "PROF"), -1) < kSeveral)
                return line(FieldInteger(t, "ID"));
        }
        // An ASSERT returns without a value and will not compile in a function that gives one
        // back, so the failure is recorded and an empty line returned.
        ADD_FAILURE() << "no line of a real teacher";
        return {};
    };
    // Departments D1 (two lines) and D2 (one), the departments page on D1.
    const auto departments = [&] {
        const auto add = [&](int32_t slot, const char* dep, const char* asig, const char* curso) {
            DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(slot)];
            // Starts from an empty line so that nothing of the slot's former contents stays. The
            // count follows the slot, so slots are to be filled in order from 0.
            d = EmptyDepartmentLine();
            d.id = slot;
            CopyText(d.DEPART, dep);
            CopyText(d.ASIG, asig);
            CopyText(d.NIVEL, "ESO");
            CopyText(d.CURSO, curso);
            CopyText(d.NHORAS, "3");
            CopyText(d.SESI, "111");
            d.NGRUPOS = slot + 1;
            m.DepartmentLineCount = slot + 1;
        };
        add(0, "D1", first.c_str(), "1");
        add(1, "D1", second.c_str(), "2");
        add(2, "D2", second.c_str(), "3");
        planning = std::make_unique<DepartmentPlanning>(*core, departView);
        for (const char* dep : {"D1", "D2"}) {
            RowWriter w(dm->TablaDepart);
            w.Append();
            w.Text("DEP", dep);
            w.Post();
            ASSERT_TRUE(w.ok());
        }
        // The model's department lines become table rows before the page opens. The index has to
        // be DEP before FindKey, which looks the key up in the current index; with D1 found, its
        // two lines are the ones shown.
        planning->WriteAsigDepartTable();
        core->ChangePage(DataPage::Depart);
        ASSERT_TRUE(dm->TablaDepart.SetIndex("DEP"));
        ASSERT_TRUE(dm->TablaDepart.FindKey("D1"));
        ASSERT_EQ(dm->TablaAsigDepart.RecordCount(), 2);
    };
    const auto select = [&](dbf::Cursor& c, std::vector<size_t> positions) {
        grid.selection.clear();
        for (size_t p : positions)
            grid.selection.push_back(At(c, p));
        core->SelectionChanged(static_cast<int>(positions.size()));
    };

    struct Case {
        const char* name;
        DataPage page;
        // Filters the grid and readies the command; the values of the rows
        // it will add.
        std::function<std::vector<std::string>()> ready;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"paste", DataPage::Asig,
         [&] {
             filter(LineFilter::Asig, first);
             select(t, {0, 1});
             commands->CopyRows();
             std::vector<std::string> kept{Kept(line(IdOf(t, At(t, 0)))), Kept(line(IdOf(t, At(t, 1))))};
             filter(LineFilter::Asig, second);
             t.GotoRecNo(At(t, 1));
             return kept;
         },
         [&] { commands->PasteRows(); }},
        {"recover", DataPage::Asig,
         [&] {
             filter(LineFilter::Asig, first);
             t.GotoRecNo(At(t, 1));
             const std::vector<std::string> kept{Kept(line(FieldInteger(t, "ID")))};
             // Done here and not in the command, so the freed slot is missing from the lines noted
             // before the command, and the recovered line counts as new even if it gets the same
             // slot.
             commands->SuppressRows(false);
             filter(LineFilter::Asig, second);
             t.GotoRecNo(At(t, 1));
             return kept;
         },
         [&] { commands->RecoverRows(); }},
        {"replicate to the teachers", DataPage::Asig,
         [&] {
             filter(LineFilter::Prof, std::string(TextOf(line(0).PROF)));
             return replicas(realTeacherLine(), true);
         },
         [&] { commands->ReplicateRow(1); }},
        {"replicate to the groups", DataPage::Asig,
         [&] {
             filter(LineFilter::Grup, std::string(TextOf(line(0).GRUP)));
             t.GotoRecNo(At(t, 1));
             return replicas(line(FieldInteger(t, "ID")), false);
         },
         [&] { commands->ReplicateRow(2); }},
        {"a department line", DataPage::NomAsg,
         [&] {
             departments();
             dbf::Cursor& d = dm->TablaAsigDepart;
             select(d, {1});
             commands->CopyRows();
             const std::vector<std::string> kept{Kept(m.DepartmentLines[static_cast<size_t>(IdOf(d, At(d, 1)))])};
             // The copied line belongs to D1 and is pasted while D2 is shown. It is expected to
             // keep D1, so it does not belong in the grid it is pasted into.
             EXPECT_EQ(kept[0].substr(0, 3), "D1|");
             EXPECT_TRUE(dm->TablaDepart.FindKey("D2"));
             EXPECT_EQ(d.RecordCount(), 1);
             return kept;
         },
         [&] { commands->PasteRows(); }},
    };
    const std::string file = dir.File("escuela.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOn(c.page);
        subjects();
        // Readied first and noted after, so copying, suppressing and filtering are already part of
        // the state the command is measured against.
        const std::vector<std::string> added = c.ready();
        ASSERT_FALSE(added.empty());
        const auto before = KeptLines(m);
        c.command();
        // The model at once, and the data file saved and read back: every
        // new row holds its own values, and every other row is as it was.
        const auto check = [&](const Model& x) {
            // New rows are compared as a multiset: the slots they get and their order are open,
            // but the values and how often each comes are not.
            std::multiset<std::string> news;
            for (const auto& [slot, kept] : KeptLines(x)) {
                if (const auto old = before.find(slot); old != before.end())
                    EXPECT_EQ(kept, old->second) << slot.second;
                else
                    news.insert(kept);
            }
            EXPECT_EQ(news, std::multiset<std::string>(added.begin(), added.end()));
        };
        check(m);
        core->CommitPendingEdits();
        ASSERT_EQ(SaveDataFile(m, file), 1);
        Model back;
        ASSERT_EQ(AllocateModel(back), 1);
        back.host = &host;
        ASSERT_EQ(Leer(back, file), 1);
        check(back);
        planning.reset();
        commands.reset();
        core.reset();
        // The search for subjects fills `first` when it is empty, so names left from this case
        // would keep the next one from choosing afresh.
        first.clear();
        second.clear();
    }
}

// ---- No free slot -----------------------------------------------------------------------------------

// ---- The sessions of the lines ---------------------------------------------------------------------

// What a session is made of, against the line it names (none when free).
bool MadeOfLine(const Session& s, const SubjectAssignment& a)
{
    return a.id != kNone && s.subjectName == a.subjectName && s.group == a.group && s.teacher == a.teacher
           && s.room == a.room && s.NCON == a.NCON && s.NCONFLEX == a.NCONFLEX;
}

// Every session names its own line: the line in use it was made of, or,
// when `linesKept` is false, a free slot (its line was taken out).
void ExpectSessionsOnTheirLines(const Model& mm, bool linesKept, const char* where)
{
    SCOPED_TRACE(where);
    // The two are counted apart: a session whose slot is free has lost its line, which is allowed
    // while the line is out, but one whose line does not match has passed to another line and
    // fails in both modes.
    int wrong = 0, orphans = 0;
    for (int32_t i = 0; i <= mm.LastSession; ++i) {
        const Session& s = mm.Sessions[static_cast<size_t>(i)];
        // Entries that are not real members are passed over before their line is used as an index.
        if (!IsRealMember(s))
            continue;
        const SubjectAssignment& a = mm.SubjectAssignments[static_cast<size_t>(s.assignment)];
        if (a.id == kNone)
            ++orphans;
        else if (!MadeOfLine(s, a))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "sessions name another line";
    if (linesKept) {
        EXPECT_EQ(orphans, 0) << "sessions name no line";
    }
}

// The line commands that take lines out and put them in, the lines shown
// whole or filtered by a group, then a save read back: every session names
// its own line, in the model and in the file, and nothing is mended on the
// way.
enum class LineMoves { SuppressRecover, Duplicate, DuplicateSuppressRecoverSuppressReplicate, CutPasteTwice,
                       DeleteThenAdd, SuppressThenReplicate, TwinsCutPaste };

// Runs one sequence of commands over a generated timetable. The parameter pair gives the sequence
// and whether the grid is filtered.
struct SessionLinesTest : LineCommandsTest, ::testing::WithParamInterface<std::tuple<LineMoves, bool>> {
    // The position in the table's order of a row whose line has sessions,
    // from `from` on.
    size_t RowWithSessions(dbf::Cursor& t, size_t from = 0)
    {
        const std::vector<uint32_t> rows = RowSnapshot(t);
        for (size_t p = from; p < rows.size(); ++p) {
            const int32_t id = IdOf(t, rows[p]);
            for (int32_t i = 0; i <= m.LastSession; ++i)
                if (IsRealMember(m.Sessions[static_cast<size_t>(i)]) && m.Sessions[static_cast<size_t>(i)].assignment == id)
                    return p;
        }
        ADD_FAILURE() << "no line with sessions";
        return 0;
    }
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Placements(const Model& mm)
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> p;
        for (int32_t i = 0; i <= mm.LastSession; ++i) {
            const Session& s = mm.Sessions[static_cast<size_t>(i)];
            p.emplace_back(s.subjectName, s.group, s.teacher, s.cell);
        }
        return p;
    }
};

TEST_P(SessionLinesTest, EverySessionNamesItsOwnLineInTheModelAndTheFileSaved)
{
    const auto [moves, filtered] = GetParam();
    StartOn(DataPage::Asig);
    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    ASSERT_GT(m.LastSession, 10);
    ExpectSessionsOnTheirLines(m, true, "as read");
    dbf::Cursor& t = Lines();
    if (filtered) {
        // The filter is the group of a line that has sessions, so the filtered grid is sure to
        // hold one for the commands to move. Four rows are asked for, since a sequence can cut two
        // and still needs rows 0 and 1.
        t.GotoRecNo(At(t, RowWithSessions(t)));
        view.filters = {};
        view.filters[static_cast<size_t>(LineFilter::Grup)] = FieldText(t, "GRUP");
        core->LineFilterChanged();
        ASSERT_TRUE(t.Filtered());
        ASSERT_GE(RowSnapshot(t).size(), 4u);
    }
    bool linesKept = true;
    const auto go = [&](size_t position) { t.GotoRecNo(At(t, position)); };
    switch (moves) {
    case LineMoves::SuppressRecover:
        go(RowWithSessions(t));
        // While the line is out its sessions point at a free slot. Recovering may give the line
        // another slot, and the sessions have to follow it there.
        commands->SuppressRows(true);
        ExpectSessionsOnTheirLines(m, false, "suppressed");
        go(0);
        commands->RecoverRows();
        break;
    case LineMoves::Duplicate:
        go(RowWithSessions(t));
        commands->DuplicateRow();
        break;
    case LineMoves::DuplicateSuppressRecoverSuppressReplicate: {
        // Each on the row the one before left current, as typed one after
        // the other.
        const size_t p = RowWithSessions(t);
        go(p);
        const Row line = Contents(t, Current(t));
        commands->DuplicateRow();
        // The current row has to be one of the copies, or the suppress that follows would take out
        // another line.
        ASSERT_EQ(Contents(t, Current(t)), line);
        commands->SuppressRows(true);
        commands->RecoverRows();
        ASSERT_EQ(Contents(t, Current(t)), line);
        commands->SuppressRows(true);
        // The copies number two, one, two and one after these steps, and the one left stands at p.
        // Replicating starts from another line: row 0, or row 2 when p is 0.
        go(p == 0 ? 2 : 0);
        commands->ReplicateRow(2);
        break;
    }
    case LineMoves::CutPasteTwice: {
        const size_t p = RowWithSessions(t);
        // The second row is sought from p + 1 on, so two different lines with sessions are cut.
        grid.selection = {At(t, p), At(t, RowWithSessions(t, p + 1))};
        core->SelectionChanged(2);
        commands->CutRows();
        ExpectSessionsOnTheirLines(m, false, "cut");
        go(0);
        commands->PasteRows();
        ExpectSessionsOnTheirLines(m, true, "pasted");
        go(1);
        // The deposit still holds the two lines, so a second paste adds them again. The sessions
        // that came back with the first paste must still name a line made of the same values.
        commands->PasteRows();
        break;
    }
    case LineMoves::DeleteThenAdd:
        go(RowWithSessions(t));
        grid.selection = {At(t, RowWithSessions(t))};
        core->SelectionChanged(1);
        commands->DeleteRows();
        // The freed slot is open to the lines added next, and the deleted line's sessions still
        // point at it: a new line taking the slot with nothing else done would appear to own them.
        go(0);
        commands->InsertRow();
        t.Post();
        go(1);
        commands->ReplicateRow(1);
        // Sessions of the deleted line may end without a line, since nothing brought it back; what
        // stays checked is that none passed to a line unlike its own.
        linesKept = false;
        break;
    case LineMoves::SuppressThenReplicate:
        go(RowWithSessions(t));
        commands->SuppressRows(true);
        go(0);
        commands->ReplicateRow(2);
        linesKept = false;
        break;
    case LineMoves::TwinsCutPaste: {
        // Two lines alike in subject, group, teacher, room and connections,
        // each with sessions of its own (the line's own go with the first
        // copy; the rebuild that entering the timetable runs gives the second
        // new ones, unplaced), cut together and pasted: each line keeps its
        // own sessions, none ends with the other's.
        // A placed line outside connections, whose ring the copy leaves
        // as it is.
        size_t p = RowWithSessions(t);
        // True when the line at q is in no connection and at least one of its sessions has a cell.
        // Sessions are matched to the row by its slot.
        const auto placed = [&](size_t q) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(IdOf(t, At(t, q)))];
            if (a.NCON != kNone || a.NCONFLEX != kNone)
                return false;
            for (int32_t i = 0; i <= m.LastSession; ++i)
                if (m.Sessions[static_cast<size_t>(i)].assignment == IdOf(t, At(t, q))
                    && m.Sessions[static_cast<size_t>(i)].cell >= 0)
                    return true;
            return false;
        };
        while (!placed(p) && p + 1 < RowSnapshot(t).size())
            p = RowWithSessions(t, p + 1);
        ASSERT_TRUE(placed(p));
        go(p);
        const Row line = Contents(t, Current(t));
        commands->DuplicateRow();
        GenerationServices services;
        GenerationRun run;
        run.services = &services;
        AllocateRunTables(m, run);
        // Marks the session table stale, so that RegenerateIfStale rebuilds it and the second copy
        // gets sessions of its own.
        m.SessionsUpToDate = 0;
        ASSERT_EQ(RegenerateIfStale(m, run, true), 1);
        const auto twins = [&] {
            std::vector<uint32_t> rows;
            // Moves the cursor to each row to read it, so the current row is lost; go(0) before
            // the paste sets it again.
            for (uint32_t rec : RowSnapshot(t))
                if (t.GotoRecNo(rec) && Contents(t, Current(t)) == line)
                    rows.push_back(rec);
            return rows;
        };
        // The cells of each twin's sessions, the twins in any order.
        const auto cellsOfTwins = [&] {
            std::vector<std::vector<int32_t>> cells;
            for (uint32_t rec : twins()) {
                std::vector<int32_t>& own = cells.emplace_back();
                for (int32_t i = 0; i <= m.LastSession; ++i) {
                    const Session& s = m.Sessions[static_cast<size_t>(i)];
                    if (IsRealMember(s) && s.assignment == IdOf(t, rec))
                        own.push_back(s.cell);
                }
                // Sorted within a twin and then between twins, so the order of sessions and rows
                // does not count. Say one twin has cells 4 and 30 and the other -1 and -1: a
                // session crossing over gives -1, 4 and -1, 30, which no longer compares equal.
                std::sort(own.begin(), own.end());
            }
            std::sort(cells.begin(), cells.end());
            return cells;
        };
        const auto before = cellsOfTwins();
        ASSERT_EQ(before.size(), 2u);
        ASSERT_FALSE(before[0].empty());
        ASSERT_EQ(before[0].size(), before[1].size());
        // With equal lists a mix-up between the twins would not be seen, so they must differ: the
        // first copy is placed and the second is not.
        ASSERT_NE(before[0], before[1]);
        grid.selection = twins();
        core->SelectionChanged(2);
        commands->CutRows();
        ExpectSessionsOnTheirLines(m, false, "cut");
        go(0);
        commands->PasteRows();
        EXPECT_EQ(cellsOfTwins(), before);
        break;
    }
    }
    ExpectSessionsOnTheirLines(m, linesKept, "after the commands");

    const std::string file = dir.File("moved.dat");
    ASSERT_EQ(SaveDataFile(m, file), 1);
    Model back;
    // The second model gets its tables and a host before Leer fills it. Messages are cleared
    // before the reading, so one shown afterwards comes from it.
    ASSERT_EQ(AllocateModel(back), 1);
    back.host = &host;
    host.shown.clear();
    ASSERT_EQ(Leer(back, file), 1);
    EXPECT_TRUE(host.shown.empty()) << host.shown.front();
    ExpectSessionsOnTheirLines(back, linesKept, "read back");
    EXPECT_EQ(back.LastSession, m.LastSession);
    // Compares subject, group, teacher and cell, session by session and in order, so a session
    // repaired, dropped or moved by the reading would show.
    EXPECT_EQ(Placements(back), Placements(m)) << "the sessions were mended";
}

// Seven sequences by two grids, whole and filtered, give 14 tests.
INSTANTIATE_TEST_SUITE_P(Commands, SessionLinesTest,
                         ::testing::Combine(::testing::Values(LineMoves::SuppressRecover, LineMoves::Duplicate,
                                                              LineMoves::DuplicateSuppressRecoverSuppressReplicate,
                                                              LineMoves::CutPasteTwice, LineMoves::DeleteThenAdd,
                                                              LineMoves::SuppressThenReplicate,
                                                              LineMoves::TwinsCutPaste),
                                            ::testing::Bool()));

TEST_F(LineCommandsTest, WithoutFreeSlotsEveryAddingCommandSaysSoAndChangesNothing)
{
    StartOn(DataPage::Asig);
    dbf::Cursor& t = Lines();
    grid.selection = {At(t, 0), At(t, 1), At(t, 2)};
    core->SelectionChanged(3);
    commands->CopyRows();
    t.GotoRecNo(At(t, 5));

    // Two slots free: three rows do not fit, and no command adds a row.
    FillLineSlots(2);
    const auto rows = AllRows(t);
    const auto lines = ModelLines();
    host.shown.clear();
    commands->PasteRows();
    commands->ReplicateRow(2);
    EXPECT_EQ(AllRows(t), rows);
    EXPECT_EQ(ModelLines(), lines);
    EXPECT_EQ(m.SubjectAssignmentCount, MaxSubjectAssignments);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_NE(host.shown[0].find("No caben"), std::string::npos);

    // Exactly one free: an insert and a recover fit; a duplicate (two) does
    // not, and the line it would have taken stays.
    FillLineSlots(1);
    const auto one = AllRows(t);
    host.shown.clear();
    // A duplicate asks for two free slots before it takes the line out; the slot the line itself
    // would free is not counted, so one is not enough.
    commands->DuplicateRow();
    EXPECT_EQ(AllRows(t), one);
    EXPECT_EQ(host.shown.size(), 1u);
    commands->InsertRow();
    EXPECT_EQ(t.State(), dbf::CursorState::Insert);
    // The opened row is dropped, so the last free slot stays free until the next fill takes it.
    t.Cancel();

    // None free (the model at its 10000 lines): insert is refused too.
    FillLineSlots(0);
    const auto none = AllRows(t);
    const auto full = ModelLines();
    host.shown.clear();
    commands->InsertRow();
    commands->DuplicateRow();
    EXPECT_EQ(t.State(), dbf::CursorState::Browse);
    EXPECT_EQ(AllRows(t), none);
    EXPECT_EQ(ModelLines(), full);
    EXPECT_EQ(host.shown.size(), 2u);
}

// ---- What marks the data set modified -----------------------------------------------------------

TEST_F(LineCommandsTest, LookingAtEveryPageLeavesTheDataUnmodified)
{
    StartOn(DataPage::NomAsg);
    m.DataModified = 0;
    // Two rounds, since a page shown for the second time has been left once, and leaving a page is
    // when changes are marked.
    for (int round = 0; round < 2; ++round)
        for (const DataPageInfo& info : DataPages()) {
            if (!core->PageVisible(info.page))
                continue;
            core->ChangePage(info.page);
            SCOPED_TRACE(static_cast<int>(info.page));
            EXPECT_EQ(core->ActivePage(), info.page);
            EXPECT_EQ(m.DataModified, 0);
        }
    core->ChangePage(DataPage::NomAsg);
    EXPECT_EQ(m.DataErrors, 0);
    EXPECT_EQ(m.DataModified, 0);
    core->CheckAllData();
    core->CommitPendingEdits();
    EXPECT_EQ(m.DataModified, 0);
    // The subject names were numbered by abbreviation when left.
    const std::vector<std::string> names = Texts(dm->TablaNomAsg, "ABREV");
    dm->TablaNomAsg.SetIndex("N");
    const std::vector<std::string> byN = Texts(dm->TablaNomAsg, "ABREV");
    EXPECT_EQ(byN, names);
    EXPECT_TRUE(std::is_sorted(byN.begin(), byN.end()));
}

TEST_F(LineCommandsTest, EveryChangeMarksTheDataModifiedWhenItsPageIsLeft)
{
    // Each change is made, the mark it may set at once is cleared, and the
    // page is left: leaving marks the data set; coming back does not again.
    const auto typeInto = [this](dbf::Cursor& t, const char* field, const char* text, bool post) {
        // Edits the second row. With `post` false the cell is left half typed, so leaving the page
        // has to take in an edit that was not yet posted.
        t.First();
        t.Next();
        ASSERT_TRUE(t.Edit());
        ASSERT_TRUE(t.FieldByName(field).SetAsString(text));
        if (post) {
            ASSERT_TRUE(t.Post());
        }
    };
    const struct {
        const char* name;
        DataPage page;
        std::function<void()> change;
    } cases[] = {
        {"a typed line cell", DataPage::Asig, [&] { typeInto(Lines(), "NALUM", "17", true); }},
        {"a line cell still being typed", DataPage::Asig, [&] { typeInto(Lines(), "NALUM", "18", false); }},
        {"a typed teacher name", DataPage::Profes, [&] { typeInto(dm->TablaProf, "NOMBRE", "Otro nombre", true); }},
        {"a typed subject name", DataPage::NomAsg, [&] { typeInto(dm->TablaNomAsg, "NOMBRE", "Otra", false); }},
        {"an inserted subject name", DataPage::NomAsg,
         [&] {
             dbf::Cursor& t = dm->TablaNomAsg;
             t.GotoRecNo(At(t, 3));
             commands->InsertRow();
             t.FieldByName("ABREV").SetAsString("ZNUEVA");
             t.FieldByName("NOMBRE").SetAsString("Nueva");
             ASSERT_TRUE(t.Post());
         }},
        {"a line deleted from its table", DataPage::Asig,
         [&] {
             Lines().GotoRecNo(At(Lines(), 6));
             ASSERT_TRUE(Lines().Delete());
         }},
        {"a deleted line", DataPage::Asig,
         [&] {
             grid.selection = {At(Lines(), 2)};
             core->SelectionChanged(1);
             commands->DeleteRows();
         }},
        {"a duplicated line", DataPage::Asig,
         [&] {
             Lines().GotoRecNo(At(Lines(), 4));
             commands->DuplicateRow();
         }},
        {"a cut line", DataPage::Asig,
         [&] {
             grid.selection = {At(Lines(), 5)};
             core->SelectionChanged(1);
             commands->CutRows();
         }},
        {"a replaced value", DataPage::Asig,
         [&] {
             Lines().First();
             FindReplace find(*core, grid);
             grid.field = "NALUM";
             find.options.replacement = "21";
             ASSERT_TRUE(find.Replace());
         }},
        {"a typed comment", DataPage::Coment, [&] { view.comment = "Claustro el lunes"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOn(c.page);
        ASSERT_EQ(core->ActivePage(), c.page);
        c.change();
        m.DataModified = 0;
        // The page gone to must differ from the one under test, so the teachers' case goes to the
        // groups.
        const DataPage other = c.page == DataPage::Profes ? DataPage::Grupos : DataPage::Profes;
        core->ChangePage(other);
        ASSERT_EQ(m.DataErrors, 0);
        EXPECT_EQ(m.DataModified, 1);
        m.DataModified = 0;
        core->ChangePage(c.page);
        EXPECT_EQ(m.DataModified, 0);
        commands.reset();
        core.reset();
    }
    // The typed comment is the last case, so its text is the one in the model after the loop.
    EXPECT_EQ(TextOf(m.DataComment), "Claustro el lunes");
}

TEST_F(LineCommandsTest, AChangeCommittedWithoutLeavingItsPageMarksTheDataModified)
{
    StartOn(DataPage::Asig);
    Lines().GotoRecNo(At(Lines(), 2));
    ASSERT_TRUE(Lines().Delete());
    // Deleting straight from the table goes past the line commands, so the mark stays 0 until the
    // commit takes the change in.
    EXPECT_EQ(m.DataModified, 0);
    core->CommitPendingEdits();
    EXPECT_EQ(m.DataModified, 1);
}

} // namespace
} // namespace zw::test
