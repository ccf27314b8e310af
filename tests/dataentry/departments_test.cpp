// The department planning over a small school: the department lines and
// AsigDepart.DBF, the tab's totals, filter and marks, subject lines made from
// the active lines (checks, hand-out, storing), department lines rebuilt from
// subject lines and sent from a selection, and the exchange tables of
// ZentasDep written, copied and read back. (python3-dbf reads no level 7
// table, so the exchange files are checked byte by byte here.)

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <thread>
#include <optional>
#include <tuple>

#include "dataentry/depart_exchange.h"
#include "dataentry/depart_subject_lines.h"
#include "dataentry/departments.h"
#include "dataentry/line_commands.h"
#include "dataentry/lookups.h"
#include "dataentry/row_changes.h"
#include "frame_fixture.h"
#include "model/lookup.h"
#include "model/session_plans.h"
#include "platform/file_steps.h"
#include "platform/link_target.h"
#include "platform/lock_elsewhere.h"
#include "platform/other_user.h"
#include "platform/processes.h"
#include "platform/staging.h"
#include "platform/whole_names.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

constexpr char kHalf = '\xBD';
std::string Half(std::string s)
{
    for (char& c : s)
        if (c == '"')
            c = kHalf;
    return s;
}

class FakeDepartView : public DepartmentView {
public:
    void ShowTotals(const DepartTotals& t) override { totals = t; }
    std::optional<std::string> ChooseFolder(const std::string& prompt) override
    {
        prompts.push_back(Cp1252ToUtf8(prompt));
        return folder;
    }
    bool ChooseDepartment() override
    {
        if (department.empty())
            return false;
        dbf::Cursor& d = *departs;
        d.SetIndex("DEP");
        return d.FindKey(department);
    }
    std::vector<int32_t> SelectedIds() override { return ids; }
    void SetCurrentColumn(const std::string& f) override { column = f; }
    void ClearSelection() override { ++clears; }

    DepartTotals totals;
    std::optional<std::string> folder;
    std::vector<std::string> prompts;
    std::string department; // the search dialog's choice ("" cancels)
    dbf::Cursor* departs = nullptr;
    std::vector<int32_t> ids;
    std::string column;
    int clears = 0;
};

struct DepartTest : FrameTest {
    FakeDepartView dview;
    std::unique_ptr<DepartmentPlanning> planning;

    void TearDown() override
    {
        planning.reset();
        FrameTest::TearDown();
    }

    int32_t Group(const char* abrev, const char* nivel, const char* curso, const char* letter)
    {
        const int32_t g = m.Groups.Count++;
        Resource& r = m.Groups[static_cast<size_t>(g)];
        r.id = g;
        r.grid.fill('.');
        CopyText(r.ABREV, abrev);
        CopyText(r.NIVEL(), kNivelSize, nivel);
        CopyText(r.CURSO(), kCursoSize, curso);
        CopyText(r.GRUPO(), kGrupoSize, letter);
        return g;
    }
    int32_t Teacher(const char* abrev, const char* depart, const char* name = "")
    {
        const int32_t t = m.Teachers.Count++;
        Resource& r = m.Teachers[static_cast<size_t>(t)];
        r.id = t;
        r.grid.fill('.');
        CopyText(r.ABREV, abrev);
        CopyText(r.NOMBRE(), 81, Utf8ToCp1252(*name ? name : abrev));
        CopyText(r.DEPART(), kDepartSize, depart);
        return t;
    }
    int32_t Subject(const char* abrev, const char* nombre)
    {
        const int32_t s = m.SubjectNameCount++;
        SubjectName& n = m.SubjectNames[static_cast<size_t>(s)];
        n.id = s;
        CopyText(n.ABREV, abrev);
        CopyText(n.NOMBRE, Utf8ToCp1252(nombre));
        return s;
    }
    // ESO 1 A, B, C; ESO 2 A; teachers P1, P2, P3 of MAT, P4 of LEN and P5
    // of "Mat"; the subjects MAT and LEN.
    void Small()
    {
        Group("1A", "ESO", "1", "A");
        Group("1B", "ESO", "1", "B");
        Group("1C", "ESO", "1", "C");
        Group("2A", "ESO", "2", "A");
        Teacher("P2", "MAT", "Pérez Pérez, Pilar");
        Teacher("P1", "MAT", "Alonso Abad, Ana");
        Teacher("P3", "MAT");
        Teacher("P4", "LEN");
        Teacher("P5", "Mat");
        Subject("MAT", "Matemáticas");
        Subject("LEN", "Lengua");
    }
    DepartmentLine& Line(int32_t slot, const char* dep, const char* asig, const char* nivel, const char* curso,
                         const std::string& nhoras, const std::string& sesi, int32_t ngrupos, const char* grupos = "")
    {
        DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(slot)];
        d = EmptyDepartmentLine();
        d.id = slot;
        d.MARCA = 1;
        CopyText(d.DEPART, dep);
        CopyText(d.ASIG, asig);
        d.subjectName = FindSubjectName(m, asig, -1);
        CopyText(d.NIVEL, nivel);
        CopyText(d.CURSO, curso);
        CopyText(d.NHORAS, Half(nhoras));
        CopyText(d.SESI, Half(sesi));
        d.NGRUPOS = ngrupos;
        CopyText(d.GRUPOS, grupos);
        m.DepartmentLineCount = std::max(m.DepartmentLineCount, slot + 1);
        return d;
    }
    DepartmentLine& Teach(DepartmentLine& d, int k, const char* pr, int32_t ngr, const char* gr = "")
    {
        CopyText(d.PR[k], pr);
        d.teachers[k] = FindResourceByName(m, m.Teachers, pr, -1);
        d.NGR[k] = ngr;
        CopyText(d.GR[k], gr);
        return d;
    }
    // The frame over the model (`first` runs once it is made), the planning
    // on it, the departments.
    void Begin(std::initializer_list<const char*> departments = {"-", "LEN", "MAT"},
               const std::function<void()>& first = {})
    {
        m.host = &host;
        Start(0);
        if (first)
            first();
        planning = std::make_unique<DepartmentPlanning>(*core, dview);
        dview.departs = &dm->TablaDepart;
        dbf::Cursor& d = dm->TablaDepart;
        if (!d.Active()) {
            ASSERT_TRUE(d.Open());
        }
        for (const char* dep : departments) {
            RowWriter w(d);
            w.Append();
            w.Text("DEP", dep);
            w.Post();
            ASSERT_TRUE(w.ok());
        }
        planning->WriteAsigDepartTable();
    }
    // The departments tab with `dep` shown.
    void Show(const char* dep)
    {
        core->ChangePage(DataPage::Depart);
        dbf::Cursor& d = dm->TablaDepart;
        ASSERT_TRUE(d.SetIndex("DEP"));
        ASSERT_TRUE(d.FindKey(dep));
        ASSERT_EQ(dview.totals.department, dep);
    }
    std::vector<int32_t> LinesOf(const char* subject)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
            if (a.id != kNone && TextOf(a.ASIG) == subject)
                out.push_back(i);
        }
        return out;
    }
    // "group:teacher" of the subject's lines, in slot order.
    std::vector<std::string> Assigned(const char* subject)
    {
        std::vector<std::string> out;
        for (int32_t i : LinesOf(subject)) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
            out.push_back(std::string(TextOf(a.GRUP)) + ":" + std::string(TextOf(a.PROF)));
        }
        return out;
    }
    const Resource& TeacherNamed(const char* abbrev)
    {
        return m.Teachers[static_cast<size_t>(FindResourceByName(m, m.Teachers, abbrev, -1))];
    }
    std::vector<int> FindingItems()
    {
        std::vector<int> items;
        for (const ErrorRow& r : checks.Rows)
            if (r.line >= 0)
                items.push_back(r.item);
        return items;
    }
};

// ---- The tab and the table ------------------------------------------------------------

TEST_F(DepartTest, TotalsKeepHalvesInTheTableAndWholeHoursInTheModel)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "2\"", "2\"", 3);
    Line(1, "MAT", "MAT", "ESO", "2", "3", "111", 1);
    Line(2, "LEN", "LEN", "ESO", "1", "4", "1111", 3);
    Begin();
    Show("MAT");
    // P5's department is "Mat": not the same text.
    EXPECT_EQ(dview.totals.teachers, 3);
    EXPECT_FLOAT_EQ(dview.totals.hours, 10.5f);
    dbf::Cursor& t = dm->TablaAsigDepart;
    ASSERT_TRUE(GoTo(t, "ID", "0"));
    EXPECT_DOUBLE_EQ(t.FieldByName("THORAS").AsFloat(), 7.5);
    EXPECT_EQ(m.DepartmentLines[0].THORAS, 7);
    EXPECT_EQ(m.DepartmentLines[1].THORAS, 3);
    // The tab shows the department's lines only, renumbered, and its teachers.
    EXPECT_EQ(Texts(t, "DEPART"), (std::vector<std::string>{"MAT", "MAT"}));
    EXPECT_EQ(Texts(t, "N"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Texts(dm->TablaProfList, "ABREV"), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(dview.column, "NHORAS");
    EXPECT_FALSE(view.print);
}

TEST_F(DepartTest, ADepartmentWithoutLinesGetsANewRowThatHoldsItsSlot)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3);
    Begin();
    // The tab opens on the first real department, LEN, which has no line.
    core->ChangePage(DataPage::Depart);
    EXPECT_EQ(dview.totals.department, "LEN");
    dbf::Cursor& t = dm->TablaAsigDepart;
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(FieldText(t, "ASIG"), ".");
    EXPECT_TRUE(t.FieldByName("MARCA").AsBoolean());
    EXPECT_EQ(FieldInteger(t, "ID"), 1);
    EXPECT_EQ(m.DepartmentLines[1].id, kNone); // no line until it has a subject

    // A second new row before the first has a subject takes another slot.
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(FieldInteger(t, "ID"), 2);
    ASSERT_TRUE(t.Edit());
    ASSERT_TRUE(t.FieldByName("ASIG").SetAsString("LEN"));
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(m.DepartmentLines[2].id, 2);
    EXPECT_EQ(TextOf(m.DepartmentLines[2].DEPART), "LEN");
    EXPECT_EQ(m.DepartmentLineCount, 3);
    EXPECT_EQ(m.DataModified, 1);

    // Emptying its subject leaves the line until the table is read whole.
    ASSERT_TRUE(t.Edit());
    ASSERT_TRUE(t.FieldByName("ASIG").SetAsString("-"));
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(m.DepartmentLines[2].id, 2);
    core->ChangePage(DataPage::NomAsg);
    EXPECT_EQ(m.DepartmentLines[2].id, kNone);
    EXPECT_EQ(m.DepartmentLines[0].id, 0);
    EXPECT_EQ(m.DepartmentLineCount, 1);
}

TEST_F(DepartTest, TheRowsTheFrameWritesOnItsOwnAreNoChangeOfTheData)
{
    // The example school, whose lines the frame keeps numbered as they are;
    // neither "-" nor D1 has a line: each opens with an empty line, posted
    // at once, when the page or the department is shown, or its grid takes
    // the focus.
    // The frame's row handlers hear the posts first, as in the window.
    ASSERT_EQ(Leer(m, ZW_SOURCE_DIR "/data/example/ejemplo.dat"), 1);
    RowChangeView rowView;
    std::unique_ptr<RowChangeHandlers> rows;
    Begin({"-", "D1"}, [&] { rows = std::make_unique<RowChangeHandlers>(*core, rowView); });
    // As the data set stands once shown: its connection grids built.
    AsignaClav(m);
    NoteDataSetSaved(m);
    for (int round = 0; round < 2; ++round)
        for (const DataPageInfo& info : DataPages()) {
            if (!core->PageVisible(info.page))
                continue;
            core->ChangePage(info.page);
            if (info.page == DataPage::Depart) {
                ASSERT_EQ(dview.totals.department, "D1");
                ASSERT_EQ(FieldText(dm->TablaAsigDepart, "ASIG"), ".");
                planning->DBGridAsigDepartEnter();
                // Another department chosen in its grid, and D1 again.
                ASSERT_TRUE(dm->TablaDepart.First());
                ASSERT_EQ(dview.totals.department, "-");
                ASSERT_EQ(FieldText(dm->TablaAsigDepart, "ASIG"), ".");
                ASSERT_TRUE(dm->TablaDepart.FindKey("D1"));
                ASSERT_EQ(dview.totals.department, "D1");
            }
            SCOPED_TRACE(info.sheet);
            EXPECT_EQ(m.DataModified, 0);
        }
    core->CommitPendingEdits();
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_FALSE(DataSetModified(m));
    planning.reset();
}

TEST_F(DepartTest, TheTableIsWrittenInSlotOrderAndReadBackWhole)
{
    Small();
    Line(7, "MAT", "MAT", "ESO", "2", "3", "111", 1);
    Teach(Line(1, "LEN", "LEN", "ESO", "1", "4", "22", 3), 0, "*", 3, "A,B,C");
    Teach(Line(4, "MAT", "MAT", "ESO", "1", "3", "111", 3), 0, "P1", 2, "A,B");
    Teach(m.DepartmentLines[4], 1, "ZZ", 1, "C");
    Begin();
    dbf::Cursor c(dm->Engine(), dm->Database.name, "AsigDepart.DBF", "N");
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(Texts(c, "ID"), (std::vector<std::string>{"1", "4", "7"}));
    EXPECT_EQ(Texts(c, "N"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(planning->Numbers()[4], 2);
    ASSERT_TRUE(GoTo(c, "ID", "4"));
    EXPECT_EQ(FieldText(c, "NGR2"), "1");
    EXPECT_EQ(FieldText(c, "NGR3"), ""); // an empty slot shows no count

    // Rows whose ID is out of range or that name no subject are no lines.
    for (auto [id, asig] : {std::pair{1000, "MAT"}, std::pair{9, "-"}}) {
        RowWriter w(c);
        w.Append();
        w.Number("ID", id);
        w.Text("ASIG", asig);
        w.Post();
        ASSERT_TRUE(w.ok());
    }
    planning->ReadAsigDepartTable();
    EXPECT_EQ(m.DepartmentLineCount, 8);
    EXPECT_EQ(m.DepartmentLines[9].id, kNone);
    // Read back: an exact teacher, the undetermined one, an unknown one.
    const DepartmentLine& d = m.DepartmentLines[4];
    EXPECT_EQ(d.teachers[0], FindResourceByName(m, m.Teachers, "P1", -1));
    EXPECT_EQ(d.NGR[0], 2);
    EXPECT_STREQ(d.GR[0], "A,B");
    EXPECT_EQ(planning->Numbers()[4], 2);
    EXPECT_EQ(d.teachers[1], kNone);
    EXPECT_EQ(d.NGR[1], 0);
    EXPECT_STREQ(d.PR[1], "ZZ");
    const DepartmentLine& star = m.DepartmentLines[1];
    EXPECT_EQ(star.teachers[0], kSeveral);
    EXPECT_EQ(star.NGR[0], 3);
    EXPECT_STREQ(star.GR[0], "A,B,C");
}

TEST_F(DepartTest, MarksChangeTheDepartmentShownOnly)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3);
    Line(1, "MAT", "MAT", "ESO", "2", "3", "111", 1).MARCA = 0;
    Line(2, "LEN", "LEN", "ESO", "1", "4", "1111", 3);
    Begin();
    Show("MAT");
    planning->BDesmarcarDepartClick();
    EXPECT_EQ(m.DepartmentLines[0].MARCA, 0);
    EXPECT_EQ(m.DepartmentLines[1].MARCA, 0);
    EXPECT_EQ(m.DepartmentLines[2].MARCA, 1);
    planning->BMarcarDepartClick();
    EXPECT_EQ(m.DepartmentLines[0].MARCA, 1);
    EXPECT_EQ(m.DepartmentLines[1].MARCA, 1);
    dbf::Cursor c(dm->Engine(), dm->Database.name, "AsigDepart.DBF", "N");
    ASSERT_TRUE(c.Open());
    int marked = 0;
    for (uint32_t rec : RowSnapshot(c))
        marked += c.GotoRecNo(rec) && c.FieldByName("MARCA").AsBoolean() ? 1 : 0;
    EXPECT_EQ(marked, 3);
}

