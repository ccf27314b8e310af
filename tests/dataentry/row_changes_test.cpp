// The row changes of the data-entry frame over the example school: renames
// carried into the lines, the subject-teacher rows and the tables and kept
// by a save, renames refused whole, the lines of a teacher, group, room or
// connection, the guards, the cell rules of the line grids and the default
// sessions, and the error list leading to its row.

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "dataentry/error_navigation.h"
#include "dataentry/row_changes.h"
#include "dataentry_fixture.h"
#include "frame_fixture.h"
#include "model/data_file.h"
#include "model/lookup.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"

namespace zw::test {
namespace {

// The one-half sign as a single byte in Latin-1. Hours are kept as text, so two and a half hours
// is the digit 2 followed by this byte.
constexpr char kHalf = '\xBD';

// Stands in for the row view and records what the handlers and the error navigation ask of it.
// Tests read the counters and lists, and steer it through undocked and the two callbacks. The
// counters are never reset, so a test takes a baseline and compares the difference.
class RowView : public RowChangeView {
public:
    // Keeps a reference to the fake frame view, which therefore has to outlive this object.
    explicit RowView(FakeView& frame) : frame_(frame) {}
    void SetTeacherSummary(const std::vector<std::string>& lines) override { summary = lines; }
    bool UndockedSolutionOpen() override { return undocked; }
    // Counts before it calls back, so a follow that throws is still counted.
    void FollowInSolution() override
    {
        ++follows;
        if (onFollow)
            onFollow();
    }
    void RecordShown(DataPage page) override { shown.push_back(page); }
    // Keeps the latest request only, so a test has to check the column before it starts the next
    // navigation.
    void SetCurrentColumn(DataGrid grid, const std::string& field) override { column = {grid, field}; }
    // Empties the filters of the shared frame view, so a test sees the clearing in view.filters
    // and the frame works with the same empty values.
    void ClearLineFilters() override { frame_.filters = {}; }
    // The callback plays the part of the user's edits in the dialog: it changes the model before
    // the call returns, so the caller carries on with the changed data. The result is 1 on each
    // run.
    int RunGeneralParameters() override
    {
        ++parameterRuns;
        if (onParameters)
            onParameters();
        return 1;
    }
    void RepaintErrors() override { ++repaints; }

    std::vector<std::string> summary;
    bool undocked = false;
    int follows = 0, parameterRuns = 0, repaints = 0;
    std::function<void()> onFollow, onParameters;
    std::vector<DataPage> shown;
    // Starts at a grid and field that none of the tests expects, so a navigation that sets no
    // column cannot match by accident.
    std::pair<DataGrid, std::string> column{DataGrid::None, {}};

private:
    FakeView& frame_;
};

// Adds the row handlers and the error navigation to the frame fixture. The view member of the base
// class exists before rows is built, so passing it here is sound. The handlers and the navigation
// are pointers because they are built on *core after the example school has been loaded.
struct RowChangesTest : FrameTest {
    RowView rows{view};
    std::unique_ptr<RowChangeHandlers> handlers;
    std::unique_ptr<ErrorNavigation> navigation;
    int preferencePanels = 0, panelsHidden = 0, preferenceEditors = 0, departmentWrites = 0;

    // A test calls this first, before it uses handlers, navigation or the counters. The example is
    // loaded before the counting hooks are installed, so the counters hold nothing from the
    // loading itself.
    void StartWithHandlers()
    {
        StartWithExample();
        handlers = std::make_unique<RowChangeHandlers>(*core, rows);
        navigation = std::make_unique<ErrorNavigation>(*core, checks, rows);
        core->hooks.updatePreferencePanel = [this] { ++preferencePanels; };
        // The argument is a bit mask of panels. Only a call whose mask includes the preference
        // panel counts, whatever other panels are hidden with it.
        core->hooks.hideSidePanels = [this](unsigned p) { panelsHidden += (p & kPreferencePanel) ? 1 : 0; };
        core->hooks.showPreferenceEditor = [this] { ++preferenceEditors; };
        core->hooks.writeDepartmentLines = [this] { ++departmentWrites; };
    }
    void TearDown() override
    {
        // The navigation and the handlers were built on core and rows, so they go first, while the
        // frame that the base class takes down still exists.
        navigation.reset();
        handlers.reset();
        FrameTest::TearDown();
    }

    // Sets a field of the current row and posts it as the user's edit does.
    bool Post(dbf::Cursor& c, const char* field, const std::string& value)
    {
        // Stops at the first step that fails: no edit is opened, or the field does not take the
        // text, and nothing is posted. A false from the last line means that the post itself was
        // refused.
        if (!c.Edit() || !c.FieldByName(field).SetAsString(value))
            return false;
        return c.Post();
    }
    // The rows of a working table, read through a cursor of their own.
    std::vector<std::string> Column(const char* table, const char* field)
    {
        // Reading through a separate cursor leaves the current row of the frame's cursors alone,
        // so the handlers see no move and a check does not disturb the state it is checking.
        dbf::Cursor c(dm->Engine(), dm->Database.name, table);
        // A non-fatal check, because the fatal ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(c.Open());
        return Texts(c, field);
    }
    // Moves once, to the first row whose field holds `value` (the handlers
    // see one move).
    bool GoTo(dbf::Cursor& c, const char* field, const std::string& value)
    {
        // The values of other rows are read by record number, without moving the cursor there, so
        // the search itself raises no events.
        const int f = c.FieldByName(field).Index();
        for (uint32_t rec : c.VisibleRecords())
            if (c.ValueAt(rec, f) == value)
                return c.RecNo() == static_cast<int64_t>(rec) || c.GotoRecNo(rec);
        return false;
    }
    // The first row of a table (in its order) whose ID is a record.
    bool GoToRecord(dbf::Cursor& c)
    {
        // Goes by the leading number of the ID and passes over rows whose ID is no real index.
        // Like GoTo, it returns true without any move if the cursor is already on the row, so a
        // test that counts moves has to start from another row.
        const int f = c.FieldByName("ID").Index();
        for (uint32_t rec : c.VisibleRecords())
            if (IsRealIndex(LeadingNumber(c.ValueAt(rec, f))))
                return c.RecNo() == static_cast<int64_t>(rec) || c.GotoRecNo(rec);
        return false;
    }
    // The first teacher who has lines and subject-teacher rows.
    int32_t TeacherWithLinesAndRows()
    {
        // A teacher qualifies only with both a line and a subject-teacher slot, so that a rename
        // has something to change in each. Entries whose id is kNone are unused and do not count.
        // The result is kNone when nobody qualifies.
        for (int32_t t = 0; t < m.Teachers.Count; ++t) {
            bool line = false, row = false;
            for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
                line |= m.SubjectAssignments[static_cast<size_t>(i)].id != kNone &&
                        m.SubjectAssignments[static_cast<size_t>(i)].teacher == t;
            // Each subject-teacher row has ten teacher slots, and one match in any of them is
            // enough.
            for (int32_t r = 0; r < m.SubjectTeacherRowCount; ++r)
                for (int k = 0; k < 10; ++k)
                    row |= m.SubjectTeacherRows[static_cast<size_t>(r)].id != kNone &&
                           m.SubjectTeacherRows[static_cast<size_t>(r)].teachers[k] == t;
            if (line && row)
                return t;
        }
        return kNone;
    }
    // The pointer to member chooses which index is compared, so the same count serves teachers,
    // groups, rooms and subject names. The id may also be a marker such as kSeveral, which counts
    // the lines that carry that marker instead of a record.
    int LinesOf(int32_t SubjectAssignment::*index, int32_t id)
    {
        int n = 0;
        for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
            n += m.SubjectAssignments[static_cast<size_t>(i)].id != kNone &&
                 m.SubjectAssignments[static_cast<size_t>(i)].*index == id;
        return n;
    }
    // True when no operation is marked as in progress. BulkLoad and Reordering rest at zero,
    // InsertingSlot rests at a negative value, and ConnectionToRebuild rests at kNone. A guard
    // left up would change how later edits are handled; with BulkLoad up, for example, posted rows
    // stay out of the model.
    bool GuardsDown() const
    {
        return dm->BulkLoad == 0 && dm->Reordering == 0 && dm->InsertingSlot < 0 && m.ConnectionToRebuild == kNone;
    }
};

// ---- Renames --------------------------------------------------------------------------------------

TEST_F(RowChangesTest, ATeacherRenameReachesTheLinesTheRowsAndTheTablesAndSurvivesASave)
{
    StartWithHandlers();
    core->ChangePage(DataPage::Profes);
    const int32_t t = TeacherWithLinesAndRows();
    ASSERT_NE(t, kNone);
    // Copied into a string of its own, because the rename overwrites the record it is read from
    // and the old text is needed for all the checks below.
    const std::string before(TextOf(m.Teachers[static_cast<size_t>(t)].ABREV));
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", before));
    // Counted by the teacher index before the rename. The index stays the same when the
    // abbreviation changes, so the same number of lines must carry the new text afterwards.
    const int lines = LinesOf(&SubjectAssignment::teacher, t);

    ASSERT_TRUE(Post(dm->TablaProf, "ABREV", "NUEVO1"));

    EXPECT_EQ(TextOf(m.Teachers[static_cast<size_t>(t)].ABREV), "NUEVO1");
    int renamedLines = 0, renamedSlots = 0;
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && a.teacher == t) {
            EXPECT_EQ(TextOf(a.PROF), "NUEVO1");
            ++renamedLines;
        }
        // Outside the condition on purpose: no entry may keep the old text, not even an unused one
        // or a line that belongs to another teacher.
        EXPECT_NE(TextOf(a.PROF), before);
    }
    // Holds the lines found after the rename against the count taken before it, so a line that
    // lost its teacher index would show up here.
    EXPECT_EQ(renamedLines, lines);
    for (int32_t r = 0; r < m.SubjectTeacherRowCount; ++r)
        for (int k = 0; k < 10; ++k) {
            const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(r)];
            if (row.id != kNone && row.teachers[k] == t) {
                EXPECT_EQ(TextOf(row.PR[k]), "NUEVO1");
                ++renamedSlots;
            }
        }
    // Keeps the loop above from passing without having compared a single slot.
    EXPECT_GT(renamedSlots, 0);
    for (int32_t g = 0; g < m.Groups.Count; ++g)
        EXPECT_NE(TextOf(m.Groups[static_cast<size_t>(g)].TUTOR(), kTutorSize), before);

    // The tables say the same: the lines, the subject-teacher rows, the
    // teachers, the groups' tutors, and the department lines are written.
    const auto asigProf = Column("asig.dbf", "PROF");
    EXPECT_EQ(std::count(asigProf.begin(), asigProf.end(), "NUEVO1"), lines);
    EXPECT_EQ(std::count(asigProf.begin(), asigProf.end(), before), 0);
    int tableSlots = 0;
    // The table numbers its columns from PR1 to PR10, while the model's slots run from 0 to 9. The
    // sum over the ten columns must equal the slots counted in the model.
    for (int k = 1; k <= 10; ++k) {
        const auto pr = Column("AsigProf.DBF", ("PR" + std::to_string(k)).c_str());
        tableSlots += static_cast<int>(std::count(pr.begin(), pr.end(), "NUEVO1"));
        EXPECT_EQ(std::count(pr.begin(), pr.end(), before), 0);
    }
    EXPECT_EQ(tableSlots, renamedSlots);
    const auto teachers = Column("prof.dbf", "ABREV");
    EXPECT_EQ(std::count(teachers.begin(), teachers.end(), "NUEVO1"), 1);
    const auto tutors = Column("grup.dbf", "TUTOR");
    EXPECT_EQ(std::count(tutors.begin(), tutors.end(), before), 0);
    // One rename writes the department lines once, however many lines and rows it touched.
    EXPECT_EQ(departmentWrites, 1);
    // The panel's lines are the teacher's under the new name.
    EXPECT_EQ(dm->TablaAsigEstruct.RecordCount(), lines);
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_EQ(dm->EditsPendingCheck, 1);
    EXPECT_TRUE(GuardsDown());

    const std::string file = dir.File("renombrado.dat");
    ASSERT_EQ(SaveDataFile(m, file), 1);
    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    // The second model needs its storage allocated and its host set before the file is read into
    // it.
    back.host = &host;
    ASSERT_EQ(Leer(back, file), 1);
    EXPECT_EQ(TextOf(back.Teachers[static_cast<size_t>(t)].ABREV), "NUEVO1");
    // The teacher is found by the same index t as before the save, so this checks that the file
    // keeps both the index and the text that goes with it.
    for (int32_t i = 0; i < back.SubjectAssignmentCount; ++i) {
        if (back.SubjectAssignments[static_cast<size_t>(i)].teacher == t) {
            EXPECT_EQ(TextOf(back.SubjectAssignments[static_cast<size_t>(i)].PROF), "NUEVO1");
        }
    }
    for (int32_t r = 0; r < back.SubjectTeacherRowCount; ++r) {
        for (int k = 0; k < 10; ++k) {
            if (back.SubjectTeacherRows[static_cast<size_t>(r)].teachers[k] == t) {
                EXPECT_EQ(TextOf(back.SubjectTeacherRows[static_cast<size_t>(r)].PR[k]), "NUEVO1");
            }
        }
    }
}