TEST_F(DepartTest, ADuplicatedDepartmentLineTakesTwoNewSlotsAndASuppressedOneIsFreed)
{
    Small();
    Teach(Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 2, "A,B"), 0, "P1", 2, "A,B");
    Line(1, "LEN", "LEN", "ESO", "1", "4", "1111", 3);
    Begin();
    GridAccess grid;
    LineCommands commands(*core, grid);
    commands.InstallHandlers();
    Show("MAT");
    dbf::Cursor& t = dm->TablaAsigDepart;
    ASSERT_TRUE(GoTo(t, "ID", "0"));
    commands.DuplicateRow();
    // Both rows take new slots, as duplicated lines do everywhere; slot 0 is freed.
    ASSERT_EQ(t.RecordCount(), 2);
    std::vector<int32_t> ids;
    for (uint32_t rec : RowSnapshot(t))
        ids.push_back(LeadingNumber(t.ValueAt(rec, t.FieldByName("ID").Index())));
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids, (std::vector<int32_t>{2, 3}));
    for (int32_t id : ids) {
        const DepartmentLine& copy = m.DepartmentLines[static_cast<size_t>(id)];
        ASSERT_EQ(copy.id, id);
        EXPECT_STREQ(copy.DEPART, "MAT");
        EXPECT_STREQ(copy.GRUPOS, "A,B");
        EXPECT_STREQ(copy.PR[0], "P1");
        EXPECT_EQ(copy.teachers[0], FindResourceByName(m, m.Teachers, "P1", -1));
        EXPECT_EQ(copy.NGR[0], 2);
    }
    EXPECT_EQ(m.DepartmentLines[0].id, kNone);
    EXPECT_EQ(m.DepartmentLines[1].id, 1); // LEN's line is not touched
    EXPECT_EQ(m.DepartmentLineCount, 4);

    // A suppressed line frees its slot and leaves the others.
    ASSERT_TRUE(GoTo(t, "ID", "3"));
    commands.SuppressRows(false);
    EXPECT_EQ(m.DepartmentLines[3].id, kNone);
    EXPECT_EQ(m.DepartmentLines[2].id, 2);
    EXPECT_EQ(m.DepartmentLines[1].id, 1);
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(DepartTest, TheTeacherLookUpOffersTheTeachersOfTheDepartment)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3);
    Begin();
    Show("MAT");
    for (const char* field : {"PR1", "PR7", "PR10"}) {
        const std::optional<LookupRequest> request = LookupOf(DataGrid::AsigDepart, field);
        ASSERT_TRUE(request) << field;
        EXPECT_EQ(request->dialog, "wwDBLookupComboDlgProfes3");
    }
    EXPECT_FALSE(LookupOf(DataGrid::AsigDepart, "GR7"));
    Lookup lookup(*core, *LookupOf(DataGrid::AsigDepart, "PR7"));
    lookup.Enter();
    std::vector<std::string> teachers;
    for (const auto& row : lookup.Rows().rows)
        teachers.push_back(row[0]);
    EXPECT_EQ(teachers, (std::vector<std::string>{"P1", "P2", "P3"}));
}

TEST_F(DepartTest, SendToDepartmentsIsOfferedOnSubjectLineGridsOnly)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3);
    Begin();
    core->ChangePage(DataPage::Asig);
    core->SelectionChanged(2);
    EXPECT_TRUE(core->Commands().Enabled(EditCommand::SendToDepart));
    for (DataPage p : {DataPage::Depart, DataPage::AsigProf}) {
        core->ChangePage(p);
        core->SelectionChanged(2);
        EXPECT_FALSE(core->Commands().Enabled(EditCommand::SendToDepart)) << static_cast<int>(p);
    }
}

// ---- Subject lines from department lines ------------------------------------------------------

TEST(ResolveGroupLetters, NamesGroupsOfTheLevelAndCourseInListOrder)
{
    Model m;
    ASSERT_EQ(AllocateModel(m), 1);
    auto group = [&](const char* nivel, const char* curso, const char* letter) {
        const int32_t g = m.Groups.Count++;
        m.Groups[static_cast<size_t>(g)].id = g;
        CopyText(m.Groups[static_cast<size_t>(g)].NIVEL(), kNivelSize, nivel);
        CopyText(m.Groups[static_cast<size_t>(g)].CURSO(), kCursoSize, curso);
        CopyText(m.Groups[static_cast<size_t>(g)].GRUPO(), kGrupoSize, letter);
        return g;
    };
    const int32_t a = group("ESO", "1", "A"), b = group("ESO", "1", "B"), c = group("ESO", "1", "C");
    group("ESO", "2", "D");
    const struct {
        const char* letters;
        std::vector<int32_t> groups;
    } cases[] = {
        {"A,C", {a, c}}, {"C,A", {c, a}}, {"", {}},       {"Z", {}},       {"D", {}},
        {"A, B", {a, b}}, {"A,,B", {a, b}}, {"B,", {b}}, {"AB", {a}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ResolveGroupLetters(m, "ESO", "1", k.letters), k.groups) << k.letters;
}

TEST_F(DepartTest, LetteredGroupsGoToTheirTeacherAndTheRestInTurn)
{
    Small();
    // GRUPOS A,C: C to P1 by its letter, A to P2.
    DepartmentLine& named = Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 2, "A,C");
    Teach(named, 0, "P1", 1, "C");
    Teach(named, 1, "P2", 1);
    // All three groups: B to P1 by its letter, then A to P2 and C to P3.
    DepartmentLine& all = Line(1, "MAT", "LEN", "ESO", "1", "4", "22", 3);
    Teach(all, 0, "P1", 1, "B");
    Teach(all, 1, "P2", 1);
    Teach(all, 2, "P3", 1);
    // An inactive line and one of another department make nothing.
    Line(2, "MAT", "LEN", "ESO", "2", "4", "22", 1).MARCA = 0;
    Teach(Line(3, "LEN", "LEN", "ESO", "2", "4", "22", 1), 0, "P4", 1);
    Begin();
    Show("MAT");
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(Assigned("MAT"), (std::vector<std::string>{"1C:P1", "1A:P2"}));
    EXPECT_EQ(Assigned("LEN"), (std::vector<std::string>{"1B:P1", "1A:P2", "1C:P3"}));
    const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(LinesOf("MAT")[0])];
    EXPECT_STREQ(a.NHORAS, "3");
    EXPECT_STREQ(a.SESI, "111");
    EXPECT_EQ(a.grid[0], '.');
    EXPECT_EQ(a.teacher, FindResourceByName(m, m.Teachers, "P1", -1));
    EXPECT_EQ(a.subjectName, FindSubjectName(m, "MAT", -1));
    ASSERT_EQ(checks.Rows.size(), 1u);
    EXPECT_EQ(Cp1252ToUtf8(checks.Rows[0].text), "EN DEPARTAMENTOS");
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    // asig.dbf holds them.
    dbf::Cursor c(dm->Engine(), dm->Database.name, "asig.dbf");
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.RecordCount(), 5);

    // Again: the same lines only get their teachers set again.
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(m.SubjectAssignmentCount, 5);
}

TEST_F(DepartTest, EveryRuleOfTheChecksWritesItsFindingAndNothingIsCreated)
{
    Small();
    // A line that passes: ESO 1 (three groups), P1 takes them all.
    auto base = [&](DepartmentLine& d) {
        d = EmptyDepartmentLine();
        d.id = 0;
        d.MARCA = 1;
        CopyText(d.DEPART, "MAT");
        CopyText(d.ASIG, "MAT");
        CopyText(d.NIVEL, "ESO");
        CopyText(d.CURSO, "1");
        CopyText(d.NHORAS, "3");
        CopyText(d.SESI, "111");
        d.NGRUPOS = 3;
        Teach(d, 0, "P1", 3);
    };
    const struct {
        const char* what;
        std::function<void(DepartmentLine&)> change;
        std::vector<int> items;
    } cases[] = {
        {"passes", [](DepartmentLine&) {}, {}},
        {"unknown level", [](DepartmentLine& d) { CopyText(d.NIVEL, "BACH"); d.TIPO = 'X'; }, {1}},
        {"unknown course", [](DepartmentLine& d) { CopyText(d.CURSO, "9"); }, {2}},
        {"groups of the course", [](DepartmentLine& d) { d.NGRUPOS = 2; }, {7}},
        {"named groups", [](DepartmentLine& d) { CopyText(d.GRUPOS, "A,C"); d.TIPO = 'X'; }, {7}},
        {"teacher's letters", [](DepartmentLine& d) {
             CopyText(d.GRUPOS, "A,C");
             d.NGRUPOS = 2;
             d.NGR[0] = 2;
             CopyText(d.GR[0], "B");
         }, {10, 9}},
        {"sum of the teachers", [](DepartmentLine& d) { d.NGR[0] = 2; }, {10}},
        {"no hours", [](DepartmentLine& d) { CopyText(d.NHORAS, ""); CopyText(d.SESI, ""); }, {5}},
        {"too many hours", [](DepartmentLine& d) { CopyText(d.NHORAS, "31"); CopyText(d.SESI, "9994"); }, {5}},
        {"half first", [](DepartmentLine& d) { CopyText(d.NHORAS, Half("2\"")); CopyText(d.SESI, Half("\"2")); }, {6}},
        {"two halves", [](DepartmentLine& d) { CopyText(d.NHORAS, "2"); CopyText(d.SESI, Half("1\"\"")); }, {6}},
        {"sessions' total", [](DepartmentLine& d) { CopyText(d.SESI, "1111"); }, {6}},
        {"fourteen sessions", [](DepartmentLine& d) { CopyText(d.NHORAS, "14"); CopyText(d.SESI, "11111111111111"); }, {}},
        {"fifteen sessions", [](DepartmentLine& d) { CopyText(d.NHORAS, "15"); CopyText(d.SESI, "111111111111111"); }, {6}},
        {"hour type", [](DepartmentLine& d) { d.TIPO = 'X'; }, {7}},
        {"hour type G", [](DepartmentLine& d) { d.TIPO = 'G'; }, {}},
    };
    Begin();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        InitModel(m);
        m.host = &host;
        m.Groups.Count = 0;
        m.Teachers.Count = 0;
        m.SubjectNameCount = 0;
        Small();
        base(m.DepartmentLines[0]);
        k.change(m.DepartmentLines[0]);
        m.DepartmentLineCount = 1;
        DepartmentLineNumbers numbers = NewDepartmentLineNumbers();
        numbers[0] = 5;
        const CreateSubjectLinesResult r = CreateSubjectLines(m, checks, "MAT", numbers);
        EXPECT_EQ(FindingItems(), k.items);
        if (k.items.empty()) {
            EXPECT_EQ(r.outcome, CreateSubjectLinesResult::Outcome::Stored);
            EXPECT_EQ(r.added, 3);
            continue;
        }
        EXPECT_EQ(r.outcome, CreateSubjectLinesResult::Outcome::Findings);
        EXPECT_EQ(m.SubjectAssignmentCount, 0);
        EXPECT_EQ(m.DataErrors, 1);
        EXPECT_EQ(checks.Rows[1].line, 4); // the row number N - 1
        EXPECT_EQ(Cp1252ToUtf8(checks.Rows.back().text), "Hay errores. No se han creado las asignaturas.");
    }
}

TEST_F(DepartTest, OneFindingStopsEveryLineButAllAreChecked)
{
    Small();
    Teach(Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3), 0, "P1", 3);
    Teach(Line(1, "MAT", "MAT", "XX", "1", "3", "111", 3), 0, "P1", 3);
    Teach(Line(2, "MAT", "LEN", "ESO", "1", "3", "111", 3), 0, "P2", 3).TIPO = 'Q';
    Begin();
    Show("MAT");
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(FindingItems(), (std::vector<int>{1, 7}));
    const int32_t n = planning->Numbers()[1];
    EXPECT_EQ(Cp1252ToUtf8(checks.Rows[1].text), "Nivel desconocido en línea nº " + std::to_string(n));
    EXPECT_EQ(checks.Rows[1].line, n - 1);
    EXPECT_EQ(m.SubjectAssignmentCount, 0);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(DepartTest, AnExistingLineOfTheSubjectAndGroupOnlyGetsItsTeacher)
{
    Small();
    DepartmentLine& d = Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 2, "A,B");
    Teach(d, 0, "P2", 2);
    SubjectAssignment& old = m.SubjectAssignments[3];
    old = EmptySubjectAssignment();
    old.id = 3;
    CopyText(old.ASIG, "MAT");
    old.subjectName = FindSubjectName(m, "MAT", -1);
    old.group = 1; // 1B
    CopyText(old.GRUP, "1B");
    old.teacher = FindResourceByName(m, m.Teachers, "P3", -1);
    CopyText(old.PROF, "P3");
    CopyText(old.AULA[0], "LAB");
    CopyText(old.SESI, "21");
    m.SubjectAssignmentCount = 4;
    Begin();
    Show("MAT");
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(Assigned("MAT"), (std::vector<std::string>{"1A:P2", "1B:P2"}));
    EXPECT_STREQ(m.SubjectAssignments[3].AULA[0], "LAB");
    EXPECT_STREQ(m.SubjectAssignments[3].SESI, "21");
    EXPECT_EQ(m.SubjectAssignments[0].id, 0); // the new line took the first free slot
}

// A free slot that a session still names (its line was taken out) is
// handed out after every other: the new lines take 0, 2 and 3.
TEST_F(DepartTest, NewLinesLeaveASlotThatSessionsStillName)
{
    Small();
    Teach(Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3), 0, "P1", 3);
    m.LastSession = 0;
    m.Sessions[0].assignment = 1;
    Begin();
    Show("MAT");
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(LinesOf("MAT"), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(m.SubjectAssignments[1].id, kNone);
    EXPECT_EQ(m.Sessions[0].assignment, 1);
}

TEST_F(DepartTest, AbbreviationsThatNameNoSubjectKeepALineAndARowEach)
{
    Small();
    // Two unknown subjects for group 1A, and an unknown one 1A already has.
    Teach(Line(0, "MAT", "XYZ", "ESO", "1", "3", "111", 1, "A"), 0, "P1", 1);
    Teach(Line(1, "MAT", "ABC", "ESO", "1", "2", "11", 1, "A"), 0, "P2", 1);
    SubjectAssignment& old = m.SubjectAssignments[0];
    old = EmptySubjectAssignment();
    old.id = 0;
    CopyText(old.ASIG, "QQQ");
    old.group = 0; // 1A
    CopyText(old.GRUP, "1A");
    old.teacher = FindResourceByName(m, m.Teachers, "P3", -1);
    CopyText(old.PROF, "P3");
    m.SubjectAssignmentCount = 1;
    // Two unknown subjects of the undetermined teacher in one level and course.
    DepartmentLine& u = Teach(Line(2, "MAT", "UUU", "ESO", "2", "2", "11", 1), 0, "P1", 1);
    u.PROFINDET = 1;
    DepartmentLine& v = Teach(Line(3, "MAT", "VVV", "ESO", "2", "2", "11", 1), 0, "P2", 1);
    v.PROFINDET = 1;
    ASSERT_EQ(u.subjectName, kNone);
    Begin();
    Show("MAT");
    for (int run = 0; run < 2; ++run) {
        planning->BCrearAsignaturasClick();
        EXPECT_EQ(Assigned("XYZ"), (std::vector<std::string>{"1A:P1"})) << run;
        EXPECT_EQ(Assigned("ABC"), (std::vector<std::string>{"1A:P2"})) << run;
        EXPECT_EQ(Assigned("QQQ"), (std::vector<std::string>{"1A:P3"})) << run;
        EXPECT_EQ(Assigned("UUU"), (std::vector<std::string>{"2A:*"})) << run;
        EXPECT_EQ(Assigned("VVV"), (std::vector<std::string>{"2A:*"})) << run;
        EXPECT_EQ(m.SubjectAssignmentCount, 5) << run;
        EXPECT_EQ(m.SubjectAssignments[1].subjectName, kNone);
        ASSERT_EQ(m.SubjectTeacherRowCount, 2) << run;
        EXPECT_STREQ(m.SubjectTeacherRows[0].ASIG, "UUU");
        EXPECT_STREQ(m.SubjectTeacherRows[0].PR[0], "P1");
        EXPECT_STREQ(m.SubjectTeacherRows[1].ASIG, "VVV");
        EXPECT_STREQ(m.SubjectTeacherRows[1].PR[0], "P2");
    }
}

TEST_F(DepartTest, TheUndeterminedTeacherGetsTheLinesAndOneSubjectTeacherRow)
{
    Small();
    DepartmentLine& d = Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3);
    d.PROFINDET = 1;
    Teach(d, 0, "P1", 2);
    Teach(d, 1, "P2", 1);
    Begin();
    Show("MAT");
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(Assigned("MAT"), (std::vector<std::string>{"1A:*", "1B:*", "1C:*"}));
    EXPECT_EQ(m.SubjectAssignments[0].teacher, kSeveral);
    ASSERT_EQ(m.SubjectTeacherRowCount, 1);
    const SubjectTeacherRow& r = m.SubjectTeacherRows[0];
    EXPECT_STREQ(r.NIVEL, "ESO");
    EXPECT_STREQ(r.PR[1], "P2");
    EXPECT_EQ(r.NGR[0], 2);
    EXPECT_EQ(r.teachers[1], FindResourceByName(m, m.Teachers, "P2", -1));
    // Again: the row is replaced, not repeated.
    m.SubjectTeacherRows[0].given[0] = 1;
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(m.SubjectTeacherRowCount, 1);
    EXPECT_EQ(m.SubjectTeacherRows[0].given[0], 1);
    dbf::Cursor c(dm->Engine(), dm->Database.name, "AsigProf.DBF");
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.RecordCount(), 1);
}

// Two lines of the undetermined teacher that differ in one of subject, level
// and course get a row each, with its own teachers; a second run replaces
// the rows' teachers and adds no row.
TEST_F(DepartTest, EachSubjectLevelAndCourseOfTheUndeterminedTeacherHasItsOwnRow)
{
    const struct {
        const char* what;
        const char *asig, *nivel, *curso;
        int32_t groups;   // of that level and course
    } cases[] = {
        {"subject", "LEN", "ESO", "1", 3},
        {"level", "MAT", "BACH", "1", 1},
        {"course", "MAT", "ESO", "2", 1},
    };
    Small();
    Group("B1", "BACH", "1", "A");
    Begin();
    Show("MAT");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        for (SubjectTeacherRow& r : m.SubjectTeacherRows)
            r = EmptySubjectTeacherRow();
        m.SubjectTeacherRowCount = 0;
        DepartmentLine& first = Teach(Line(0, "MAT", "MAT", "ESO", "1", "1", "1", 3), 0, "P1", 3);
        first.PROFINDET = 1;
        const int32_t groups = k.groups;
        DepartmentLine& second = Teach(Line(1, "MAT", k.asig, k.nivel, k.curso, "1", "1", groups), 0, "P2", groups);
        second.PROFINDET = 1;
        planning->WriteAsigDepartTable();
        for (const char* teacher : {"P2", "P3"}) {
            SCOPED_TRACE(teacher);
            Teach(m.DepartmentLines[1], 0, teacher, groups);
            planning->WriteAsigDepartTable();
            planning->BCrearAsignaturasClick();
            ASSERT_EQ(m.SubjectTeacherRowCount, 2);
            const SubjectTeacherRow& a = m.SubjectTeacherRows[0];
            const SubjectTeacherRow& b = m.SubjectTeacherRows[1];
            EXPECT_EQ(std::tuple(std::string(a.ASIG), std::string(a.NIVEL), std::string(a.CURSO), std::string(a.PR[0])),
                      std::tuple(std::string("MAT"), std::string("ESO"), std::string("1"), std::string("P1")));
            EXPECT_EQ(std::tuple(std::string(b.ASIG), std::string(b.NIVEL), std::string(b.CURSO), std::string(b.PR[0])),
                      std::tuple(std::string(k.asig), std::string(k.nivel), std::string(k.curso), std::string(teacher)));
            EXPECT_EQ(b.NGR[0], groups);
        }
    }
}

TEST_F(DepartTest, AFullModelStoresNothingAndSaysHowManyDidNotFit)
{
    Small();
    Teach(Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3), 0, "P1", 3);
    Begin();
    Show("MAT");
    // Two free slots for three lines.
    for (int32_t i = 0; i < MaxSubjectAssignments - 2; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a = EmptySubjectAssignment();
        a.id = i;
        CopyText(a.ASIG, "X");
    }
    m.SubjectAssignmentCount = MaxSubjectAssignments - 2;
    const std::vector<SubjectAssignment> before = m.SubjectAssignments;
    host.shown.clear();
    planning->BCrearAsignaturasClick();
    EXPECT_TRUE(m.SubjectAssignments == before);
    EXPECT_EQ(m.SubjectAssignmentCount, MaxSubjectAssignments - 2);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("sitio para 1 líneas"), std::string::npos) << host.shown[0];
}

TEST_F(DepartTest, WithNoActiveLineNothingIsCreatedOrSaid)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3).MARCA = 0;
    Begin();
    Show("MAT");
    planning->BCrearAsignaturasClick();
    EXPECT_EQ(checks.Rows.size(), 1u);
    EXPECT_EQ(m.SubjectAssignmentCount, 0);
    EXPECT_TRUE(host.shown.empty());
}

// ---- Department lines from subject lines ----------------------------------------------------------

struct RebuildTest : DepartTest {
    int32_t Assignment(const char* asig, const char* group, const char* teacher, const std::string& nhoras,
                       const std::string& sesi)
    {
        const int32_t i = m.SubjectAssignmentCount++;
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a = EmptySubjectAssignment();
        a.id = i;
        CopyText(a.ASIG, asig);
        a.subjectName = FindSubjectName(m, asig, -1);
        CopyText(a.GRUP, group);
        a.group = FindResourceByName(m, m.Groups, group, -1);
        CopyText(a.PROF, teacher);
        a.teacher = std::string_view(teacher) == "*" ? kSeveral : FindResourceByName(m, m.Teachers, teacher, -1);
        CopyText(a.NHORAS, Half(nhoras));
        CopyText(a.SESI, Half(sesi));
        return i;
    }
    RebuildResult Rebuild(const char* filter = "MAT")
    {
        return RebuildDepartLines(m, {}, filter, {}, numbers);
    }
    DepartmentLineNumbers numbers = NewDepartmentLineNumbers();
};

TEST_F(RebuildTest, OneLinePerSubjectLevelCourseAndSessions)
{
    Small();
    Assignment("MAT", "1A", "P1", "3", "111");
    Assignment("MAT", "1B", "P2", "3", "111");
    Assignment("MAT", "1C", "P1", "3", "21");
    Assignment("MAT", "2A", "P4", "3", "111"); // LEN's teacher
    Assignment("MAT", "1C", "*", "3", "111");  // undetermined: not for the button
    const RebuildResult r = Rebuild();
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(m.DepartmentLineCount, 2);
    const DepartmentLine& d = m.DepartmentLines[0];
    EXPECT_STREQ(d.DEPART, "MAT");
    EXPECT_EQ(d.MARCA, 0);
    EXPECT_EQ(d.NGRUPOS, 2);
    EXPECT_STREQ(d.GRUPOS, "A,B");
    EXPECT_EQ(d.THORAS, 6);
    EXPECT_STREQ(d.PR[0], "P1");
    EXPECT_EQ(d.NGR[0], 1);
    EXPECT_STREQ(d.GR[0], "A");
    EXPECT_STREQ(d.PR[1], "P2");
    EXPECT_STREQ(d.GR[1], "B");
    EXPECT_STREQ(m.DepartmentLines[1].SESI, "21");
    EXPECT_EQ(numbers[1], 1);
    // Again: nothing changes.
    const std::vector<DepartmentLine> before = m.DepartmentLines;
    EXPECT_EQ(Rebuild().extended, 0);
    EXPECT_TRUE(m.DepartmentLines == before);
}

TEST_F(RebuildTest, OneTeacherOfBothGroupsHoldsOneSlotAndHalvesAreDropped)
{
    Small();
    Assignment("MAT", "1A", "P1", "2\"", "2\"");
    Assignment("MAT", "1B", "P1", "2\"", "2\"");
    Rebuild();
    const DepartmentLine& d = m.DepartmentLines[0];
    EXPECT_EQ(d.NGR[0], 2);
    EXPECT_STREQ(d.GR[0], "A,B");
    EXPECT_STREQ(d.PR[1], "");
    EXPECT_EQ(d.THORAS, 4);
}

TEST_F(RebuildTest, ExistingLinesOfAnyDepartmentAbsorbTheGroups)
{
    Small();
    // Typed by hand under LEN, with P2 in slot 1 without letters.
    Teach(Line(3, "LEN", "MAT", "ESO", "1", "3", "111", 1, "A"), 0, "P2", 1);
    Assignment("MAT", "1B", "P2", "3", "111");
    const RebuildResult r = Rebuild();
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.extended, 1);
    const DepartmentLine& d = m.DepartmentLines[3];
    EXPECT_STREQ(d.DEPART, "LEN");
    EXPECT_STREQ(d.GRUPOS, "A,B");
    EXPECT_STREQ(d.GR[0], ",B");
    EXPECT_EQ(d.NGR[0], 2);
}

TEST_F(RebuildTest, WhatDoesNotFitIsCountedAndLeftOut)
{
    Small();
    // GRUPOS with 39 characters takes no ",B".
    DepartmentLine& d = Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 1, "A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A");
    Teach(d, 0, "P1", 1, "A");
    Assignment("MAT", "1B", "P1", "3", "111");
    const DepartmentLine before = d;
    EXPECT_EQ(Rebuild().notFiled, 1);
    EXPECT_EQ(m.DepartmentLines[0], before);
    // Every slot in use: no new line.
    for (int32_t i = 1; i < MaxDepartmentLines; ++i)
        Line(i, "LEN", "LEN", "ESO", "1", "3", "111", 1);
    Assignment("MAT", "2A", "P1", "3", "111");
    EXPECT_EQ(Rebuild().notFiled, 2);
}

TEST_F(RebuildTest, SendingFilesTheSelectedLinesUnderTheChosenDepartment)
{
    Small();
    Assignment("MAT", "1A", "P1", "3", "111");
    const int32_t star = Assignment("MAT", "1B", "*", "3", "21");
    const int32_t other = Assignment("LEN", "1C", "P4", "3", "111");
    Begin();
    core->ChangePage(DataPage::Asig);
    dview.department = "LEN";
    dview.ids = {star, other};
    core->SelectionChanged(2);
    ASSERT_TRUE(core->Commands().Run(EditCommand::SendToDepart));
    ASSERT_EQ(m.DepartmentLineCount, 2);
    const DepartmentLine& d = m.DepartmentLines[0];
    EXPECT_STREQ(d.DEPART, "LEN");
    EXPECT_EQ(d.teachers[0], kSeveral);
    EXPECT_STREQ(d.PR[0], "*");
    EXPECT_STREQ(m.DepartmentLines[1].ASIG, "LEN");
    dbf::Cursor c(dm->Engine(), dm->Database.name, "AsigDepart.DBF");
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.RecordCount(), 2);
    // A cancelled choice sends nothing.
    dview.department.clear();
    ASSERT_TRUE(core->Commands().Run(EditCommand::SendToDepart));
    EXPECT_EQ(m.DepartmentLineCount, 2);
}

// ---- The exchange with ZentasDep ---------------------------------------------------------------------

// An id from `from` on that no account (or, `group`, no group) of this
// machine has; 0 when there is none.
unsigned UnusedId(unsigned from, bool group)
{
    for (unsigned id = from; id < from + 1000; ++id)
        if (group ? ::getgrgid(id) == nullptr : ::getpwuid(id) == nullptr)
            return id;
    return 0;
}

// The text of `work` run in a process of its own as the user `uid` in the
// group `gid` only (the test runs as root; platform/other_user.h). Nothing
// is made outside the scratch folders: the ids belong to no account.
std::string AsUser(uid_t uid, gid_t gid, const std::function<int()>& work)
{
    return zw::testing::AsUser({uid, gid, {}}, [&] { return std::to_string(work()); });
}

// 0 when a file could be made at `path` (and was closed), else its errno.
int MakeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// The folders above `folder`, up to the temporary folder, made reachable
// by every user (they are the test's own scratch folders).
void ReachableByAll(const fs::path& folder)
{
    for (fs::path p = folder.parent_path(); p != fs::temp_directory_path() && p.has_relative_path();
         p = p.parent_path())
        ::chmod(p.c_str(), 0755);
}

struct ExchangeTest : DepartTest {
    dbf::testing::TempDir other;
    std::string Exchange() { return DepartExchangeFolder(*dm); }
    // The name of the exchange folder's lock file, which stays there once
    // an export or an import has made it.
    std::string LockName() { return fs::path(DepartExchangeLockPath(Exchange())).filename().string(); }