// Tries two forbidden abbreviations on each of four pages, one already in use and an empty one.
// Copies of the model and of the table columns are taken first and compared afterwards, so a
// rename that was carried out in part would be noticed even where the page itself looks right.
TEST_F(RowChangesTest, ARenameThatWouldRepeatOrLoseAnAbbreviationIsRefusedWhole)
{
    StartWithHandlers();
    struct Case {
        DataPage page;
        dbf::Cursor* table;
    };
    const Case cases[] = {{DataPage::NomAsg, &dm->TablaNomAsg},
                          {DataPage::Profes, &dm->TablaProf},
                          {DataPage::Grupos, &dm->TablaGrup},
                          {DataPage::Aulas, &dm->TablaAula}};
    for (const Case& c : cases) {
        SCOPED_TRACE(PageInfo(c.page).sheet);
        core->ChangePage(c.page);
        dbf::Cursor& t = *c.table;
        ASSERT_TRUE(GoToRecord(t));
        const uint32_t rec = static_cast<uint32_t>(t.RecNo());
        const std::string own = FieldText(t, "ABREV");
        // Ends up as the last abbreviation of another row that is neither empty nor the asterisk,
        // which makes it a real duplicate for the row under test.
        std::string other;
        for (uint32_t r : RowSnapshot(t)) {
            const std::string a = t.ValueAt(r, t.FieldByName("ABREV").Index());
            if (r != rec && a != "*" && !a.empty())
                other = a;
        }
        // The edits below act on the current row, so the cursor is put on the chosen record once
        // more after the walk through the others.
        t.GotoRecNo(rec);
        ASSERT_FALSE(other.empty());

        // These are copies, not references; a reference would change along with the model and the
        // comparisons below would always hold.
        const auto names = m.SubjectNames;
        const std::vector<Resource> teachers(m.Teachers.Records().begin(), m.Teachers.Records().end()),
            groups(m.Groups.Records().begin(), m.Groups.Records().end()),
            roomRecords(m.Rooms.Records().begin(), m.Rooms.Records().end());
        const auto lines = m.SubjectAssignments;
        const auto teacherRows = m.SubjectTeacherRows;
        const auto asig = Column("asig.dbf", "ASIG"), prof = Column("asig.dbf", "PROF"),
                   grup = Column("asig.dbf", "GRUP"), rooms = Column("asig.dbf", "AULA0"),
                   pr1 = Column("AsigProf.DBF", "PR1");
        for (const std::string& refused : {other, std::string()}) {
            // Read anew for each attempt, so that each refusal has to show exactly one message of
            // its own.
            const size_t shown = host.shown.size();
            EXPECT_FALSE(Post(t, "ABREV", refused)) << refused;
            EXPECT_EQ(host.shown.size(), shown + 1);
            // A refused post does not leave the edit open. The cursor is back in browse state, on
            // the same record and with its old abbreviation, so the next attempt starts from the
            // same position.
            EXPECT_EQ(t.State(), dbf::CursorState::Browse);
            EXPECT_EQ(t.RecNo(), static_cast<int64_t>(rec));
            EXPECT_EQ(FieldText(t, "ABREV"), own);
        }
        EXPECT_TRUE(m.SubjectNames == names);
        EXPECT_TRUE(std::ranges::equal(m.Teachers.Records(), teachers));
        EXPECT_TRUE(std::ranges::equal(m.Groups.Records(), groups));
        EXPECT_TRUE(std::ranges::equal(m.Rooms.Records(), roomRecords));
        EXPECT_TRUE(m.SubjectAssignments == lines);
        EXPECT_TRUE(m.SubjectTeacherRows == teacherRows);
        // The tables are compared as well as the model, since a rename writes to both and either
        // could be left half changed.
        EXPECT_EQ(Column("asig.dbf", "ASIG"), asig);
        EXPECT_EQ(Column("asig.dbf", "PROF"), prof);
        EXPECT_EQ(Column("asig.dbf", "GRUP"), grup);
        EXPECT_EQ(Column("asig.dbf", "AULA0"), rooms);
        EXPECT_EQ(Column("AsigProf.DBF", "PR1"), pr1);
        EXPECT_TRUE(GuardsDown());
        // The same name again is no rename.
        EXPECT_TRUE(Post(t, "ABREV", own));
    }
}

TEST_F(RowChangesTest, AnAbbreviationOrDepartmentHoldingQuotesFiltersAndStoresAsItIs)
{
    StartWithHandlers();
    core->ChangePage(DataPage::Grupos);
    int32_t group = kNone;
    // Looks for a group that has lines, so that the filter on the quoted name has rows to find.
    for (int32_t g = 0; g < m.Groups.Count && group == kNone; ++g)
        if (LinesOf(&SubjectAssignment::group, g) > 0)
            group = g;
    ASSERT_NE(group, kNone);
    ASSERT_TRUE(GoTo(dm->TablaGrup, "ABREV", std::string(TextOf(m.Groups[static_cast<size_t>(group)].ABREV))));
    // Holds a single and a double quote, so neither kind can simply be put around the text in a
    // filter expression without care for the quotes inside it.
    const std::string quoted = "1'B\"X";
    ASSERT_TRUE(Post(dm->TablaGrup, "ABREV", quoted));
    dbf::Cursor& lines = dm->TablaAsigEstruct;
    // The panel's filter is built from the new abbreviation. Finding as many lines as the model
    // holds for the group shows that the quotes did not cut the filter short or make it match
    // nothing.
    EXPECT_EQ(lines.RecordCount(), LinesOf(&SubjectAssignment::group, group));
    for (const std::string& g : Texts(lines, "GRUP"))
        EXPECT_EQ(g, quoted);

    // A teacher's department with quotes, and an emptied one, which is "-".
    core->ChangePage(DataPage::Profes);
    ASSERT_TRUE(GoToRecord(dm->TablaProf));
    const int32_t t = FieldInteger(dm->TablaProf, "ID");
    for (const std::string& dep : {std::string("Dpto. \"A\" d'X"), std::string("  ")}) {
        ASSERT_TRUE(Post(dm->TablaProf, "DEPART", dep));
        const std::string stored = dep == "  " ? "-" : dep;
        EXPECT_EQ(TextOf(m.Teachers[static_cast<size_t>(t)].DEPART(), kDepartSize), stored);
        // A department name must be in the table once and not once for each teacher or edit that
        // uses it.
        const auto departments = Column("Depart.dbf", "DEP");
        EXPECT_EQ(std::count(departments.begin(), departments.end(), stored), 1) << stored;
    }
}

TEST_F(RowChangesTest, ARoomRenameReachesTheLinesThatNameItAloneOrAmongOthers)
{
    StartWithHandlers();
    // A line that names a room together with another one.
    ASSERT_GE(m.Rooms.Count, 2);
    // Both names are copied before the rename, because the first room's record is about to change.
    const std::string room(TextOf(m.Rooms[0].ABREV)), second(TextOf(m.Rooms[1].ABREV));
    core->ChangePage(DataPage::Asig);
    ASSERT_TRUE(GoToRecord(dm->TablaAsig));
    const int32_t shared = FieldInteger(dm->TablaAsig, "ID");
    ASSERT_TRUE(Post(dm->TablaAsig, "AULA0", second));
    ASSERT_TRUE(Post(dm->TablaAsig, "AULA1", room));
    // With two different rooms the line has no single room index, only the kSeveral marker. A
    // rename that looked for lines by index would miss it, so it has to compare the texts in the
    // room slots.
    ASSERT_EQ(m.SubjectAssignments[static_cast<size_t>(shared)].room, kSeveral);
    // Counted after the two posts, since the edited line may have named the first room alone
    // before. It now carries kSeveral and is left out of this number.
    const int alone = LinesOf(&SubjectAssignment::room, 0);
    ASSERT_GT(alone, 0);

    core->ChangePage(DataPage::Aulas);
    ASSERT_TRUE(GoTo(dm->TablaAula, "ABREV", room));
    ASSERT_TRUE(Post(dm->TablaAula, "ABREV", "LAB9"));
    int named = 0;
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        // Counts a line once even if more than one of its slots holds the name.
        named += a.id != kNone && std::ranges::any_of(a.AULA, [](const auto& t) { return TextOf(t) == "LAB9"; });
        EXPECT_FALSE(std::ranges::any_of(a.AULA, [&](const auto& t) { return TextOf(t) == room; }));
    }
    // The lines that name the room alone, plus the shared one.
    EXPECT_EQ(named, alone + 1);
    EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(shared)].AULA[1]), "LAB9");
    const auto rooms = Column("asig.dbf", "AULA1");
    // Only the shared line was given the room in its second slot, and so the AULA1 column holds
    // the new name once.
    EXPECT_EQ(std::count(rooms.begin(), rooms.end(), "LAB9"), 1);
    // The room's page lists the lines that name it alone.
    EXPECT_EQ(dm->TablaAsigEstruct.RecordCount(), alone);
}

TEST_F(RowChangesTest, ASubjectNameRenameReachesItsLinesAndRows)
{
    StartWithHandlers();
    // Takes the subject from a subject-teacher row in use, so the rename has at least one such row
    // to change; the check on lines below makes sure that it has lines too.
    int32_t s = kNone;
    for (int32_t r = 0; r < m.SubjectTeacherRowCount && s == kNone; ++r)
        if (m.SubjectTeacherRows[static_cast<size_t>(r)].id != kNone)
            s = m.SubjectTeacherRows[static_cast<size_t>(r)].subjectName;
    ASSERT_TRUE(IsRealIndex(s));
    const std::string before(TextOf(m.SubjectNames[static_cast<size_t>(s)].ABREV));
    const int lines = LinesOf(&SubjectAssignment::subjectName, s);
    ASSERT_GT(lines, 0);
    core->ChangePage(DataPage::NomAsg);
    ASSERT_TRUE(GoTo(dm->TablaNomAsg, "ABREV", before));
    ASSERT_TRUE(Post(dm->TablaNomAsg, "ABREV", "NUEVA"));
    EXPECT_EQ(TextOf(m.SubjectNames[static_cast<size_t>(s)].ABREV), "NUEVA");
    const auto asig = Column("asig.dbf", "ASIG");
    EXPECT_EQ(std::count(asig.begin(), asig.end(), "NUEVA"), lines);
    EXPECT_EQ(std::count(asig.begin(), asig.end(), before), 0);
    const auto rowsAsig = Column("AsigProf.DBF", "ASIG");
    // Not an exact number, because one subject can have several rows, for different levels and
    // courses.
    EXPECT_GT(std::count(rowsAsig.begin(), rowsAsig.end(), "NUEVA"), 0);
    EXPECT_EQ(std::count(rowsAsig.begin(), rowsAsig.end(), before), 0);
    EXPECT_EQ(departmentWrites, 1);
    EXPECT_TRUE(GuardsDown());
}

// ---- Moves ------------------------------------------------------------------------------------------

TEST_F(RowChangesTest, ThePseudoTeacherShowsItsLinesAndTheSolutionFollowsOnlyRealOnes)
{
    StartWithHandlers();
    // The test needs the example school to have its undetermined teacher switched on, as the row
    // with the asterisk is what it moves to.
    ASSERT_EQ(m.ProfIndet, 1);
    core->ChangePage(DataPage::Profes);
    ASSERT_TRUE(GoToRecord(dm->TablaProf));
    // The baselines are taken while the cursor is on a real teacher, so the move to the asterisk
    // below is a real move and the only one counted.
    const int follows = rows.follows, hidden = panelsHidden;
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "*"));
    EXPECT_EQ(rows.follows, follows);
    EXPECT_EQ(panelsHidden, hidden + 1);
    dbf::Cursor& lines = dm->TablaAsigEstruct;
    // Lines of the pseudo teacher are those whose teacher index is kSeveral, with an asterisk as
    // their text.
    EXPECT_EQ(lines.RecordCount(), LinesOf(&SubjectAssignment::teacher, kSeveral));
    for (const std::string& p : Texts(lines, "PROF"))
        EXPECT_EQ(p, "*");
    EXPECT_FALSE(core->PanelState(DataPage::Profes).editsEnabled);

    const int32_t t = TeacherWithLinesAndRows();
    const std::string abbreviation(TextOf(m.Teachers[static_cast<size_t>(t)].ABREV));
    const int editors = preferenceEditors;
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", abbreviation));
    EXPECT_EQ(rows.follows, follows + 1);
    // The move to a real teacher also brings up the preference editor once, in contrast to the
    // asterisk row, which hid the preference panel.
    EXPECT_EQ(preferenceEditors, editors + 1);
    EXPECT_EQ(rows.summary, TeacherSubjectSummary(m, abbreviation));
    EXPECT_FALSE(rows.summary.empty());
    EXPECT_EQ(rows.shown.back(), DataPage::Profes);
    EXPECT_TRUE(core->PanelState(DataPage::Profes).editsEnabled);

    // A second solution window keeps the first where it is.
    rows.undocked = true;
    ASSERT_TRUE(GoToRecord(dm->TablaProf));
    // GoToRecord makes no move if the cursor is already on that row, so this step makes sure that
    // there is a move to react to while a second window is open.
    dm->TablaProf.Next();
    EXPECT_EQ(rows.follows, follows + 1);
}