    // MAT with three teachers and four active lines (and one inactive).
    void Department()
    {
        Small();
        Line(0, "MAT", "MAT", "ESO", "1", "2\"", "2\"", 2, "A,B");
        Line(1, "MAT", "MAT", "ESO", "2", "3", "111", 1);
        Line(2, "MAT", "LEN", "ESO", "1", "3", "111", 3).MARCA = 0;
        Line(3, "MAT", "MAT", "ESO", "1", "3", "21", 1, "C");
        Line(4, "MAT", "ZOO", "ESO", "2", "1", "1", 1);
        Begin();
        Show("MAT");
    }
    // No staging folder of an export is left in `folder`.
    static void ExpectNoStagingIn(const fs::path& folder)
    {
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".zw-")) << entry.path();
    }
    std::vector<std::map<std::string, std::string>> Rows(const std::string& folder, const std::string& table)
    {
        std::vector<std::map<std::string, std::string>> out;
        dbf::Cursor c(dm->Engine(), folder, table);
        EXPECT_TRUE(c.Open()) << table;
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            std::map<std::string, std::string> row;
            for (int i = 0; i < c.FieldCount(); ++i)
                row[c.FieldDefAt(i).name] = c.FieldAt(i).AsString();
            out.push_back(std::move(row));
        }
        return out;
    }
    std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The set an exchange folder held before an export: each file of the
    // four tables (one index under another capitalisation, and an index
    // file its table no longer has), and a file of the user's.
    static constexpr const char* kOldSet[] = {"AsigDeProf.dbf", "AsigDeProf.mdx", "Depart.dbf", "Depart.mdx",
                                              "PROFE.MDX",      "Profe.dbf",      "asigdepart.dbf", "asigdepart.mdx"};
    void OldSet()
    {
        fs::remove_all(Exchange());
        fs::create_directories(Exchange());
        for (const char* name : kOldSet)
            dbf::testing::WriteAll(Exchange() + "/" + name, std::string("viejo ") + name);
        dbf::testing::WriteAll(Exchange() + "/leeme.txt", "del usuario");
    }
    // What the exchange folder holds: the old set whole, the new one whole
    // (the export of MAT), or anything else.
    enum class SetState { Old, New, Mixed };
    SetState State()
    {
        std::vector<std::string> names;
        for (const std::string& f : Files(Exchange()))
            if (!f.starts_with(".") && f != "leeme.txt")
                names.push_back(f);
        if (dbf::testing::ReadAll(Exchange() + "/leeme.txt") != "del usuario")
            return SetState::Mixed;
        if (names == std::vector<std::string>(std::begin(kOldSet), std::end(kOldSet))) {
            for (const std::string& name : names)
                if (dbf::testing::ReadAll(Exchange() + "/" + name) != "viejo " + name)
                    return SetState::Mixed;
            return SetState::Old;
        }
        if (names != std::vector<std::string>{"AsigDeProf.dbf", "AsigDeProf.mdx", "Depart.dbf", "Profe.dbf", "Profe.mdx",
                                              "asigdepart.dbf", "asigdepart.mdx"})
            return SetState::Mixed;
        for (const auto& [table, rows] : {std::pair{"Depart.dbf", 1}, std::pair{"Profe.dbf", 3},
                                          std::pair{"asigdepart.dbf", 4}, std::pair{"AsigDeProf.dbf", 12}}) {
            dbf::Cursor c(dm->Engine(), Exchange(), table);
            if (!c.Open() || c.RecordCount() != rows)
                return SetState::Mixed;
        }
        return SetState::New;
    }
    // The staging folders in the exchange folder.
    std::vector<std::string> StagingFolders()
    {
        std::vector<std::string> out;
        for (const std::string& f : Files(Exchange()))
            if (IsStagingName(f, ".zw-departamento-"))
                out.push_back(Exchange() + "/" + f);
        return out;
    }
    void Export() { (void)WriteDepartExchangeTables(m, *dm, "MAT"); }
    // The number of the step that marks the new set as in place.
    static int CommitStep(const std::vector<std::string>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].find("/hecho") != std::string::npos)
                return static_cast<int>(i);
        ADD_FAILURE() << "no step marks the set as in place";
        return 0;
    }
    // The program starts again (and puts right what stopped exports left).
    void Restart()
    {
        planning.reset();
        planning = std::make_unique<DepartmentPlanning>(*core, dview);
    }
};

TEST_F(ExchangeTest, TheExportWritesTheFourTablesAndCopiesThemInLowerCase)
{
    Department();
    // Old copies of the tables under another capitalisation, in the
    // exchange folder and where the copy goes: they go.
    fs::create_directories(Exchange());
    dbf::testing::WriteAll(Exchange() + "/PROFE.DBF", "una copia vieja");
    dbf::testing::WriteAll(Exchange() + "/asigdeprof.MDX", "una copia vieja");
    dbf::testing::WriteAll(other.File("Profe.DBF"), "una copia vieja");
    dview.folder = other.path();
    planning->BExportarDepartClick();
    EXPECT_EQ(dview.prompts, (std::vector<std::string>{"Seleccione un destino"}));
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    EXPECT_EQ(Files(Exchange()), (std::vector<std::string>{LockName(), "AsigDeProf.dbf", "AsigDeProf.mdx",
                                                           "Depart.dbf", "Profe.dbf", "Profe.mdx", "asigdepart.dbf",
                                                           "asigdepart.mdx"}));
    EXPECT_EQ(Files(other.path()), (std::vector<std::string>{"asigdepart.dbf", "asigdepart.mdx", "asigdeprof.dbf",
                                                             "asigdeprof.mdx", "depart.dbf", "profe.dbf",
                                                             "profe.mdx"}));

    const auto depart = Rows(other.path(), "depart.dbf");
    ASSERT_EQ(depart.size(), 1u);
    EXPECT_EQ(depart[0].at("DEPART"), "MAT");
    EXPECT_EQ(depart[0].at("NDIAS"), std::to_string(m.Days));
    EXPECT_EQ(depart[0].at("NHORAS"), std::to_string(m.Periods));
    EXPECT_TRUE(depart[0].contains("HORA20"));

    const auto lines = Rows(other.path(), "asigdepart.dbf");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Cp1252ToUtf8(lines[0].at("ASIGTEXT")), "Matemáticas (ESO - 1 )");
    EXPECT_EQ(lines[0].at("NHORAS"), "2.5");
    EXPECT_EQ(lines[0].at("THORAS"), "5");
    EXPECT_EQ(lines[0].at("NGRUPOSUSADOS"), "0");
    EXPECT_EQ(lines[1].at("ASIGTEXT"), "Matem\xE1ticas (ESO - 2 )");
    EXPECT_EQ(lines[3].at("ASIGTEXT"), "ZOO (ESO - 2 )"); // no subject name

    const auto teachers = Rows(other.path(), "profe.dbf");
    ASSERT_EQ(teachers.size(), 3u);
    EXPECT_EQ(teachers[0].at("ABREV"), "P1");
    EXPECT_EQ(teachers[0].at("CUAD1"), std::string(200, '.'));
    EXPECT_EQ(teachers[0].at("CUAD2"), "");

    // Three teachers by four lines, teacher by teacher in abbreviation order.
    const auto pairs = Rows(other.path(), "asigdeprof.dbf");
    ASSERT_EQ(pairs.size(), 12u);
    std::vector<std::string> order;
    for (const auto& p : pairs)
        order.push_back(p.at("PROF") + "/" + p.at("ASIG") + p.at("CURSO"));
    EXPECT_EQ(order[0], "P1/MAT1");
    EXPECT_EQ(order[1], "P1/MAT2");
    EXPECT_EQ(order[3], "P1/ZOO2");
    EXPECT_EQ(order[4], "P2/MAT1");
    EXPECT_EQ(order[11], "P3/ZOO2");
    EXPECT_EQ(pairs[0].at("NGRUPOSPROF"), "0");

    // The files themselves: dBase level 7 (the version byte 4, field
    // descriptors of 48 bytes after a header of 68 with names of up to 32
    // characters), so that NGRUPOSUSADOS and NGRUPOSPROF keep their names.
    for (const auto& [file, field, index] :
         {std::tuple{"asigdepart.dbf", "NGRUPOSUSADOS", 6}, std::tuple{"asigdeprof.dbf", "NGRUPOSPROF", 5}}) {
        const std::string bytes = dbf::testing::ReadAll(other.File(file));
        ASSERT_GT(bytes.size(), 68u + 48u * 8u) << file;
        EXPECT_EQ(bytes[0] & 0x07, 4) << file;
        const std::string name = bytes.substr(68 + 48 * static_cast<size_t>(index), 32);
        EXPECT_EQ(std::string(name.c_str()), field) << file;
        EXPECT_EQ(bytes[28], 1) << file; // its production index is named
    }
}

// Only what carries the program's mark, inside this exchange folder, is
// taken for a staging folder that a stopped export left: a user's hidden
// folders named like one (one with the mark's length and form whose check
// code does not match), in the folder or beside it, and a staging folder
// beside the folder (another folder's, or nobody's) stay as they are
// through exports and starts. An export leaves none of its own.
TEST_F(ExchangeTest, OnlyTheProgramsOwnStagingFoldersAreTakenForLeftovers)
{
    Department();
    fs::create_directories(Exchange());
    const fs::path parent = fs::path(Exchange()).parent_path();
    // A name the program made, with one character of its check code changed.
    const std::string made = NewStagingName(".zw-departamento-");
    std::string lookAlike = made;
    lookAlike[lookAlike.size() - 3] = lookAlike[lookAlike.size() - 3] == '0' ? '1' : '0';
    EXPECT_TRUE(IsStagingName(made, ".zw-departamento-"));
    EXPECT_FALSE(IsStagingName(lookAlike, ".zw-departamento-"));
    const std::vector<std::string> others = {Exchange() + "/.zw-departamento-aB12cD", Exchange() + "/" + lookAlike,
                                             (parent / ".zw-departamento-x9Y8z7").string(),
                                             (parent / NewStagingName(".zw-departamento-")).string()};
    for (const std::string& folder : others) {
        fs::create_directories(folder);
        dbf::testing::WriteAll(folder + "/Profe.dbf", "mío");
        dbf::testing::WriteAll(folder + "/notas.txt", "notas");
    }
    dview.folder = other.path();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    Restart();
    for (const std::string& folder : others) {
        EXPECT_EQ(dbf::testing::ReadAll(folder + "/Profe.dbf"), "mío") << folder;
        EXPECT_EQ(dbf::testing::ReadAll(folder + "/notas.txt"), "notas") << folder;
    }
    std::vector<std::string> expected = {".zw-departamento-aB12cD", lookAlike, LockName(), "AsigDeProf.dbf",
                                         "AsigDeProf.mdx", "Depart.dbf", "Profe.dbf", "Profe.mdx",
                                         "asigdepart.dbf", "asigdepart.mdx"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(Exchange()), expected);
    EXPECT_EQ(Rows(Exchange(), "Profe.dbf").size(), 3u);
}

// "Departamentos" as a link to a folder on another file system (a shared
// drive, a USB stick; /dev/shm is a tmpfs): the folders cannot be swapped
// across file systems, so the new set is staged and written there, and the
// folder's other files and sub-folders stay.
TEST_F(ExchangeTest, TheExportWorksWhenTheFolderIsALinkToAnotherFileSystem)
{
    std::string target = "/dev/shm/zw-departamentos-XXXXXX";
    if (!::mkdtemp(target.data()))
        GTEST_SKIP() << "no /dev/shm to link to";
    struct Remove {
        std::string path;
        ~Remove() { fs::remove_all(path); }
    } remove{target};
    Department();
    fs::remove_all(Exchange());
    fs::create_directory_symlink(target, Exchange());
    dbf::testing::WriteAll(target + "/leeme.txt", "kept");
    fs::create_directories(target + "/sub");
    dbf::testing::WriteAll(target + "/sub/a.txt", "a");

    dview.folder = other.path();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    EXPECT_TRUE(fs::is_symlink(Exchange()));
    EXPECT_EQ(Files(target), (std::vector<std::string>{LockName(), "AsigDeProf.dbf", "AsigDeProf.mdx", "Depart.dbf",
                                                       "Profe.dbf", "Profe.mdx", "asigdepart.dbf", "asigdepart.mdx",
                                                       "leeme.txt", "sub"}));
    EXPECT_EQ(dbf::testing::ReadAll(target + "/sub/a.txt"), "a");
    EXPECT_EQ(Rows(Exchange(), "Profe.dbf").size(), 3u);
    EXPECT_EQ(Rows(other.path(), "profe.dbf").size(), 3u);
    ExpectNoStagingIn(fs::path(Exchange()).parent_path());
}

// The export removes nothing it did not write: a folder where a table's
// file goes stops it with a message and nothing changed; a folder whose
// name differs from a table's in case only, and a sub-folder that cannot be
// moved (the swap is given up, the tables written in place), stay whole.
TEST_F(ExchangeTest, TheExportRemovesNothingItDidNotWrite)
{
    Department();
    fs::create_directories(Exchange() + "/Profe.dbf");
    dbf::testing::WriteAll(Exchange() + "/Profe.dbf/dentro.txt", "mio");
    dview.folder = other.path();
    planning->BExportarDepartClick();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("No se ha podido escribir " + Exchange() + "/Profe.dbf."), std::string::npos)
        << host.shown[0];
    EXPECT_NE(host.shown[0].find("Ya hay una carpeta con ese nombre."), std::string::npos) << host.shown[0];
    EXPECT_EQ(Files(Exchange()), (std::vector<std::string>{LockName(), "Profe.dbf"}));
    EXPECT_EQ(dbf::testing::ReadAll(Exchange() + "/Profe.dbf/dentro.txt"), "mio");
    EXPECT_TRUE(fs::is_empty(other.path()));

    // The same folder in capitals, and one that may not move.
    host.shown.clear();
    fs::rename(Exchange() + "/Profe.dbf", Exchange() + "/PROFE.DBF");
    const std::string fixed = Exchange() + "/fijo";
    fs::create_directories(fixed);
    dbf::testing::WriteAll(fixed + "/b.txt", "b");
    const bool root = ::geteuid() == 0;
    const bool immovable = root ? std::system(("chattr +i '" + fixed + "' 2>/dev/null").c_str()) == 0
                                : ::chmod(fixed.c_str(), 0555) == 0;
    struct Movable {
        std::string path;
        bool root;
        ~Movable() { (void)!std::system(((root ? "chattr -i '" : "chmod 755 '") + path + "' 2>/dev/null").c_str()); }
    } movable{fixed, root};
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    EXPECT_EQ(Files(Exchange()), (std::vector<std::string>{LockName(), "AsigDeProf.dbf", "AsigDeProf.mdx",
                                                           "Depart.dbf", "PROFE.DBF", "Profe.dbf", "Profe.mdx",
                                                           "asigdepart.dbf", "asigdepart.mdx", "fijo"}));
    EXPECT_EQ(dbf::testing::ReadAll(Exchange() + "/PROFE.DBF/dentro.txt"), "mio");
    EXPECT_EQ(dbf::testing::ReadAll(fixed + "/b.txt"), "b");
    EXPECT_EQ(Rows(Exchange(), "Profe.dbf").size(), 3u);
    ExpectNoStagingIn(fs::path(Exchange()).parent_path());
    if (!immovable)
        GTEST_SKIP() << "no way here to make a folder that cannot move (chattr, or a user without root)";
}

// Why an export cannot write is said in the program's words: a pipe in the
// place of a table is not called a folder, and a folder that may not be
// written is not one that "cannot be made".
TEST_F(ExchangeTest, TheExportSaysWhyItCannotWriteInTheFolder)
{
    Department();
    fs::create_directories(Exchange());
    ASSERT_EQ(::mkfifo((Exchange() + "/Profe.dbf").c_str(), 0644), 0);
    dview.folder = other.path();
    planning->BExportarDepartClick();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("No se ha podido escribir " + Exchange() + "/Profe.dbf.\n"), std::string::npos)
        << host.shown[0];
    EXPECT_NE(host.shown[0].find("no es un archivo normal"), std::string::npos) << host.shown[0];
    EXPECT_EQ(host.shown[0].find("carpeta"), std::string::npos) << host.shown[0];
    fs::remove(Exchange() + "/Profe.dbf");

    host.shown.clear();
    const bool root = ::geteuid() == 0;
    const std::string folder = Exchange();
    const bool locked = root ? std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) == 0
                             : ::chmod(folder.c_str(), 0555) == 0;
    struct Unlock {
        std::string path;
        bool root;
        ~Unlock() { (void)!std::system(((root ? "chattr -i '" : "chmod 755 '") + path + "' 2>/dev/null").c_str()); }
    } unlock{folder, root};
    if (!locked)
        GTEST_SKIP() << "no way here to make a folder that may not be written (chattr, or a user without root)";
    planning->BExportarDepartClick();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("No se puede escribir en la carpeta " + folder
                                 + ".\nno hay permiso para escribir en la carpeta"),
              std::string::npos)
        << host.shown[0];
    EXPECT_TRUE(fs::is_empty(other.path()));
}