TEST_F(RowChangesTest, NoWayOutOfAHandlerLeavesAGuardSet)
{
    StartWithHandlers();
    core->ChangePage(DataPage::Profes);
    ASSERT_TRUE(GoToRecord(dm->TablaProf));
    const int32_t t = FieldInteger(dm->TablaProf, "ID");

    // While tables are written in bulk, a posted row does not reach the model.
    const Resource before = m.Teachers[static_cast<size_t>(t)];
    {
        // The flag is up for this block only. The table takes the new name, and the comparison
        // after the block runs with the flag lowered again.
        ScopedFlag bulk(dm->BulkLoad);
        ASSERT_TRUE(Post(dm->TablaProf, "NOMBRE", "Nadie"));
    }
    EXPECT_TRUE(m.Teachers[static_cast<size_t>(t)] == before);

    // A failure while the solution follows, and while the rename is written.
    rows.onFollow = [] { throw std::runtime_error("follow"); };
    // The handler is called directly, so the exception comes straight out of it and the guards can
    // be checked right after it.
    EXPECT_THROW(handlers->DataSourceProfDataChange(DataChangeKind::Moved), std::runtime_error);
    EXPECT_TRUE(GuardsDown());
    // Must be cleared here, or the move to the next teacher would throw as well, before the rename
    // is reached.
    rows.onFollow = nullptr;
    core->hooks.writeDepartmentLines = [] { throw std::runtime_error("departments"); };
    const int32_t rowTeacher = TeacherWithLinesAndRows();
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", std::string(TextOf(m.Teachers[static_cast<size_t>(rowTeacher)].ABREV))));
    // Edit and Post are called one by one instead of through the helper, so that only the post is
    // expected to throw.
    ASSERT_TRUE(dm->TablaProf.Edit());
    dm->TablaProf.FieldByName("ABREV").SetAsString("OTRO7");
    EXPECT_THROW(dm->TablaProf.Post(), std::runtime_error);
    EXPECT_TRUE(GuardsDown());
}

TEST_F(RowChangesTest, ALineEditedReachesTheModelWithItsSubjectsNameAndRebuildsItsConnection)
{
    StartWithHandlers();
    core->ChangePage(DataPage::Asig);
    dbf::Cursor& lines = dm->TablaAsig;
    ASSERT_TRUE(GoToRecord(lines));
    const int32_t id = FieldInteger(lines, "ID");
    // Picks a subject name other than the line's present one, so that the post below is a real
    // change.
    int32_t other = kNone;
    for (int32_t s = 0; s < m.SubjectNameCount && other == kNone; ++s)
        if (m.SubjectNames[static_cast<size_t>(s)].id != kNone &&
            m.SubjectNames[static_cast<size_t>(s)].id != m.SubjectAssignments[static_cast<size_t>(id)].subjectName)
            other = s;
    const std::string name(TextOf(m.SubjectNames[static_cast<size_t>(other)].ABREV));
    ASSERT_TRUE(Post(lines, "ASIG", name));
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(id)].subjectName, other);
    // The full name shown in the row follows the abbreviation: the handler looks it up among the
    // model's subject names, and it is emptied below when nothing matches.
    EXPECT_EQ(FieldText(lines, "NOMASIG"), TextOf(m.SubjectNames[static_cast<size_t>(other)].NOMBRE));
    EXPECT_EQ(dm->EditsPendingRebuild, 1);
    // A subject that names no subject name shows no name.
    ASSERT_TRUE(Post(lines, "ASIG", "NOEXISTE"));
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(id)].subjectName, kNone);
    EXPECT_EQ(FieldText(lines, "NOMASIG"), "");
    EXPECT_TRUE(GuardsDown());

    // A line of the connection shown is built anew with its connection.
    core->ChangePage(DataPage::Conex);
    dbf::Cursor& shown = dm->TablaAsigEstruct;
    ASSERT_TRUE(GoToRecord(shown));
    int32_t rebuilt = kNone;
    core->hooks.showConexPanel = [] {};
    // Reads the guard at the very moment of the repaint. A check after the post would see it
    // lowered in either case and could not tell whether that happened before or after the repaint.
    handlers->hooks.repaintConexGrid = [&] { rebuilt = m.ConnectionToRebuild; };
    ASSERT_TRUE(Post(shown, "NALUM", "21"));
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(FieldInteger(shown, "ID"))].NALUM, 21);
    EXPECT_EQ(rebuilt, kNone); // given back before the repaint
    EXPECT_TRUE(GuardsDown());
}