// A shared exchange folder stays shared: the folder swapped in keeps the
// permission bits of the one it replaces.
TEST_F(ExchangeTest, TheExchangeFolderKeepsItsPermissions)
{
    Department();
    dview.folder = other.path();
    for (const mode_t mode : {0775u, 02750u}) {
        fs::create_directories(Exchange());
        ASSERT_EQ(::chmod(Exchange().c_str(), mode), 0);
        planning->BExportarDepartClick();
        EXPECT_EQ(host.shown.back(), "Proceso terminado");
        struct stat st {};
        ASSERT_EQ(::stat(Exchange().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
}

// Staging folders: one that another export holds (locked) is left alone
// while it is held; what an export stopped while it moved its set in left
// is undone when the program next starts, or an import begins, and the old
// set is whole again. A file of the user's that took a table's name in the
// meantime (a different file of the same disk) is kept, and so is the old
// table of that name, in the staging folder, which stays.
TEST_F(ExchangeTest, OnlyTheStagingFoldersNoExportHoldsArePutRight)
{
    Department();
    OldSet();
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    const int commit = CommitStep(steps);
    OldSet();
    const std::string busy = Exchange() + "/" + NewStagingName(".zw-departamento-");
    fs::create_directories(busy);
    dbf::testing::WriteAll(busy + "/Depart.dbf", "a medio escribir");
    FolderLock held;
    ASSERT_EQ(held.Lock(busy, false), FolderLock::State::Held);
    dview.folder = other.path();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown.back(), "Proceso terminado");
    EXPECT_EQ(dbf::testing::ReadAll(busy + "/Depart.dbf"), "a medio escribir");
    held.Unlock();

    enum class When { Start, Import, UserFile };
    for (const When when : {When::Start, When::Import, When::UserFile}) {
        SCOPED_TRACE(static_cast<int>(when));
        OldSet();
        ASSERT_TRUE(zw::testing::StoppedBeforeStep(commit, [&] { Export(); }));
        ASSERT_EQ(StagingFolders().size(), 1u);
        const std::string stopped = StagingFolders()[0];
        if (when == When::UserFile) {
            dbf::testing::WriteAll(Exchange() + "/suyo.tmp", "del usuario");
            fs::rename(Exchange() + "/suyo.tmp", Exchange() + "/Profe.dbf");
        }
        if (when == When::Import) {
            // What comes back is the table the folder held.
            const std::string back = other.path() + "/vuelta";
            fs::create_directories(back);
            dbf::testing::WriteAll(back + "/AsigDeProf.dbf", "viejo AsigDeProf.dbf");
            dview.folder = back;
            planning->BImportarDepartClick();
            fs::remove_all(back);
        } else {
            Restart();
        }
        if (when == When::UserFile) {
            EXPECT_EQ(dbf::testing::ReadAll(Exchange() + "/Profe.dbf"), "del usuario");
            EXPECT_EQ(dbf::testing::ReadAll(stopped + "/anterior/Profe.dbf"), "viejo Profe.dbf");
            for (const char* name : {"Depart.dbf", "PROFE.MDX", "AsigDeProf.dbf"})
                EXPECT_EQ(dbf::testing::ReadAll(Exchange() + "/" + name), std::string("viejo ") + name);
            EXPECT_FALSE(fs::exists(Exchange() + "/Profe.mdx"));
            fs::remove_all(stopped);
        } else {
            EXPECT_EQ(State(), SetState::Old);
            EXPECT_FALSE(fs::exists(stopped));
        }
        EXPECT_FALSE(fs::exists(busy));
    }
}

// Each step of an export made to fail in turn (making the staging folder,
// writing the tables, writing down the set, each file moved out or in, the
// mark of the set in place, each removal): before the mark the export fails
// and the folder holds its old set whole, after it the export succeeds with
// the new one; nothing of the export stays once the folder is put right.
TEST_F(ExchangeTest, AnExportWhoseStepFailsLeavesTheOldSetOrTheNewOneWhole)
{
    Department();
    OldSet();
    const std::vector<std::string> steps =
        zw::testing::StepsOf([&] { EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT")); });
    ASSERT_EQ(State(), SetState::New);
    ExpectNoStagingIn(Exchange());
    const int commit = CommitStep(steps);
    ASSERT_GT(commit, 10);
    for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
        OldSet();
        bool ok = false;
        const std::string step = zw::testing::FailingStep(
            k, [&] { ok = static_cast<bool>(WriteDepartExchangeTables(m, *dm, "MAT")); });
        SCOPED_TRACE(step);
        EXPECT_EQ(ok, k > commit);
        const SetState state = State();
        EXPECT_EQ(state, ok ? SetState::New : SetState::Old);
        RecoverDepartExchangeFolder(Exchange());
        EXPECT_EQ(State(), state);
        ExpectNoStagingIn(Exchange());
    }
}

// An export stopped before any of its steps (as by a kill, while the table
// engine wrote a temporary file): the next start undoes it, and the folder
// holds its old set whole, or, once the set was marked as in place, clears
// what is left, and the folder holds the new one. Nothing of the export
// stays, the table engine's temporary files included.
TEST_F(ExchangeTest, AnExportStoppedBeforeAnyStepIsUndoneOrClearedAtTheNextStart)
{
    Department();
    OldSet();
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    const int commit = CommitStep(steps);
    for (int k = 0; k <= static_cast<int>(steps.size()); ++k) {
        SCOPED_TRACE(k < static_cast<int>(steps.size()) ? steps[static_cast<size_t>(k)] : "the end");
        OldSet();
        const bool stopped = zw::testing::StoppedBeforeStep(k, [&] { Export(); }, [&] {
            for (const std::string& stage : StagingFolders())
                dbf::testing::WriteAll(stage + "/Profe.dbf.tmpAb12Cd", "a medio escribir");
        });
        EXPECT_EQ(stopped, k < static_cast<int>(steps.size()));
        Restart();
        EXPECT_EQ(State(), k <= commit ? SetState::Old : SetState::New);
        ExpectNoStagingIn(Exchange());
    }
}

// The recovery itself stopped before any of its steps, for an export
// stopped halfway through moving its set in, just before marking it as in
// place, and just after: the next start finishes it, with the same end.
TEST_F(ExchangeTest, ARecoveryStoppedBeforeAnyStepIsFinishedByTheNextStart)
{
    Department();
    OldSet();
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    const int commit = CommitStep(steps);
    for (const int k : {commit - 5, commit, commit + 1}) {
        const auto stoppedExport = [&] {
            OldSet();
            ASSERT_TRUE(zw::testing::StoppedBeforeStep(k, [&] { Export(); }));
            ASSERT_EQ(StagingFolders().size(), 1u);
        };
        stoppedExport();
        const size_t recoverySteps =
            zw::testing::StepsOf([&] { RecoverDepartExchangeFolder(Exchange()); }).size();
        const SetState end = k <= commit ? SetState::Old : SetState::New;
        ASSERT_EQ(State(), end);
        for (size_t j = 0; j < recoverySteps; ++j) {
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(j));
            stoppedExport();
            EXPECT_TRUE(zw::testing::StoppedBeforeStep(static_cast<int>(j),
                                                       [&] { RecoverDepartExchangeFolder(Exchange()); }));
            Restart();
            EXPECT_EQ(State(), end);
            ExpectNoStagingIn(Exchange());
        }
    }
}

// Exports killed wherever they are: once the folder is put right it holds
// the old set or the new one, whole, and nothing of the exports (the
// outcome holds wherever the kill lands).
TEST_F(ExchangeTest, ExportsKilledAnywhereLeaveTheOldSetOrTheNewOne)
{
    Department();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        OldSet();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            for (;;)
                Export();
        ::usleep(static_cast<useconds_t>(2000 * (i + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        RecoverDepartExchangeFolder(Exchange());
        EXPECT_NE(State(), SetState::Mixed);
        ExpectNoStagingIn(Exchange());
    }
}

// A table that cannot be replaced (an immutable file; a file of another
// member in a shared folder with the sticky bit): each export fails and
// says which, with the old set whole and no staging folder left; once the
// table may be replaced, the next export puts the new set in.
TEST_F(ExchangeTest, ATableThatCannotBeReplacedFailsEachExportWithTheOldSetWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file immutable";
    Department();
    OldSet();
    const std::string blocked = Exchange() + "/AsigDeProf.dbf";
    if (std::system(("chattr +i '" + blocked + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no chattr here";
    struct Unblock {
        std::string path;
        ~Unblock() { (void)!std::system(("chattr -i '" + path + "' 2>/dev/null").c_str()); }
    } unblock{blocked};
    dview.folder = other.path();
    for (int i = 0; i < 4; ++i) {
        host.shown.clear();
        planning->BExportarDepartClick();
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_NE(host.shown[0].find("No se ha podido escribir " + blocked + "."), std::string::npos) << host.shown[0];
        EXPECT_EQ(State(), SetState::Old);
        ExpectNoStagingIn(Exchange());
        EXPECT_TRUE(fs::is_empty(other.path()));
    }
    ASSERT_EQ(std::system(("chattr -i '" + blocked + "'").c_str()), 0);
    Restart();
    EXPECT_EQ(State(), SetState::Old);
    host.shown.clear();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    EXPECT_EQ(State(), SetState::New);
}

// A staging folder (and the folder of the files its set replaces) is
// writable by its maker only, whatever the exchange folder's bits: a
// folder a group shares, with or without the sticky bit, or one every user
// may write. Whoever may read the folder may read it, and it keeps the
// folder's group. Another user, who may write in the exchange folder
// itself, cannot put a file into it (as root only: the other user is a
// process with an id no account has).
TEST_F(ExchangeTest, AStagingFolderIsWritableByItsMakerOnly)
{
    Department();
    OldSet();
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    const auto made = std::find_if(steps.begin(), steps.end(),
                                   [](const std::string& step) { return step.ends_with("/anterior"); });
    ASSERT_NE(made, steps.end());
    const int afterMade = static_cast<int>(made - steps.begin()) + 1;
    const bool root = ::geteuid() == 0;
    const uid_t member = root ? UnusedId(61000, false) : 0;
    const gid_t group = root ? UnusedId(61000, true) : 0;
    ReachableByAll(Exchange());
    for (const auto& [mode, staging] : {std::pair{02775u, 02755u}, std::pair{0755u, 0755u}, std::pair{0777u, 0755u},
                                        std::pair{01777u, 0755u}, std::pair{03775u, 02755u}, std::pair{0770u, 0750u}}) {
        SCOPED_TRACE(std::to_string(mode));
        OldSet();
        if (member != 0 && group != 0) {
            ASSERT_EQ(::chown(Exchange().c_str(), 0, group), 0);
        }
        ASSERT_EQ(::chmod(Exchange().c_str(), mode), 0);
        ASSERT_TRUE(zw::testing::StoppedBeforeStep(afterMade, [&] { Export(); }));
        ASSERT_EQ(StagingFolders().size(), 1u);
        const std::string stage = StagingFolders()[0];
        for (const std::string& folder : {stage, stage + "/anterior"}) {
            struct stat st {};
            ASSERT_EQ(::stat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, staging) << folder;
            if (member != 0 && group != 0 && (mode & S_ISGID) != 0) {
                EXPECT_EQ(st.st_gid, group) << folder;
            }
            // Where another user may write in the exchange folder.
            if (member != 0 && group != 0 && (mode & 0022) != 0) {
                const std::string theirs = folder + "/ajeno.txt";
                EXPECT_EQ(AsUser(member, group, [&] { return MakeFile(Exchange() + "/suyo.txt"); }), "0")
                    << "the other user cannot write in the exchange folder";
                EXPECT_EQ(AsUser(member, group, [&] { return MakeFile(theirs); }), std::to_string(EACCES)) << theirs;
                EXPECT_FALSE(fs::exists(theirs));
                fs::remove(Exchange() + "/suyo.txt");
            }
        }
        Restart();
        ExpectNoStagingIn(Exchange());
        ASSERT_EQ(::chmod(Exchange().c_str(), 0755), 0);
    }
    if (member == 0 || group == 0)
        GTEST_SKIP() << "the bits were checked; another user's write needs root (and ids no account has)";
}

// A file of someone else's put in the place of a staged table between two
// steps of the export (from writing the set down to the table's turn to
// come in, that step included), or a link there: the export fails and says
// which table, and the folder holds its old set whole. Put there once the
// table is in, up to the mark of the set in place: the new set is whole.
// Either way what he put there stays as it is, through the next start too.
TEST_F(ExchangeTest, AStagedTableThatIsNoLongerTheOneWrittenIsNotMovedIn)
{
    Department();
    OldSet();
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    const auto at = [&](const std::function<bool(const std::string&)>& which) {
        const auto found = std::find_if(steps.begin(), steps.end(), which);
        EXPECT_NE(found, steps.end());
        return static_cast<int>(found - steps.begin());
    };
    const int first = at([](const std::string& step) { return step.ends_with("/juego"); });
    const int comesIn = at([&](const std::string& step) { return step.ends_with("-> " + Exchange() + "/Profe.dbf"); });
    const int commit = CommitStep(steps);
    ASSERT_LT(first, comesIn);
    ASSERT_LT(comesIn, commit);
    const std::string theirs = other.File("suyo.dbf");
    for (const bool link : {false, true}) {
        for (int k = first; k <= commit; ++k) {
            SCOPED_TRACE((link ? "a link, before " : "a file, before ") + steps[static_cast<size_t>(k)]);
            OldSet();
            dbf::testing::WriteAll(theirs, "suyo");
            std::string stage;
            dbf::Result r;
            {
                int step = 0;
                zw::testing::ScopedFileSteps hook([&](std::string_view) {
                    if (step++ == k) {
                        stage = StagingFolders().at(0);
                        const std::string put = stage + "/puesto";
                        if (link)
                            fs::create_symlink(theirs, put);
                        else
                            fs::copy_file(theirs, put);
                        fs::rename(put, stage + "/Profe.dbf");
                    }
                    return 0;
                });
                r = WriteDepartExchangeTables(m, *dm, "MAT");
            }
            ASSERT_FALSE(stage.empty());
            const bool in = k > comesIn;
            EXPECT_EQ(static_cast<bool>(r), in);
            if (!in) {
                EXPECT_NE(r.message().find("No se ha podido escribir " + Exchange()
                                           + "/Profe.dbf.\nEl archivo preparado"),
                          std::string::npos)
                    << r.message();
            }
            EXPECT_EQ(State(), in ? SetState::New : SetState::Old);
            EXPECT_EQ(fs::is_symlink(stage + "/Profe.dbf"), link);
            EXPECT_EQ(dbf::testing::ReadAll(stage + "/Profe.dbf"), "suyo");
            Restart();
            EXPECT_EQ(State(), in ? SetState::New : SetState::Old);
            EXPECT_EQ(dbf::testing::ReadAll(stage + "/Profe.dbf"), "suyo");
            EXPECT_EQ(dbf::testing::ReadAll(theirs), "suyo");
            fs::remove_all(stage);
        }
    }
    EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
    EXPECT_EQ(State(), SetState::New);
    ExpectNoStagingIn(Exchange());
}

// A file the program did not write, put into an export's staging folder
// while it builds the tables: the folder stays with it, and the export
// that leaves it says so, naming the folder and the file, and no later
// export or import says it again; once the file is gone, the next export
// clears the folder.
TEST_F(ExchangeTest, AStagingFolderLeftForAFileNotOfTheProgramsIsNamedOnce)
{
    Department();
    OldSet();
    dview.folder = other.path();
    std::string stage;
    {
        zw::testing::ScopedFileSteps hook([&](std::string_view step) {
            if (stage.empty() && step.starts_with("write the tables in ")) {
                stage = StagingFolders().at(0);
                dbf::testing::WriteAll(stage + "/notas.txt", "mías");
            }
            return 0;
        });
        planning->BExportarDepartClick();
    }
    ASSERT_FALSE(stage.empty());
    ASSERT_EQ(host.shown.size(), 2u) << ::testing::PrintToString(host.shown);
    EXPECT_NE(host.shown[0].find("La carpeta " + stage + ", en la que el programa preparó las tablas"),
              std::string::npos)
        << host.shown[0];
    EXPECT_NE(host.shown[0].find("(notas.txt)"), std::string::npos) << host.shown[0];
    EXPECT_EQ(host.shown[1], "Proceso terminado");
    EXPECT_EQ(State(), SetState::New);
    EXPECT_EQ(StagingFolders(), std::vector<std::string>{stage});

    // Told once: not by the next start, export or import.
    Restart();
    host.shown.clear();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, std::vector<std::string>{"Proceso terminado"});
    host.shown.clear();
    planning->BImportarDepartClick();
    for (const std::string& said : host.shown)
        EXPECT_EQ(said.find(stage), std::string::npos) << said;
    EXPECT_EQ(dbf::testing::ReadAll(stage + "/notas.txt"), "mías");

    fs::remove(stage + "/notas.txt");
    host.shown.clear();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, std::vector<std::string>{"Proceso terminado"});
    ExpectNoStagingIn(Exchange());
}

// A host that says on `fd` when a wait for a lock begins (the busy cursor).
struct WaitTellingHost : Host {
    int fd = -1;
    void SetBusy(bool busy) override
    {
        if (busy && ::write(fd, "w", 1) != 1)
            ::_exit(8);
    }
};

// Readers of the exchange folder in one process while another exports: the
// import's reading, and the export's copy to the folder the user chose.
// The export is held at each of its steps in turn until the reader has
// read, or waits for the folder; the reader gets the set the folder held
// before the export (ZentasDep's answer) or the one the export put in,
// whole, never a mix of the two or a set with a table missing.
TEST_F(ExchangeTest, AReaderWhileAnotherProcessExportsGetsOneWholeSet)
{
    Department();
    ASSERT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
    // The answer: P1 takes both groups of MAT ESO 1, and every grid is busy.
    {
        dbf::Cursor c(dm->Engine(), Exchange(), "AsigDeProf.dbf");
        ASSERT_TRUE(c.Open());
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            if (FieldText(c, "PROF") + FieldText(c, "ASIG") + FieldText(c, "CURSO") != "P1MAT1")
                continue;
            ASSERT_TRUE(c.Edit());
            ASSERT_TRUE(c.FieldByName("NGRUPOSPROF").SetAsInteger(2));
            ASSERT_TRUE(c.Post());
            break;
        }
        dbf::Cursor p(dm->Engine(), Exchange(), "Profe.dbf");
        ASSERT_TRUE(p.Open());
        for (uint32_t rec : RowSnapshot(p)) {
            p.GotoRecNo(rec);
            ASSERT_TRUE(p.Edit());
            ASSERT_TRUE(p.FieldByName("CUAD1").SetAsString(std::string(200, '0')));
            ASSERT_TRUE(p.Post());
        }
    }
    dbf::testing::TempDir answer;
    for (const std::string& f : Files(Exchange()))
        fs::copy_file(Exchange() + "/" + f, answer.File(f));
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    // The reader's outcome, as its exit status.
    enum Outcome { Answer = 0, Exported = 1, Mixed = 2, Unread = 3 };
    const auto outcome = [](int assignments, char cell) {
        return assignments == 1 && cell == '0' ? Answer : assignments == 0 && cell == '.' ? Exported : Mixed;
    };
    // The reader tells on a pipe when it waits for the folder, and waits
    // as long as the test lets it.
    WaitTellingHost waiting;
    const auto import = [&]() -> int {
        const HeldDepartExchangeFolder held(Exchange(), waiting, std::chrono::minutes(2));
        if (held.busy())
            return Unread;
        DepartmentLineNumbers numbers = planning->Numbers();
        DepartImport result;
        if (!ReadDepartExchangeTables(m, *dm, "MAT", numbers, &result, held))
            return Unread;
        return outcome(result.assignments, TeacherNamed("P1").grid[0]);
    };
    const std::string target = other.File("destino");
    const auto copyOut = [&]() -> int {
        fs::remove_all(target);
        fs::create_directories(target);
        {
            const HeldDepartExchangeFolder held(Exchange(), waiting, std::chrono::minutes(2));
            if (held.busy() || !CopyFolderFiles(Exchange(), target, false, true).failures.empty())
                return Unread;
        }
        dbf::Cursor c(dm->Engine(), target, "asigdeprof.dbf"), p(dm->Engine(), target, "profe.dbf");
        if (!c.Open() || !p.Open() || !p.First())
            return Unread;
        int assignments = 0;
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec) && FieldInteger(c, "NGRUPOSPROF") > 0)
                ++assignments;
        const std::string cuad1 = FieldText(p, "CUAD1");
        return outcome(assignments, cuad1.empty() ? ' ' : cuad1[0]);
    };
    for (const auto& [road, read] : {std::pair<const char*, std::function<int()>>{"import", import},
                                     std::pair<const char*, std::function<int()>>{"copy out", copyOut}}) {
        for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
            SCOPED_TRACE(std::string(road) + ", the export before " + steps[static_cast<size_t>(k)]);
            for (const std::string& f : Files(Exchange()))
                fs::remove_all(Exchange() + "/" + f);
            for (const std::string& f : Files(answer.path()))
                fs::copy_file(answer.File(f), Exchange() + "/" + f);
            int held[2], resume[2], waits[2];
            ASSERT_EQ(::pipe(held), 0);
            ASSERT_EQ(::pipe(resume), 0);
            ASSERT_EQ(::pipe2(waits, O_NONBLOCK), 0);
            waiting.fd = waits[1];
            const pid_t exporter = ::fork();
            ASSERT_GE(exporter, 0);
            if (exporter == 0) {
                int step = 0;
                SetFileStepHook([&](std::string_view) {
                    char byte = 0;
                    if (step++ == k && (::write(held[1], "h", 1) != 1 || ::read(resume[0], &byte, 1) != 1))
                        ::_exit(9);
                    return 0;
                });
                ::_exit(WriteDepartExchangeTables(m, *dm, "MAT", nullptr, std::chrono::minutes(2)) ? 0 : 1);
            }
            char byte = 0;
            ASSERT_EQ(::read(held[0], &byte, 1), 1);
            const pid_t reader = ::fork();
            ASSERT_GE(reader, 0);
            if (reader == 0)
                ::_exit(read());
            // Until the reader has read, or waits for the folder: only then
            // does the export go on.
            int status = -1;
            bool ended = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            const auto waitsForTheFolder = [&] { return ::read(waits[0], &byte, 1) == 1; };
            while (!ended && !waitsForTheFolder() && std::chrono::steady_clock::now() < deadline) {
                ended = ::waitpid(reader, &status, WNOHANG) == reader;
                if (!ended)
                    ::usleep(1000);
            }
            EXPECT_EQ(::write(resume[1], "r", 1), 1);
            int exported = -1;
            EXPECT_EQ(::waitpid(exporter, &exported, 0), exporter);
            EXPECT_TRUE(WIFEXITED(exported) && WEXITSTATUS(exported) == 0) << exported;
            if (!ended) {
                EXPECT_EQ(::waitpid(reader, &status, 0), reader);
            }
            for (const int fd : {held[0], held[1], resume[0], resume[1], waits[0], waits[1]})
                ::close(fd);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_TRUE(WEXITSTATUS(status) == Answer || WEXITSTATUS(status) == Exported)
                << "the reader got " << (WEXITSTATUS(status) == Mixed ? "a mix of two sets" : "a set it could not read");
            EXPECT_EQ(Rows(Exchange(), "AsigDeProf.dbf").size(), 12u);
            ExpectNoStagingIn(Exchange());
        }
    }
}

// A host that records the status line and the busy cursor as well.
struct StatusHost : RecordingHost {
    std::vector<std::string> status;
    int busy = 0;
    std::vector<int> busyAtWait;   // the cursor's depth as each line of a wait was shown
    void ShowStatus(std::string_view text) override
    {
        status.push_back(Cp1252ToUtf8(text));
        if (status.back().starts_with("Esperando"))
            busyAtWait.push_back(busy);
    }
    void SetBusy(bool on) override { busy += on ? 1 : -1; }
};

// Beside another program's export stopped while it holds the exchange
// folder (held at the step that marks its set as in place): an export, the
// copy out of an export and an import each wait a bounded time, showing
// the busy cursor and a line that names the other's work, and end with the
// message that another program exports or imports there; nothing of theirs
// stays. Once the other has finished, an export goes through.
TEST_F(ExchangeTest, BesideAStoppedExportTheOthersWaitAndEndWithTheirMessage)
{
    Department();
    OldSet();
    const int commit = CommitStep(zw::testing::StepsOf([&] { Export(); }));
    OldSet();
    zw::testing::StoppedChild exporter([&](zw::testing::StoppedChild& self) {
        int step = 0;
        SetFileStepHook([&](std::string_view) {
            if (step++ == commit)
                self.Hold();
            return 0;
        });
        return WriteDepartExchangeTables(m, *dm, "MAT", nullptr, std::chrono::minutes(2)) ? 0 : 1;
    });
    ASSERT_TRUE(exporter.Reached());
    const std::vector<std::string> stopped = StagingFolders();
    ASSERT_EQ(stopped.size(), 1u);
    // The other holds a record lock on the folder's lock file, the kind a
    // network file system passes to its server; not a lock of the folder.
    if (fs::exists("/proc/self/fdinfo")) {
        const std::string lockFile = DepartExchangeLockPath(Exchange());
        const std::vector<std::string> locks = zw::testing::LocksHeldBy(exporter.pid(), lockFile);
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_TRUE(locks[0] == "OFDLCK WRITE" || locks[0] == "POSIX WRITE") << locks[0];
        EXPECT_TRUE(zw::testing::LocksOn(Exchange()).empty()) << "the folder itself is locked";
    }

    StatusHost waiting;
    m.host = &waiting;
    const std::string busy = "Otro programa está exportando o importando en la carpeta " + Exchange() + ".";
    const std::string line = "Esperando a que otro programa termine de exportar o importar en " + Exchange() + " . . .";
    const dbf::Result r = WriteDepartExchangeTables(m, *dm, "MAT", nullptr, std::chrono::milliseconds(30));
    EXPECT_FALSE(r);
    EXPECT_NE(Cp1252ToUtf8(r.message()).find(busy), std::string::npos) << r.message();
    EXPECT_EQ(waiting.status, (std::vector<std::string>{line, ""}));
    EXPECT_EQ(waiting.busyAtWait, std::vector<int>{1});   // under the busy cursor
    EXPECT_EQ(waiting.busy, 0);
    {
        const HeldDepartExchangeFolder held(Exchange(), waiting, std::chrono::milliseconds(30));
        EXPECT_TRUE(held.busy());
    }
    EXPECT_EQ(waiting.status, (std::vector<std::string>{line, "", line, ""}));
    EXPECT_EQ(waiting.busyAtWait, (std::vector<int>{1, 1}));
    EXPECT_EQ(waiting.busy, 0);
    EXPECT_EQ(StagingFolders(), stopped);
    m.host = &host;

    EXPECT_EQ(exporter.Resume(), 0);
    EXPECT_EQ(State(), SetState::New);
    EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
    ExpectNoStagingIn(Exchange());
}

// Another program that holds the exchange folder, through the program's
// own lock, in a process of its own: `Take` makes it take the folder (as a
// reader does, waiting for it), `Release` lets it go.
struct FolderHolder {
    std::unique_ptr<HeldDepartExchangeFolder> held;   // in the holder's process
    zw::testing::HelperProcess process;
    explicit FolderHolder(std::function<std::string()> folder)
        : process({[this, folder](const std::string&) {
                       const auto wait = std::chrono::minutes(2);
                       held = std::make_unique<HeldDepartExchangeFolder>(folder(), Host::Null(), wait);
                       return std::string(held->busy() ? "busy" : "held");
                   },
                   [this](const std::string&) {
                       held.reset();
                       return std::string("released");
                   }})
    {
    }
    std::string Take() { return process.Run(0); }
    std::string Release() { return process.Run(1); }
};

// Another program takes the exchange folder while an export builds its
// tables: the lock the export takes just before it puts them in place is
// kept from it for the whole wait, shown under the busy cursor; the export
// ends with its message, the folder holds its old set whole and nothing of
// the export stays. Once the other lets go, an export goes through.
TEST_F(ExchangeTest, AnExportKeptFromTheFolderWhenItWouldPutItsTablesInLeavesTheOldSet)
{
    Department();
    OldSet();
    FolderHolder other([this] { return Exchange(); });
    StatusHost waiting;
    m.host = &waiting;
    std::string taken;
    const dbf::Result r = [&] {
        zw::testing::ScopedFileSteps hook([&](std::string_view step) {
            if (taken.empty() && step.starts_with("write the tables in"))
                taken = other.Take();
            return 0;
        });
        return WriteDepartExchangeTables(m, *dm, "MAT", nullptr, std::chrono::milliseconds(30));
    }();
    m.host = &host;
    EXPECT_EQ(taken, "held");
    EXPECT_FALSE(r);
    const std::string busy = "Otro programa está exportando o importando en la carpeta " + Exchange() + ".";
    EXPECT_NE(Cp1252ToUtf8(r.message()).find(busy), std::string::npos) << r.message();
    const std::string line = "Esperando a que otro programa termine de exportar o importar en " + Exchange() + " . . .";
    EXPECT_EQ(waiting.status, (std::vector<std::string>{line, ""}));
    EXPECT_EQ(waiting.busyAtWait, std::vector<int>{1});
    EXPECT_EQ(waiting.busy, 0);
    EXPECT_EQ(State(), SetState::Old);
    EXPECT_TRUE(StagingFolders().empty());

    ASSERT_EQ(other.Release(), "released");
    EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
    EXPECT_EQ(State(), SetState::New);
    ExpectNoStagingIn(Exchange());
}

// An export stopped while it built its tables, and another program that
// took the exchange folder meanwhile and holds it: the start of the
// program (which puts right what stopped exports left) returns, well
// within its bound, and leaves the folder as it is; the next start, once
// the other has let go, clears what the stopped export left.
TEST_F(ExchangeTest, TheStartBesideAnotherProgramHoldingTheFolderReturnsAndTheNextPutsItRight)
{
    Department();
    OldSet();
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    const auto building = std::find_if(steps.begin(), steps.end(),
                                       [](const std::string& step) { return step.starts_with("write the tables in"); });
    ASSERT_NE(building, steps.end());
    OldSet();
    FolderHolder other([this] { return Exchange(); });
    ASSERT_TRUE(zw::testing::StoppedBeforeStep(static_cast<int>(building - steps.begin()), [&] { Export(); },
                                               [&] {
                                                   if (other.Take() != "held")
                                                       ::_exit(3);
                                               }));
    ASSERT_EQ(StagingFolders().size(), 1u);
    const std::vector<std::string> stopped = Files(Exchange());

    // The start, in a process of its own, given far more than its bound.
    const pid_t start = ::fork();
    ASSERT_GE(start, 0);
    if (start == 0) {
        Restart();
        ::_exit(0);
    }
    int status = -1;
    bool ended = false;
    for (const auto until = std::chrono::steady_clock::now() + 6 * kFileSetLockWait;
         !ended && std::chrono::steady_clock::now() < until;) {
        ended = ::waitpid(start, &status, WNOHANG) == start;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(start, SIGKILL);
        ::waitpid(start, &status, 0);
    }
    EXPECT_TRUE(ended) << "the start waited past its bound for the other program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Files(Exchange()), stopped);

    ASSERT_EQ(other.Release(), "released");
    Restart();
    EXPECT_EQ(State(), SetState::Old);
    ExpectNoStagingIn(Exchange());
}

// The folder's lock file: hidden, of a name no data set's lock has and no
// staging folder's mark; made by the first export, never copied out nor in
// (the copy out takes the tables, the import only tables), and kept by
// every export and start. A start with nothing to put right makes none.
TEST_F(ExchangeTest, TheFolderLockFileIsTheProgramsOwnAndStays)
{
    Department();
    const std::string lockFile = DepartExchangeLockPath(Exchange());
    ASSERT_FALSE(lockFile.empty());
    const std::string name = fs::path(lockFile).filename().string();
    EXPECT_EQ(fs::path(lockFile).parent_path(), fs::path(Exchange()));
    EXPECT_EQ(name.front(), '.');
    EXPECT_FALSE(IsDataSetLockName(name));
    EXPECT_FALSE(IsStagingName(name, ".zw-departamento-"));

    fs::create_directories(Exchange());
    Restart();
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile))) << "a start with nothing to put right made it";
    dview.folder = other.path();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(other.path() + "/" + name)));
    EXPECT_EQ(Files(Exchange()), (std::vector<std::string>{name, "AsigDeProf.dbf", "AsigDeProf.mdx", "Depart.dbf",
                                                           "Profe.dbf", "Profe.mdx", "asigdepart.dbf",
                                                           "asigdepart.mdx"}));
    Restart();
    planning->BImportarDepartClick();
    planning->BExportarDepartClick();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
    if (fs::exists("/proc/self/fdinfo")) {
        EXPECT_TRUE(zw::testing::LocksOn(lockFile).empty()) << "a lock stayed held";
    }
}

// Where the exchange folder's file system or server keeps no record locks
// (every lock call refused), exports and an import go on unlocked and the
// user is told once, naming the folder, its lock file and why, and what
// may happen meanwhile.
TEST_F(ExchangeTest, WhereNoLockCanBeHadTheUserIsToldOnce)
{
    Department();
    const zw::testing::NoRecordLocks none;
    dview.folder = other.path();
    planning->BExportarDepartClick();
    planning->BExportarDepartClick();
    EXPECT_EQ(none.calls, 6);   // taken before staging, before moving in, for the copy out
    const std::string told = "No se puede bloquear la carpeta de intercambio " + Exchange() + " con el archivo "
                             + DepartExchangeLockPath(Exchange())
                             + ": el sistema de archivos no admite bloqueos. Se exporta e importa sin bloqueo";
    ASSERT_EQ(host.shown.size(), 3u) << ::testing::PrintToString(host.shown);
    EXPECT_EQ(host.shown[0].find(told), 0u) << host.shown[0];
    EXPECT_NE(host.shown[0].find("una importación puede leer tablas de exportaciones distintas"), std::string::npos)
        << host.shown[0];
    EXPECT_EQ(host.shown[1], "Proceso terminado");
    EXPECT_EQ(host.shown[2], "Proceso terminado");
    EXPECT_EQ(Rows(other.path(), "asigdeprof.dbf").size(), 12u);
    host.shown.clear();
    planning->BImportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
}