TEST_F(RowChangesTest, AnEditThatTakesALineOutOfItsGridReachesTheModelAndTheSavedFile)
{
    StartWithHandlers();
    // The value a line holds in a column, as the model keeps it.
    auto valueOf = [](const SubjectAssignment& a, const std::string& field) -> std::string {
        if (field == "PROF")
            return std::string(TextOf(a.PROF));
        if (field == "GRUP")
            return std::string(TextOf(a.GRUP));
        if (field == "AULA0")
            return std::string(TextOf(a.AULA[0]));
        // Connections are turned into text here, so that all the fields can be compared as strings
        // with what was posted.
        if (field == "NCON")
            return ConnectionText(a.NCON);
        if (field == "NCONFLEX")
            return ConnectionText(a.NCONFLEX);
        return std::string(TextOf(a.ASIG));
    };
    struct Case {
        DataPage page;
        dbf::Cursor* entity; // null: the subject lines under the combo filter
    };
    const Case cases[] = {{DataPage::Profes, &dm->TablaProf},
                          {DataPage::Grupos, &dm->TablaGrup},
                          {DataPage::Aulas, &dm->TablaAula},
                          {DataPage::Conex, &dm->TablaConex},
                          {DataPage::Asig, nullptr}};
    // What the final check needs for each page: the line that was moved away, the line after it,
    // and the text each must still hold in that field once the file has been read back.
    struct Edited {
        int32_t id, neighbour;
        std::string field, value, neighbourValue;
    };
    std::vector<Edited> edited;
    for (const Case& k : cases) {
        SCOPED_TRACE(PageInfo(k.page).sheet);
        core->ChangePage(k.page);
        dbf::Cursor& lines = *core->CurrentTable();
        // The abbreviations of the page's entities (the subject names on the
        // line page); the first one that shows two lines or more is taken.
        std::vector<std::string> names;
        if (k.entity) {
            // The list of records is taken as a snapshot, so the loop does not depend on the
            // cursor's own list.
            for (uint32_t rec : RowSnapshot(*k.entity))
                names.push_back(k.entity->ValueAt(rec, k.entity->FieldByName("ABREV").Index()));
        } else {
            for (int32_t s = 0; s < m.SubjectNameCount; ++s)
                if (m.SubjectNames[static_cast<size_t>(s)].id != kNone)
                    names.emplace_back(TextOf(m.SubjectNames[static_cast<size_t>(s)].ABREV));
        }
        std::string shown;
        for (const std::string& name : names) {
            if (name == "*")
                continue;
            if (k.entity) {
                ASSERT_TRUE(GoTo(*k.entity, "ABREV", name));
            } else {
                // The line page has no entity row to move to, so the name is set as the subject
                // filter in the view and then applied.
                view.filters[static_cast<size_t>(LineFilter::Asig)] = name;
                core->ApplyAsigFilter();
            }
            // Two lines are the minimum: one to edit out of the grid and a neighbour for the grid
            // to land on.
            if (lines.RecordCount() >= 2) {
                shown = name;
                break;
            }
        }
        ASSERT_FALSE(shown.empty());
        std::string other;
        for (const std::string& name : names)
            if (name != shown && name != "*" && !name.empty())
                other = name;
        ASSERT_FALSE(other.empty());
        // The field edited must be the one the grid is filtered by, otherwise the line would not
        // leave it. The connection page can filter by either of two fields, so the filter text
        // decides between them.
        const std::string field = lines.FilterText().starts_with("NCONFLEX") ? "NCONFLEX"
                                  : k.page == DataPage::Conex                 ? "NCON"
                                  : k.page == DataPage::Profes                ? "PROF"
                                  : k.page == DataPage::Grupos                ? "GRUP"
                                  : k.page == DataPage::Aulas                 ? "AULA0"
                                                                              : "ASIG";

        const int count = lines.RecordCount();
        // Steps to the second line to note its ID and a full copy of its record, then returns to
        // the first, which is the one edited.
        ASSERT_TRUE(lines.First());
        ASSERT_TRUE(lines.Next());
        const int32_t neighbour = FieldInteger(lines, "ID");
        const SubjectAssignment neighbourBefore = m.SubjectAssignments[static_cast<size_t>(neighbour)];
        ASSERT_TRUE(lines.First());
        const int32_t id = FieldInteger(lines, "ID");
        // If the line already held the other value, the post would change nothing and the line
        // would stay.
        ASSERT_NE(valueOf(m.SubjectAssignments[static_cast<size_t>(id)], field), other);

        ASSERT_TRUE(Post(lines, field.c_str(), other));
        // The line leaves the grid, which goes on to its neighbour.
        EXPECT_EQ(lines.RecordCount(), count - 1);
        // Once posted, the line no longer matches the filter and the current row is the neighbour.
        // A handler that read its values from the current row at that point would pick up the
        // wrong line.
        EXPECT_EQ(FieldInteger(lines, "ID"), neighbour);
        EXPECT_EQ(valueOf(m.SubjectAssignments[static_cast<size_t>(id)], field), other);
        // The whole record is compared, to show that the edit was not written over the neighbour.
        EXPECT_TRUE(m.SubjectAssignments[static_cast<size_t>(neighbour)] == neighbourBefore);
        EXPECT_TRUE(GuardsDown());
        edited.push_back({id, neighbour, field, other, valueOf(neighbourBefore, field)});
    }

    // Saved without a generation in between, and read back.
    const std::string file = dir.File("fuera_del_filtro.dat");
    ASSERT_EQ(SaveDataFile(m, file), 1);
    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    back.host = &host;
    ASSERT_EQ(Leer(back, file), 1);
    // Only the field edited by each case is compared, because another case may have changed a
    // different field of the same line.
    for (const Edited& e : edited) {
        SCOPED_TRACE(e.field);
        EXPECT_EQ(valueOf(back.SubjectAssignments[static_cast<size_t>(e.id)], e.field), e.value);
        EXPECT_EQ(valueOf(back.SubjectAssignments[static_cast<size_t>(e.neighbour)], e.field), e.neighbourValue);
    }
}

// ---- Cell rules and default sessions ---------------------------------------------------------

TEST(DefaultSessions, FollowTheHoursUpToTwentyEightPeriods)
{
    const std::string h(1, kHalf);
    // Hours are counted in half periods, and each digit is the length of one session. For example,
    // 15 hours are 30 half periods, above 28, so double sessions are used: seven twos and a one, 7
    // x 2 + 1 = 15. A leftover half period goes at the end as the half sign.
    const std::pair<std::string, std::string> cases[] = {
        {"3", "111"},
        {"2" + h, "11" + h},
        {"4", "1111"},
        {"0", ""},
        {"", ""},
        {h, "0" + h},                     // a lone half period
        {"14", std::string(14, '1')},     // 28 half periods: the last of single ones
        {"14" + h, "2222222" + h},        // 29: the first of double ones
        {"15", "22222221"},
        {"15" + h, "22222221" + h},
        {"16", "22222222"},
        {"28", std::string(14, '2')},     // 56: the last with a pattern
        {"28" + h, ""},                   // 57
        {"30", ""},
    };
    for (const auto& [hours, sessions] : cases)
        EXPECT_EQ(DefaultSessionsFromHours(hours), sessions) << hours;
}

TEST_F(RowChangesTest, TheCellRulesFillThePlaceholderAndTheSessions)
{
    StartWithHandlers();
    core->ChangePage(DataPage::Asig);
    dbf::Cursor& lines = dm->TablaAsig;
    // Writes the three cells with the bulk flag up, so that the post itself sets off no row
    // handling and whatever changes afterwards comes from the cell rule under test.
    auto set = [&](const char* asig, const char* hours, const char* sessions) {
        ScopedFlag bulk(dm->BulkLoad);
        RowWriter w(lines);
        w.Edit();
        w.Text("ASIG", asig);
        w.Text("NHORAS", hours);
        w.Text("SESI", sessions);
        w.Post();
        ASSERT_TRUE(w.ok());
    };
    ASSERT_TRUE(GoToRecord(lines));
    set(".", "4", "");
    handlers->DBGridAsigCellChanged();
    // The rule opens an edit and leaves it open, with the new value not yet posted.
    EXPECT_EQ(lines.State(), dbf::CursorState::Edit);
    EXPECT_EQ(FieldText(lines, "ASIG"), "-");
    EXPECT_EQ(FieldText(lines, "SESI"), ""); // the placeholder rule ends the handler
    // Drops the open edit, so the next round starts again from browse state.
    lines.Cancel();
    set("MAT", "4", "");
    handlers->DBGridAsigCellChanged();
    EXPECT_EQ(FieldText(lines, "SESI"), "1111");
    EXPECT_EQ(dm->CurrentLineNumber, FieldInteger(lines, "N"));
    lines.Cancel();
    set("MAT", "30", "");
    handlers->DBGridAsigCellChanged();
    // There is no default pattern for 30 hours, so the handler has nothing to fill in and does not
    // open an edit.
    EXPECT_EQ(lines.State(), dbf::CursorState::Browse);
    EXPECT_EQ(FieldText(lines, "SESI"), "");
    {
        // The flag is raised around the set helper, which raises and lowers it too. The outer one
        // has to remain in force when the helper returns, so that the cell handler still runs as
        // in a bulk write.
        ScopedFlag bulk(dm->BulkLoad);
        set("MAT", "4", "");
        handlers->DBGridAsigCellChanged();
        EXPECT_EQ(lines.State(), dbf::CursorState::Browse);
    }

    // The subject-teacher grid posts its rule at once.
    core->ChangePage(DataPage::AsigProf);
    dbf::Cursor& rowsTable = dm->TablaAsigProf;
    ASSERT_TRUE(GoToRecord(rowsTable));
    {
        // Posted in bulk so that the full stop gets into the table as it is, for the cell rule to
        // replace.
        ScopedFlag bulk(dm->BulkLoad);
        ASSERT_TRUE(Post(rowsTable, "ASIG", "."));
    }
    handlers->DBGridAsigDeProfCellChanged();
    EXPECT_EQ(rowsTable.State(), dbf::CursorState::Browse);
    EXPECT_EQ(rowsTable.ValueAt(static_cast<uint32_t>(rowsTable.RecNo()), rowsTable.FieldByName("ASIG").Index()), "-");
    EXPECT_TRUE(GuardsDown());
}

// ---- The teacher panel's list ----------------------------------------------------------------------

TEST(TeacherSummary, OneLinePerSlotWithTheCoursesHours)
{
    Model m;
    SchoolBuilder b(m);
    const int32_t g = b.Group("1A");
    CopyText(m.Groups[static_cast<size_t>(g)].NIVEL(), kNivelSize, "1");
    CopyText(m.Groups[static_cast<size_t>(g)].CURSO(), kCursoSize, "ESO");
    // A line given to several teachers; who teaches it, and how many groups each takes, comes from
    // the subject-teacher row filled in below.
    const int32_t line = b.Assignment("EF", g, kSeveral, kNone);
    CopyText(m.SubjectAssignments[static_cast<size_t>(line)].PROF, "*");
    CopyText(m.SubjectAssignments[static_cast<size_t>(line)].NHORAS, std::string("2") + kHalf);
    // Agrees with the group's line in subject, level and course. That is how the summary finds the
    // hours of one group, here two and a half.
    SubjectTeacherRow& r = m.SubjectTeacherRows[0];
    r.id = 0;
    CopyText(r.ASIG, "EF");
    CopyText(r.NIVEL, "1");
    CopyText(r.CURSO, "ESO");
    CopyText(r.PR[0], "PEPE");
    r.NGR[0] = 2;
    CopyText(r.PR[1], "ANA");
    r.NGR[1] = 1;
    CopyText(r.PR[2], "PEPE");
    r.NGR[2] = 255; // read as a signed byte
    m.SubjectTeacherRowCount = 1;
    // The first slot gives 2 groups x 2.5 h = 5.0 h. The third holds 255, which is -1 as a signed
    // byte, and gives -2.5 h. The two slots of the same teacher remain two lines and are not added
    // up, and ANA's slot is passed over.
    EXPECT_EQ(TeacherSubjectSummary(m, "PEPE"),
              (std::vector<std::string>{"2 grups de EF niv 1 cur ESO (5.0 h)", "-1 grups de EF niv 1 cur ESO (-2.5 h)"}));
    // Abbreviations are compared with regard to case. The empty name below finds nothing either,
    // even though seven of the row's slots are empty.
    EXPECT_EQ(TeacherSubjectSummary(m, "pepe"), std::vector<std::string>{});
    EXPECT_EQ(TeacherSubjectSummary(m, ""), std::vector<std::string>{});
}

// ---- The error list ----------------------------------------------------------------------------------