// A link in the place of the folder's lock file, to a file or to nothing,
// is never followed: its target is neither opened, locked nor changed, and
// one that names no file is not made. The export goes on unlocked and says
// what stands there, once for each folder.
TEST_F(ExchangeTest, ALinkInTheLockFilePlaceIsNamedAndNotFollowed)
{
    Department();
    const std::string target = other.File("suyo"), nothing = other.File("nada");
    dbf::testing::WriteAll(target, "suyo");
    const std::string second = other.File("otra");
    for (const auto& [folder, to] : {std::pair{Exchange(), target}, std::pair{second, nothing}}) {
        SCOPED_TRACE(to);
        dm->SetDatabaseFolder(dm->DatabaseDepart, folder);
        fs::create_directories(folder);
        const std::string lockFile = DepartExchangeLockPath(folder);
        fs::create_symlink(to, lockFile);
        host.shown.clear();
        zw::testing::LinkTargetWatch watch(lockFile, to);
        EXPECT_TRUE(watch.Watching());
        ASSERT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
        ASSERT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
        {
            const HeldDepartExchangeFolder held(folder, host);
            EXPECT_FALSE(held.busy());
        }
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_NE(host.shown[0].find(lockFile + ": es un enlace simbólico, que no se sigue."), std::string::npos)
            << host.shown[0];
        EXPECT_EQ(watch.Reached(), "");
        EXPECT_TRUE(fs::is_symlink(lockFile));
    }
    EXPECT_EQ(dbf::testing::ReadAll(target), "suyo");
    EXPECT_FALSE(fs::exists(nothing));
}

// Exports in several processes at once: none takes another's staging
// folder for a stopped one, every one succeeds, and the folder ends with a
// whole set.
TEST_F(ExchangeTest, ExportsAtOnceDoNotUndoEachOther)
{
    Department();
    planning->BExportarDepartClick();   // no destination: the tables only
    constexpr int kProcesses = 3, kExports = 6;
    zw::testing::RunInProcesses(
        kProcesses,
        [&](int) {
            int failures = 0;
            for (int i = 0; i < kExports; ++i)
                failures += WriteDepartExchangeTables(m, *dm, "MAT", nullptr, std::chrono::minutes(2)) ? 0 : 1;
            return failures;
        },
        "exports");
    EXPECT_EQ(Rows(Exchange(), "Profe.dbf").size(), 3u);
    EXPECT_EQ(Rows(Exchange(), "AsigDeProf.dbf").size(), 12u);
    ExpectNoStagingIn(fs::path(Exchange()).parent_path());
}

// Files other programs create in the exchange folder while exports run, or
// through a handle on the folder taken before (a program whose current
// folder it is), are all there afterwards: an export replaces its tables
// and nothing else.
TEST_F(ExchangeTest, FilesCreatedInTheFolderDuringExportsAreKept)
{
    Department();
    planning->BExportarDepartClick();   // no destination: the tables only
    const int held = ::open(Exchange().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closeHeld{held};

    // A writer adds notes while the exports run; it stops by itself after
    // a bounded number of notes, or when the exports are done.
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 0; i < 3000 && !done; ++i) {
            const std::string name = Exchange() + "/nota-" + std::to_string(i) + ".txt";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                break;
            ::close(fd);
            ++written;
        }
    });
    int failures = 0;
    for (int i = 0; i < 20; ++i)
        failures += WriteDepartExchangeTables(m, *dm, "MAT") ? 0 : 1;
    done = true;
    writer.join();
    EXPECT_EQ(failures, 0);
    ASSERT_GT(written.load(), 0);
    for (int i = 0; i < written; ++i)
        EXPECT_TRUE(fs::exists(Exchange() + "/nota-" + std::to_string(i) + ".txt")) << i;

    // Through the handle taken before the exports: the file lands in the
    // exchange folder, where the user sees it.
    const int fd = ::openat(held, "desde-dentro.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    EXPECT_TRUE(fs::exists(Exchange() + "/desde-dentro.txt"));
    planning.reset();   // a new start puts right what exports left: nothing here
    planning = std::make_unique<DepartmentPlanning>(*core, dview);
    EXPECT_TRUE(fs::exists(Exchange() + "/desde-dentro.txt"));
    EXPECT_EQ(Rows(Exchange(), "Profe.dbf").size(), 3u);
    ExpectNoStagingIn(Exchange());
    ExpectNoStagingIn(fs::path(Exchange()).parent_path());
}

// A folder that the members of a group share, with a default ACL: an
// export keeps its owner, group, mode and ACLs, a member's own files keep
// theirs (a private one stops nothing), and another member can still write
// in it and export. What a stopped export of the first member left (its
// set half moved in) is his: the other member's export puts its own set in
// whole all the same; the first member's next export finds the tables his
// stopped export replaced superseded by that set, leaves them in their
// staging folder and says so, once. The members and their group are
// ids that no account of this machine has: nothing is made outside the
// scratch folders. Needs root (to act as the members), setfacl and getfacl,
// and a file system with ACLs.
TEST_F(ExchangeTest, ASharedFolderKeepsItsOwnerGroupAndAcls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two members of a group";
    if (std::system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") != 0)
        GTEST_SKIP() << "no setfacl or getfacl (the acl package, scripts/setup.sh)";
    const auto run = [](const std::string& command) {
        return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
    };
    const uid_t a = UnusedId(61000, false);
    const uid_t b = UnusedId(a + 1, false);
    const gid_t profes = UnusedId(61000, true);
    if (a == 0 || b == 0 || profes == 0)
        GTEST_SKIP() << "no unused ids";

    Department();
    planning->BExportarDepartClick();   // no destination: the tables only
    const std::string folder = Exchange();
    // The members reach the folder.
    ReachableByAll(folder);
    ASSERT_EQ(::chown(folder.c_str(), a, profes), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
    if (!run("setfacl -m g:" + std::to_string(profes) + ":rwx -d -m g:" + std::to_string(profes) + ":rwx '" + folder
             + "'"))
        GTEST_SKIP() << "no ACLs on this file system";
    const auto acl = [&] {
        FILE* p = ::popen(("getfacl -cpn '" + folder + "' 2>/dev/null").c_str(), "r");
        std::string text;
        char buffer[512];
        while (p && std::fgets(buffer, sizeof buffer, p))
            text += buffer;
        if (p)
            ::pclose(p);
        return text;
    };
    const std::string aclBefore = acl();
    ASSERT_NE(aclBefore.find("default:group:" + std::to_string(profes) + ":rwx"), std::string::npos) << aclBefore;
    const std::string privado = folder + "/privado-a.txt";
    dbf::testing::WriteAll(privado, "solo mío");
    ASSERT_EQ(::chown(privado.c_str(), a, profes), 0);
    ASSERT_EQ(::chmod(privado.c_str(), 0600), 0);

    // An export: "written" when it put its set in, and " told" when it
    // named the staging folder that `named` says.
    std::string named;
    const auto exportAs = [&] {
        std::vector<LeftStaging> left;
        const bool written = static_cast<bool>(WriteDepartExchangeTables(m, *dm, "MAT", &left));
        const bool told = left.size() == 1 && left[0].folder == named && left[0].kind == LeftStaging::Kind::Replaced;
        return std::string(written ? "written" : "failed") + (told ? " told" : "");
    };
    // Member a's export, stopped while it moved its set in.
    const std::vector<std::string> steps = zw::testing::StepsOf([&] { Export(); });
    EXPECT_EQ(AsUser(a, profes,
                     [&] { return zw::testing::StoppedBeforeStep(CommitStep(steps), [&] { Export(); }) ? 0 : 1; }),
              "0");
    ASSERT_EQ(StagingFolders().size(), 1u);
    named = StagingFolders()[0];
    for (const uid_t user : {b, a, uid_t(0)}) {
        SCOPED_TRACE(user == 0 ? "root" : user == a ? "member a" : "member b");
        // The folder a left is named once, to him.
        EXPECT_EQ(user == 0 ? exportAs() : zw::testing::AsUser({user, profes, {}}, exportAs),
                  user == a ? "written told" : "written");
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, a);
        EXPECT_EQ(st.st_gid, profes);
        EXPECT_EQ(st.st_mode & 07777, 02775u);
        EXPECT_EQ(acl(), aclBefore);
        ASSERT_EQ(::stat(privado.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, a);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(AsUser(b, profes, [&] { return MakeFile(folder + "/escrito-b.txt"); }), "0")
            << "another member can no longer write in the folder";
        fs::remove(folder + "/escrito-b.txt");
        EXPECT_EQ(Rows(folder, "Profe.dbf").size(), 3u);
        EXPECT_EQ(StagingFolders(), std::vector<std::string>{named});
    }
}

// In a folder every user may write where nobody may move or remove
// another's files (the sticky bit), a table of another user's stops the
// export: it says which and why, and the folder keeps its old set whole
// (as root only: the users are processes with ids no account has).
TEST_F(ExchangeTest, AnExportStoppedByAnotherUsersTableSaysWhy)
{
    const uid_t owner = ::geteuid() == 0 ? UnusedId(61000, false) : 0;
    const uid_t user = owner != 0 ? UnusedId(owner + 1, false) : 0;
    const gid_t group = owner != 0 ? UnusedId(61000, true) : 0;
    if (owner == 0 || user == 0 || group == 0)
        GTEST_SKIP() << "needs root (and ids no account has) to act as two users";
    Department();
    for (const unsigned mode : {01777u, 03775u}) {
        SCOPED_TRACE(std::to_string(mode));
        OldSet();
        ReachableByAll(Exchange());
        ASSERT_EQ(::chown(Exchange().c_str(), 0, group), 0);
        ASSERT_EQ(::chmod(Exchange().c_str(), mode), 0);
        for (const char* name : kOldSet)
            ASSERT_EQ(::chown((Exchange() + "/" + name).c_str(), std::string(name) == "AsigDeProf.dbf" ? owner : user,
                              group),
                      0);
        const std::string text = zw::testing::AsUser({user, group, {}}, [&] {
            const dbf::Result r = WriteDepartExchangeTables(m, *dm, "MAT");
            return r ? std::string() : r.message();
        });
        EXPECT_NE(text.find("No se ha podido escribir " + Exchange() + "/AsigDeProf.dbf.\n"), std::string::npos)
            << text;
        EXPECT_NE(Cp1252ToUtf8(text).find("El archivo es de otro usuario (" + std::to_string(owner) + ")"),
                  std::string::npos)
            << text;
        EXPECT_EQ(State(), SetState::Old);
        ExpectNoStagingIn(Exchange());
    }
}

// A table the import cannot read is told in the program's words.
TEST_F(ExchangeTest, AnImportFailureIsToldInTheProgramsWords)
{
    Department();
    dview.folder = other.path();
    planning->BExportarDepartClick();
    dbf::testing::WriteAll(other.File("profe.dbf"), "xx");
    host.shown.clear();
    planning->BImportarDepartClick();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].rfind("No se puede leer la tabla Profe.dbf.\nLa tabla ", 0), 0u) << host.shown[0];
    EXPECT_NE(host.shown[0].find("está dañada: es demasiado corta."), std::string::npos) << host.shown[0];
}

TEST_F(ExchangeTest, TheExchangeFolderIsRefusedAsTargetAndAFailedCopyIsReported)
{
    Department();
    dview.folder = Exchange();
    planning->BExportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"No se puede exportar a esta carpeta."}));
    EXPECT_EQ(Files(Exchange()).size(), 8u);   // the tables and the folder's lock file

    // A target file that may not be written.
    host.shown.clear();
    dview.folder = other.path();
    dbf::testing::WriteAll(other.File("asigdeprof.dbf"), "old");
    ::chmod(other.File("asigdeprof.dbf").c_str(), 0444);
    dbf::testing::WriteAll(other.File("AsigDepart.DBF"), "older"); // replaced by its lower-case copy
    planning->BExportarDepartClick();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("No se han podido copiar estos archivos:\nAsigDeProf.dbf"), std::string::npos)
        << host.shown[0];
    EXPECT_EQ(dbf::testing::ReadAll(other.File("asigdeprof.dbf")), "old");
    EXPECT_FALSE(fs::exists(other.File("AsigDepart.DBF")));
    EXPECT_TRUE(fs::exists(other.File("asigdepart.dbf")));
}

TEST_F(ExchangeTest, ACancelledImportChangesNothing)
{
    Department();
    dview.folder = other.path();
    planning->BExportarDepartClick();
    host.shown.clear();
    const std::vector<DepartmentLine> lines = m.DepartmentLines;
    const std::string path = dm->Engine().TablePath(dm->Database.name, "AsigDepart.DBF");
    const std::string table = dbf::testing::ReadAll(path);
    ASSERT_FALSE(table.empty());
    m.Teachers[0].grid.fill('0');
    const auto grid = m.Teachers[0].grid;
    dview.folder.reset();
    planning->BImportarDepartClick();
    EXPECT_EQ(dview.prompts.back(), "Seleccione un origen");
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(m.DepartmentLines == lines);
    EXPECT_EQ(m.Teachers[0].grid, grid);
    EXPECT_EQ(dbf::testing::ReadAll(path), table);
}