TEST_F(RowChangesTest, AFindingLeadsToItsRowAndField)
{
    StartWithHandlers();
    // A subject name's weight: the fourth row, the field after ITEM 2.
    navigation->GoToFinding("NOMASG", 3, 2);
    EXPECT_EQ(core->ActivePage(), DataPage::NomAsg);
    // The line number of a finding counts from zero in the order of the visible rows, so 3 is the
    // fourth of them.
    EXPECT_EQ(dm->TablaNomAsg.RecNo(), static_cast<int64_t>(dm->TablaNomAsg.VisibleRecords()[3]));
    EXPECT_EQ(rows.column, (std::pair<DataGrid, std::string>{DataGrid::NomAsg, "POND"}));
    // A line past the last row leaves the table on its last row.
    navigation->GoToFinding("NOMASG", 30000, -1);
    EXPECT_EQ(dm->TablaNomAsg.RecNo(), static_cast<int64_t>(dm->TablaNomAsg.VisibleRecords().back()));
    // An item of -1 names no field, and the column falls back to N.
    EXPECT_EQ(rows.column.second, "N");

    // A subject line while the lines are filtered: shown whole and numbered
    // first, then the eleventh row in the order of N.
    core->ChangePage(DataPage::Asig);
    view.filters[static_cast<size_t>(LineFilter::Prof)] = "ING1";
    core->LineFilterChanged();
    ASSERT_TRUE(dm->TablaAsig.Filtered());
    core->ChangePage(DataPage::Grupos);
    navigation->GoToFinding("ASIG", 10, 2);
    EXPECT_EQ(core->ActivePage(), DataPage::Asig);
    EXPECT_FALSE(dm->TablaAsig.Filtered());
    EXPECT_EQ(view.filters[static_cast<size_t>(LineFilter::Prof)], "");
    // As many rows as the table itself has, so no filter of any kind is left on the lines.
    EXPECT_EQ(dm->TablaAsig.RecordCount(), dm->TablaAsig.TableRowCount());
    EXPECT_EQ(FieldInteger(dm->TablaAsig, "N"), 11);
    EXPECT_EQ(rows.column, (std::pair<DataGrid, std::string>{DataGrid::Asig, "PROF"}));
    navigation->GoToFinding("ASIG", 4, 8);
    EXPECT_EQ(FieldInteger(dm->TablaAsig, "N"), 5);
    EXPECT_EQ(rows.column.second, "NCON");

    // A group after the groups were ordered by abbreviation: N order first.
    core->ChangePage(DataPage::Grupos);
    ASSERT_TRUE(dm->TablaGrup.SetIndex("ABREV"));
    navigation->GoToFinding("GRUPOS", 2, -1);
    EXPECT_EQ(dm->TablaGrup.IndexName(), "N");
    EXPECT_EQ(dm->TablaGrup.RecNo(), static_cast<int64_t>(dm->TablaGrup.VisibleRecords()[2]));

    // The teachers: the pseudo row counts first, as the checks count it.
    navigation->GoToFinding("PROFES", 0, -1);
    EXPECT_EQ(core->ActivePage(), DataPage::Profes);
    EXPECT_EQ(FieldText(dm->TablaProf, "ABREV"), "*");
    navigation->GoToFinding("PROFES", 1, -1);
    const auto& visible = dm->TablaProf.VisibleRecords();
    const auto first = std::find_if(visible.begin(), visible.end(), [&](uint32_t rec) {
        return dm->TablaProf.ValueAt(rec, dm->TablaProf.FieldByName("ABREV").Index()) != "*";
    });
    ASSERT_NE(first, visible.end());
    EXPECT_EQ(dm->TablaProf.RecNo(), static_cast<int64_t>(*first));

    // A section heading changes nothing but the side panel.
    const int panels = preferencePanels;
    const int64_t at = dm->TablaProf.RecNo();
    navigation->GoToFinding("", 5, 1);
    EXPECT_EQ(core->ActivePage(), DataPage::Profes);
    EXPECT_EQ(dm->TablaProf.RecNo(), at);
    EXPECT_EQ(preferencePanels, panels + 1);

    // The field lists by section.
    EXPECT_EQ(ErrorNavigation::FindingField("ASIGPROF", 0), "ASIG");
    EXPECT_EQ(ErrorNavigation::FindingField("ASIGPROF", 3), "PR1");
    // The slot columns of the section run from item 3, which is PR1, to item 22, which is NGR10.
    // Item 23 gives N, the same field that an item of -1 led to above.
    EXPECT_EQ(ErrorNavigation::FindingField("ASIGPROF", 22), "NGR10");
    EXPECT_EQ(ErrorNavigation::FindingField("ASIGPROF", 23), "N");
    EXPECT_EQ(ErrorNavigation::FindingField("DEPART", 7), "NGRUPOS");
    EXPECT_EQ(ErrorNavigation::FindingField("DEPART", 10), "NGR1");
}

TEST_F(RowChangesTest, ATimeFrameFindingOpensTheParametersAndChecksTheFramesAgain)
{
    StartWithHandlers();
    // Fills in a whole school day first, so that the start times overwritten below are what is
    // wrong with the frames.
    SetSchoolDay(m);
    // Every period starts at eight: each overlaps the next.
    for (PeriodRow& row : m.PeriodTexts[0]) {
        CopyText(row.start, "08:00");
        // The length is kept next to the text and has to be set with it; "08:00" has five
        // characters.
        row.startLength = 5;
    }
    m.DataChanged = 1;
    // A finding from another section, already in the list. Checking the frames again must leave no
    // such row behind.
    checks.AppendErrorRow("Sin abreviatura", "NOMASG", 2, 0);
    m.DataErrors = 1;
    const int panes = view.errorPanes;
    navigation->GoToFinding("MARCOSHORARIOS", -1, -1);
    EXPECT_EQ(rows.parameterRuns, 1);
    EXPECT_EQ(rows.repaints, 1);
    EXPECT_GT(view.errorPanes, panes);
    ASSERT_FALSE(checks.Rows.empty());
    // Rows with a negative line are headings and may stay from any section; a row that points to a
    // line has to come from the time frames.
    for (const ErrorRow& r : checks.Rows)
        EXPECT_TRUE(r.table == "MARCOSHORARIOS" || r.line < 0) << r.text;
    // More than one row means that there is at least one finding besides a single heading.
    EXPECT_GT(checks.Rows.size(), 1u);
    EXPECT_EQ(m.DataErrors, 1);

    // Mended in the dialog: no finding is left and the pane closes.
    rows.onParameters = [this] {
        // Restores the regular times during the dialog run, so the check that follows finds no
        // overlap.
        SetSchoolDay(m);
        m.DataChanged = 1;
    };
    navigation->GoToFinding("MARCOSHORARIOS", -1, -1);
    EXPECT_EQ(m.DataErrors, 0);
    // Headings alone are left, and they carry a negative line.
    for (const ErrorRow& r : checks.Rows)
        EXPECT_LT(r.line, 0);
    EXPECT_EQ(core->ActivePage(), DataPage::NomAsg);
}

// The arguments are the full height, the present position of the splitter, whether there are
// errors and whether the window was resized. An empty result means that the splitter stays where
// it is.
TEST(ErrorPane, StaysOpenWhileThereAreErrors)
{
    struct Case {
        int position;
        bool errors, resized;
        std::optional<int> expected;
    };
    // With a height of 600, the limit is 600 - 50 = 550. Beyond it an open pane goes to 600 - 150
    // = 450, with or without a resize. Without errors a resize sends the splitter to 600, the very
    // bottom, and no resize leaves it alone.
    const Case cases[] = {
        {550, true, false, std::nullopt}, // exactly 50 above the bottom
        {551, true, false, 450},          // within 50: 150 above
        {600, true, true, 450},
        {300, true, true, std::nullopt},
        {300, false, true, 600},          // no errors: the pane closes with a resize
        {300, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorNavigation::SplitPosition(600, c.position, c.errors, c.resized), c.expected) << c.position;
    // In a window only 100 high, 100 - 150 would be -50, so the position is held at 0.
    EXPECT_EQ(ErrorNavigation::SplitPosition(100, 90, true, true), 0);
}

} // namespace
} // namespace zw::test