TEST_F(ExchangeTest, TheImportAssignsTeachersAndTakesTheirGrids)
{
    Department();
    // Line 1 (MAT ESO 2) has P2 in PR3 and other teachers in PR1, PR2, PR4.
    DepartmentLine& l1 = m.DepartmentLines[1];
    Teach(l1, 0, "P4", 0);
    Teach(l1, 1, "P5", 0);
    Teach(l1, 2, "P2", 0);
    Teach(l1, 3, "X", 0);
    // Line 0 (MAT ESO 1, 2½) has all ten slots taken: its rows go to line 3.
    for (int k = 0; k < 10; ++k)
        Teach(m.DepartmentLines[0], k, ("Q" + std::to_string(k)).c_str(), 0);
    planning->WriteAsigDepartTable();
    Show("MAT");
    dview.folder = other.path();
    planning->BExportarDepartClick();

    // ZentasDep's answer, in a folder of its own with names in capitals.
    dbf::testing::TempDir answer;
    for (const std::string name : {"asigdeprof.dbf", "profe.dbf", "depart.dbf"}) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::copy_file(other.File(name), answer.File(upper));
    }
    dbf::testing::WriteAll(answer.File("notes.txt"), "not copied");
    {
        dbf::Cursor c(dm->Engine(), answer.path(), "ASIGDEPROF.DBF");
        ASSERT_TRUE(c.Open());
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            const std::string key = FieldText(c, "PROF") + "/" + FieldText(c, "ASIG") + FieldText(c, "CURSO");
            const int groups = key == "P2/MAT2" ? 1 : key == "P1/MAT1" ? 2 : key == "P3/MAT1" ? 0 : -1;
            if (groups < 0)
                continue;
            ASSERT_TRUE(c.Edit());
            ASSERT_TRUE(c.FieldByName("NGRUPOSPROF").SetAsInteger(groups));
            ASSERT_TRUE(c.Post());
        }
        dbf::Cursor p(dm->Engine(), answer.path(), "PROFE.DBF");
        ASSERT_TRUE(p.Open());
        ASSERT_TRUE(p.First());
        ASSERT_TRUE(p.Edit()); // P1
        ASSERT_TRUE(p.FieldByName("CUAD1").SetAsString(std::string(59, '.') + "0" + std::string(140, '1')));
        ASSERT_TRUE(p.FieldByName("CUAD2").SetAsString("22"));
        ASSERT_TRUE(p.Post());
        ASSERT_TRUE(p.Next());
        ASSERT_TRUE(p.Edit()); // P2 of another department: passed over
        ASSERT_TRUE(p.FieldByName("DEPART").SetAsString("LEN"));
        ASSERT_TRUE(p.FieldByName("CUAD1").SetAsString("000"));
        ASSERT_TRUE(p.Post());
    }
    host.shown.clear();
    dview.folder = answer.path();
    planning->BImportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    EXPECT_TRUE(fs::exists(Exchange() + "/AsigDeProf.dbf"));
    EXPECT_FALSE(fs::exists(Exchange() + "/asigdeprof.dbf"));
    EXPECT_FALSE(fs::exists(Exchange() + "/notes.txt"));

    // P2 was in PR3 of line 1: only its count changes.
    EXPECT_EQ(m.DepartmentLines[1].NGR[2], 1);
    EXPECT_STREQ(m.DepartmentLines[1].PR[4], "");
    // P1's two groups of MAT ESO 1: line 0 is full, line 3 takes them.
    EXPECT_STREQ(m.DepartmentLines[3].PR[0], "P1");
    EXPECT_EQ(m.DepartmentLines[3].NGR[0], 2);
    EXPECT_EQ(m.DepartmentLines[3].teachers[0], FindResourceByName(m, m.Teachers, "P1", -1));
    // P3's row says 0 groups: nothing.
    EXPECT_STREQ(m.DepartmentLines[3].PR[1], "");
    // The grids: 5 days of 6 periods take the first 60 cells of CUAD1.
    const Resource& p1 = TeacherNamed("P1");
    EXPECT_EQ(p1.grid[58], '.');
    EXPECT_EQ(p1.grid[59], '0');
    EXPECT_EQ(p1.grid[60], '.');
    const Resource& p2 = TeacherNamed("P2");
    EXPECT_EQ(p2.grid[0], '.');
    dbf::Cursor prof(dm->Engine(), dm->Database.name, "prof.dbf");
    ASSERT_TRUE(prof.Open());
    ASSERT_TRUE(GoTo(prof, "ABREV", "P1"));
    EXPECT_EQ(FieldText(prof, "CUAD1").size(), 200u);
    EXPECT_EQ(FieldText(prof, "CUAD2"), "22");
}

TEST_F(ExchangeTest, SevenDaysOfTwentyPeriodsTakeTheRestFromCuad2)
{
    Small();
    Line(0, "MAT", "MAT", "ESO", "1", "3", "111", 3);
    m.Days = 7;
    m.Periods = 20;
    Begin();
    Show("MAT");
    dview.folder = other.path();
    planning->BExportarDepartClick();
    {
        dbf::Cursor p(dm->Engine(), other.path(), "profe.dbf");
        ASSERT_TRUE(p.Open());
        ASSERT_TRUE(p.First());
        ASSERT_TRUE(p.Edit());
        ASSERT_TRUE(p.FieldByName("CUAD1").SetAsString(std::string(200, '1')));
        ASSERT_TRUE(p.FieldByName("CUAD2").SetAsString(std::string(80, '2') + std::string(120, '3')));
        ASSERT_TRUE(p.Post());
        ASSERT_TRUE(p.Next());
        ASSERT_TRUE(p.Edit());
        ASSERT_TRUE(p.FieldByName("CUAD1").SetAsString(std::string(200, '1')));
        ASSERT_TRUE(p.Post());
    }
    // The export's own folder: refused as the source.
    host.shown.clear();
    dview.folder = Exchange();
    planning->BImportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"No se puede importar desde esta carpeta."}));

    host.shown.clear();
    dview.folder = other.path();
    planning->BImportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Proceso terminado"}));
    const Resource& p1 = TeacherNamed("P1");
    EXPECT_EQ(p1.grid[199], '1');
    EXPECT_EQ(p1.grid[200], '2');
    EXPECT_EQ(p1.grid[279], '2');
    const Resource& p2 = TeacherNamed("P2");
    EXPECT_EQ(p2.grid[200], '.');
}

TEST_F(ExchangeTest, AnImportWithoutDataSaysSo)
{
    Department();
    host.shown.clear();
    dview.folder = other.path();
    planning->BImportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"No hay datos para importar"}));

    // Tables of another department: nothing matches.
    planning->BExportarDepartClick();
    {
        dbf::Cursor p(dm->Engine(), other.path(), "profe.dbf");
        ASSERT_TRUE(p.Open());
        for (uint32_t rec : RowSnapshot(p)) {
            p.GotoRecNo(rec);
            ASSERT_TRUE(p.Edit());
            ASSERT_TRUE(p.FieldByName("DEPART").SetAsString("LEN"));
            ASSERT_TRUE(p.Post());
        }
    }
    host.shown.clear();
    const std::vector<DepartmentLine> lines = m.DepartmentLines;
    planning->BImportarDepartClick();
    EXPECT_EQ(host.shown, (std::vector<std::string>{"No hay datos de este departamento."}));
    EXPECT_TRUE(m.DepartmentLines == lines);

    // A damaged answer changes nothing.
    dbf::testing::WriteAll(other.File("profe.dbf"), "damaged");
    host.shown.clear();
    planning->BImportarDepartClick();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_NE(host.shown[0].find("Profe"), std::string::npos) << host.shown[0];
    EXPECT_TRUE(m.DepartmentLines == lines);
}

// ---- The exchange folder's messages name its files whole -------------------------------------

// The exchange folder and a folder the user chooses, 200 bytes deep and as
// deep as the system allows (room left for the longest name of the
// program's own in them).
struct ExchangeMessagesTest : ExchangeTest, ::testing::WithParamInterface<size_t> {
    // The status line and the messages; a wait's painting calls onPaint.
    struct PaintingHost : StatusHost {
        std::function<void()> onPaint;
        void PaintWhileWaiting() override
        {
            if (onPaint)
                onPaint();
        }
    } told;
    std::string chosen;
    void SetUp() override
    {
        ExchangeTest::SetUp();
        dm->SetDatabaseFolder(dm->DatabaseDepart,
                              zw::testing::DeepFolder(fs::path(other.path()) / "intercambio", GetParam()));
        chosen = zw::testing::DeepFolder(fs::path(other.path()) / "elegida", GetParam());
        ASSERT_EQ(Exchange().size(), GetParam());
    }
    // The one message shown.
    std::string Shown()
    {
        EXPECT_EQ(told.shown.size(), 1u) << ::testing::PrintToString(told.shown);
        return told.shown.empty() ? std::string() : told.shown.front();
    }
};

// Every message of the exchange folder that names a file, one row each (how
// to bring it about, or its text made with the arguments its road gives
// it): each file named whole, each message ending as its own text ends.
TEST_P(ExchangeMessagesTest, EachFileIsNamedWholeAndNoMessageEndsCut)
{
    using zw::testing::NamedMessage;
    Department();
    m.host = &told;
    dview.folder = chosen;
    planning->BExportarDepartClick();
    ASSERT_EQ(told.shown, std::vector<std::string>{"Proceso terminado"});
    const std::string folder = Exchange(), lockFile = DepartExchangeLockPath(Exchange());
    const std::string profe = folder + "/Profe.dbf";
    struct Row {
        const char* key;
        std::function<std::vector<NamedMessage>()> told;
    };
    const Row rows[] = {
        {"SSinBloqueoCarpetaDepart",
         [&]() -> std::vector<NamedMessage> {
             fs::remove(lockFile);
             fs::create_directory(lockFile);
             EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT"));
             fs::remove(lockFile);
             return {{Shown(), {folder, lockFile + ": es una carpeta."},
                      "una importación puede leer tablas de exportaciones distintas."}};
         }},
        {"SEsperaCarpetaDepart",
         [&]() -> std::vector<NamedMessage> {
             // Another program holds the folder, and lets go as the wait
             // first paints the windows.
             FolderHolder holder([this] { return Exchange(); });
             EXPECT_EQ(holder.Take(), "held");
             bool released = false;
             told.onPaint = [&] {
                 if (!released)
                     released = holder.Release() == "released";
             };
             EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT", nullptr, std::chrono::minutes(1)));
             told.onPaint = nullptr;
             EXPECT_TRUE(released);
             return {{told.status.empty() ? std::string() : told.status.front(), {folder}, folder + " . . ."}};
         }},
        {"SCarpetaDepartOcupada",
         [&]() -> std::vector<NamedMessage> {
             return {{Cp1252ToUtf8(ExchangeFolderBusy(told, folder).message()), {folder},
                      folder + ". Inténtelo de nuevo cuando termine."}};
         }},
        {"SErrExpDepart SErrEscribirDepart SErrNoArchivoDepart",
         [&]() -> std::vector<NamedMessage> {
             fs::remove(profe);
             fs::create_directory(profe);
             planning->BExportarDepartClick();
             fs::remove(profe);
             return {{Shown(), {profe + ".\n"}, "Ya hay una carpeta con ese nombre."}};
         }},
        {"SErrNoNormalDepart",
         [&]() -> std::vector<NamedMessage> {
             fs::remove(profe);
             EXPECT_EQ(::mkfifo(profe.c_str(), 0600), 0);
             planning->BExportarDepartClick();
             fs::remove(profe);
             return {{Shown(), {profe + ".\n"}, "(una tubería, un dispositivo o un socket)."}};
         }},
        {"SErrCarpetaDepart",
         [&]() -> std::vector<NamedMessage> {
             // A file where a folder of the exchange folder's path must be.
             const std::string file = chosen + "/archivo", under = file + "/Departamentos";
             dbf::testing::WriteAll(file, "no es una carpeta");
             dm->SetDatabaseFolder(dm->DatabaseDepart, under);
             const dbf::Result r = WriteDepartExchangeTables(m, *dm, "MAT");
             dm->SetDatabaseFolder(dm->DatabaseDepart, folder);
             fs::remove(file);
             return {{Cp1252ToUtf8(r.message()), {under + ".\n"}, "la carpeta no existe"}};
         }},
        {"SDepartCarpetaQueda",
         [&]() -> std::vector<NamedMessage> {
             // A file of the user's put into the staging folder of an
             // export: the folder stays, named.
             std::string stage;
             {
                 zw::testing::ScopedFileSteps hook([&](std::string_view step) {
                     if (stage.empty() && step.starts_with("write the tables in ")) {
                         stage = StagingFolders().at(0);
                         dbf::testing::WriteAll(stage + "/notas.txt", "mías");
                     }
                     return 0;
                 });
                 EXPECT_TRUE(WriteDepartExchangeTables(m, *dm, "MAT", nullptr));
             }
             EXPECT_FALSE(stage.empty());
             std::vector<LeftStaging> left{{stage, {"notas.txt"}, LeftStaging::Kind::NotWritten}};
             fs::remove_all(stage);
             return {{Cp1252ToUtf8(LeftStagingText(told, left)), {stage},
                      "(notas.txt) y se deja como está. Bórrela cuando ya no los necesite."}};
         }},
        {"SDepartCarpetaAnteriores",
         [&]() -> std::vector<NamedMessage> {
             const std::string stage = folder + "/" + NewStagingName(".zw-departamento-");
             std::vector<LeftStaging> left{{stage, {"Profe.dbf", "Profe.mdx"}, LeftStaging::Kind::Replaced}};
             return {{Cp1252ToUtf8(LeftStagingText(told, left)), {stage, "(Profe.dbf, Profe.mdx)"},
                      "Bórrela cuando ya no las necesite."}};
         }},
        {"SErrCopiaDepart",
         [&]() -> std::vector<NamedMessage> {
             dbf::testing::WriteAll(chosen + "/asigdeprof.dbf", "old");
             ::chmod((chosen + "/asigdeprof.dbf").c_str(), 0444);
             planning->BExportarDepartClick();
             fs::remove(chosen + "/asigdeprof.dbf");
             // The file by its name, and the system's reason.
             return {{Shown(), {"No se han podido copiar estos archivos:\n"},
                      "\nAsigDeProf.dbf: " + std::string(std::strerror(EACCES))}};
         }},
        {"SErrLeerTablaDepart",
         [&]() -> std::vector<NamedMessage> {
             dbf::testing::WriteAll(chosen + "/profe.dbf", "xx");
             planning->BImportarDepartClick();
             fs::remove(chosen + "/profe.dbf");
             return {{Shown(), {"No se puede leer la tabla Profe.dbf.\nLa tabla " + profe},
                      "está dañada: es demasiado corta."}};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        told.shown.clear();
        told.status.clear();
        const std::vector<NamedMessage> messages = row.told();
        EXPECT_FALSE(messages.empty());
        for (const NamedMessage& message : messages)
            EXPECT_TRUE(zw::testing::NamesWholeAndEndsWhole(message));
        // The folder as the next row finds it: the new set whole.
        told.shown.clear();
        planning->BExportarDepartClick();
        ASSERT_EQ(told.shown, std::vector<std::string>{"Proceso terminado"});
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ExchangeMessagesTest, ::testing::Values(size_t{200}, size_t{PATH_MAX - 1 - 256}),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Folder" + std::to_string(info.param);
                         });

} // namespace
} // namespace zw::test
