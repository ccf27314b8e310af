// The pieces of the data-entry frame around the tables: the line filters
// built as predicates, the level and course table, the keys of the line
// cells, the cell colours, the creation after an import and the clearing of
// the marks.

#include <algorithm>
#include <map>
#include <set>

#include "dataentry/cell_colours.h"
#include "dataentry/line_filters.h"
#include "frame_fixture.h"
#include "model/school_builder.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/schema.h"

namespace zw::test {
namespace {

// Lines with room texts, teachers and connections, in a table of their own.
class LineFilterTest : public ::testing::Test {
protected:
    // Appends the rows in the order of the list, so a row's position there is its record number,
    // counted from 0. A failed ASSERT here makes googletest skip the test body.
    void SetUp() override
    {
        dbf::TableDef def = AsigDefinition();
        ASSERT_TRUE(engine.CreateTable(dir.path(), "asig", def));
        t = std::make_unique<dbf::Cursor>(engine, dir.path(), "asig");
        ASSERT_TRUE(t->Open());
        // One line of asig. `rooms` goes to AULA0 to AULA4, while `ncon` and `nconflex` fill
        // separate columns, so the same "007" can mean either.
        struct Row {
            const char* prof;
            std::array<const char*, 5> rooms;
            int aulan;
            const char* ncon;
            const char* nconflex;
        };
        // Record 1 is the one line with two rooms. Records 2 and 4 hold their one room in the
        // fourth and the fifth column, so a filter that looked at AULA0 alone would miss them.
        const Row rows[] = {
            {"P1", {"A1", "", "", "", ""}, 1, "007", ""},
            {"P1", {"A1", "A2", "", "", ""}, 29998, "", "007"},
            {"O'NEIL", {"", "", "", "A1", ""}, 1, "", ""},
            {"*", {"A2", "", "", "", ""}, 2, "012", ""},
            {"P2", {"", "", "", "", "A3"}, 1, "", ""},
        };
        for (const Row& r : rows) {
            ASSERT_TRUE(t->Append());
            t->FieldByName("PROF").SetAsString(r.prof);
            for (int i = 0; i < 5; ++i)
                t->FieldByName("AULA" + std::to_string(i)).SetAsString(r.rooms[static_cast<size_t>(i)]);
            t->FieldByName("AULAN").SetAsInteger(r.aulan);
            t->FieldByName("NCON").SetAsString(r.ncon);
            t->FieldByName("NCONFLEX").SetAsString(r.nconflex);
            ASSERT_TRUE(t->Post());
        }
    }
    // The record numbers a filter lets through.
    std::vector<int64_t> Through(const dbf::Predicate& p)
    {
        // EXPECT and not ASSERT, since the function returns a value and the fatal macros need a
        // void one.
        EXPECT_TRUE(t->SetFilter(p));
        t->SetFiltered(true);
        std::vector<int64_t> recs;
        for (uint32_t r : t->VisibleRecords())
            recs.push_back(r);
        // Switched off only after the records are gathered, so that the next call does not start
        // under this filter.
        t->SetFiltered(false);
        return recs;
    }

    // Members are destroyed in reverse order: the cursor goes before the engine it was built on,
    // and the engine before the folder with the table.
    dbf::testing::TempDir dir;
    dbf::Engine engine;
    std::unique_ptr<dbf::Cursor> t;
};

TEST_F(LineFilterTest, EachPageSeesTheLinesOfItsEntity)
{
    using V = std::vector<int64_t>;
    EXPECT_EQ(Through(TeacherLinesFilter("P1")), (V{0, 1}));
    // The asterisk is compared as an abbreviation and not as a wildcard: only record 3, whose PROF
    // is "*", passes.
    EXPECT_EQ(Through(TeacherLinesFilter("*")), (V{3}));
    // A quote in an abbreviation filters as the abbreviation it is.
    EXPECT_EQ(Through(TeacherLinesFilter("O'NEIL")), (V{2}));
    // Read as part of an expression, this text would let every line through; compared as an
    // abbreviation it equals no PROF.
    EXPECT_EQ(Through(TeacherLinesFilter("O' OR PROF<>'")), V{});
    // A room's only room, in whatever position; a line of two rooms only
    // under the pseudo room.
    EXPECT_EQ(Through(RoomLinesFilter("A1")), (V{0, 2}));
    // Record 1 holds A2 as well, but beside A1, so it is left to the "*" filter below.
    EXPECT_EQ(Through(RoomLinesFilter("A2")), (V{3}));
    EXPECT_EQ(Through(RoomLinesFilter("A3")), (V{4})) << "the fifth room column too";
    EXPECT_EQ(Through(RoomLinesFilter("*")), (V{1}));
    // The flag chooses the column: false finds "007" in the NCON of record 0, true in the NCONFLEX
    // of record 1.
    EXPECT_EQ(Through(ConnectionLinesFilter("007", false)), (V{0}));
    EXPECT_EQ(Through(ConnectionLinesFilter("007", true)), (V{1}));
    // Every row has a PROF, and still none passes.
    EXPECT_EQ(Through(NoLinesFilter("PROF")), V{});
}

TEST(ComboFilter, ClausesInTheirOrderAndTheConnectionByItsKind)
{
    Model m;
    ASSERT_EQ(AllocateModel(m), 1);
    // The fifth text, "7", names this connection. Its kind decides whether the predicate mentions
    // NCONFLEX.
    m.Connections[7].kind = 1;
    std::array<std::string, 5> texts{"MAT", "", "1A", "", "7"};
    ComboFilter f = BuildComboFilter(m, texts);
    EXPECT_TRUE(f.any);
    // Both spellings give one predicate, so the connection goes in by its number and not as it was
    // typed.
    EXPECT_EQ(f.predicate.ToString(), BuildComboFilter(m, {"MAT", "", "1A", "", "007"}).predicate.ToString());
    const std::string text = f.predicate.ToString();
    EXPECT_NE(text.find("ASIG"), std::string::npos);
    // The subject is the first text and the group the third, and their clauses keep that order.
    EXPECT_LT(text.find("ASIG"), text.find("GRUP"));
    EXPECT_NE(text.find("NCONFLEX"), std::string::npos);
    m.Connections[7].kind = 0;
    // The same texts give another predicate once the kind changes, so a filter has to be built
    // again after such a change.
    EXPECT_EQ(BuildComboFilter(m, texts).predicate.ToString().find("NCONFLEX"), std::string::npos);
    // Blanks, and connections that are no number 1 to 999, add nothing.
    for (const char* conex : {"0", "1000", "x", "  "}) {
        EXPECT_FALSE(BuildComboFilter(m, {"  ", "\t", "", "", conex}).any) << conex;
    }
}

TEST(LineKeys, CountsTakeDigitsAndDurationsTakeTheHalf)
{
    // The half sign in Latin-1. It lies above 127, hence the cast for platforms where char is
    // signed.
    const char half = static_cast<char>(0xBD);
    struct Case {
        const char* field;
        char key;
        // The character the field receives, which may differ from the key; 0 means the key is
        // refused.
        char taken;
    };
    // The quote key shows the three outcomes: it turns into the half in NHORAS, SESI and SESICON,
    // is refused in NALUM, and stays a quote in ASIG. Backspace must pass even where only digits
    // do. 0xE9 is negative where char is signed, so it covers keys outside ASCII.
    const Case cases[] = {
        {"NHORAS", '3', '3'},   {"NHORAS", '"', half},  {"NHORAS", 'a', 0},     {"NHORAS", '.', 0},
        {"NHORAS", ' ', 0},     {"SESI", '.', '.'},     {"SESI", '"', half},    {"SESI", '(', 0},
        {"SESICON", '(', '('},  {"SESICON", ')', ')'},  {"SESICON", '"', half}, {"NALUM", '9', '9'},
        {"NALUM", '"', 0},      {"NCON", 'x', 0},       {"NCONFLEX", '5', '5'}, {"ASIG", 'x', 'x'},
        {"ASIG", '"', '"'},     {"NHORAS", '\b', '\b'}, {"NHORAS", static_cast<char>(0xE9), 0},
    };
    // The key is printed as a number because backspace and 0xE9 would not be readable in a failure
    // message.
    for (const Case& c : cases)
        EXPECT_EQ(FilterLineKey(c.field, c.key), c.taken) << c.field << " " << int(c.key);
}

TEST(CellColours, SubjectsAndConnectionsGiveTheirColours)
{
    Model m;
    SchoolBuilder b(m);
    const int32_t s = b.Subject("MAT");
    // Background and text get different values, so that swapping the two would show.
    m.SubjectNames[static_cast<size_t>(s)].COLORFONDO = 0x00FF00;
    m.SubjectNames[static_cast<size_t>(s)].COLORFUENT = 0x0000FF;
    m.Connections[12].backgroundColour = 0x123456;
    // The blanks after the abbreviation do not keep the subject from being found.
    const auto mat = LineCellColours(m, "ASIG", "MAT  ");
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->background, 0x00FF00);
    EXPECT_EQ(mat->text, 0x0000FF);
    EXPECT_FALSE(LineCellColours(m, "ASIG", "LEN"));
    // "012" is read as the number 12, the connection coloured above; NCON and NCONFLEX share this
    // lookup.
    ASSERT_TRUE(LineCellColours(m, "NCON", "012"));
    EXPECT_EQ(LineCellColours(m, "NCONFLEX", "012")->background, 0x123456);
    // Empty text, numbers outside 1 to 999 and text that is not wholly a number all give no
    // colours.
    for (const char* bad : {"", "0", "1000", "1x", "-3"})
        EXPECT_FALSE(LineCellColours(m, "NCON", bad)) << bad;
    // The text is a known subject, so it is the field that rules the colours out.
    EXPECT_FALSE(LineCellColours(m, "GRUP", "MAT"));
}

// ---- The level and course table ----------------------------------------------------------

struct NivCurTest : FrameTest {
    // Fills the model before the frame starts. Call it once, in place of Start.
    void Groups(std::initializer_list<std::pair<const char*, const char*>> groups)
    {
        SchoolBuilder b(m);
        int i = 0;
        for (const auto& [level, course] : groups) {
            // The names G0, G1 and so on differ even when level and course repeat, so duplicates
            // arise only in the pair under test.
            const int32_t g = b.Group(("G" + std::to_string(i++)).c_str());
            Resource& r = m.Groups[static_cast<size_t>(g)];
            CopyText(r.NIVEL(), kNivelSize, level);
            CopyText(r.CURSO(), kCursoSize, course);
        }
        m.host = &host;
        Start(0);
    }
    // Gives each row as "N:NIVEL/CURSO"; "3:ESO/1" is row 3 with level ESO and course 1.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        dbf::Cursor& t = dm->TablaNivCur;
        // The order is set before the snapshot, which follows the order of the cursor.
        t.SetIndex("");
        for (uint32_t rec : RowSnapshot(t)) {
            t.GotoRecNo(rec);
            out.push_back(std::to_string(FieldInteger(t, "N")) + ":" + FieldText(t, "NIVEL") + "/" +
                          FieldText(t, "CURSO"));
        }
        return out;
    }
};

TEST_F(NivCurTest, LevelsAndPairsFromTheGroups)
{
    // The second group differs from the first in case only and adds no row of its own.
    Groups({{"ESO", "1"}, {"eso", "1"}, {"ESO", "2"}});
    ASSERT_TRUE(core->BuildNivCurTable(1));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:/", "2:ESO/", "3:ESO/1", "4:ESO/2"}));
    // Mode 2 leaves out the row for the level alone. The numbers start again at 1, so a build
    // replaces the rows of the one before.
    ASSERT_TRUE(core->BuildNivCurTable(2));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:/", "2:ESO/1", "3:ESO/2"}));
}

TEST_F(NivCurTest, AGroupWithoutLevelAddsASecondBlankRow)
{
    Groups({{"", ""}});
    // Row 1 is the blank row that is there even without groups; row 2 is the group's blank level.
    // Its blank course adds no third.
    ASSERT_TRUE(core->BuildNivCurTable(1));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:/", "2:/"}));
}

TEST_F(NivCurTest, NoGroupGivesTheBlankRowAlone)
{
    Start(0);
    ASSERT_TRUE(core->BuildNivCurTable(1));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:/"}));
}

// ---- Creation after an import ------------------------------------------------------------------

TEST_F(FrameTest, AnImportReadsTheTablesAndGivesTeachersADepartment)
{
    {
        // The tables an import leaves: two teachers, one without department.
        Model source;
        // The source model and its writer live in this block only, so what the second start finds
        // can come from nowhere but the tables.
        SchoolBuilder b(source);
        const int32_t g = b.Group("1A");
        // ANA becomes teacher 0 and LUIS teacher 1, the indexes the checks below use.
        const int32_t ana = b.Teacher("ANA"), luis = b.Teacher("LUIS");
        CopyText(source.Teachers[static_cast<size_t>(ana)].DEPART(), kDepartSize, "Ciencias");
        b.Subject("MAT");
        b.Assignment("MAT", g, luis, kNone);
        source.host = &host;
        InMemoryValidationTables none;
        FakeView quiet;
        // A second core over the same data module, whose creation with 0 writes the source model
        // to the tables. Declared last, it is destroyed before the model and view it refers to.
        DataFrameCore writer(source, *dm, none, quiet);
        writer.FormCreate(0);
    }
    for (dbf::Cursor* c : {&dm->TablaDepart})
        c->Close();
    // Started with 1, the frame fills the fixture's model from the tables, the opposite direction
    // to the 0 above.
    Start(1);
    EXPECT_EQ(m.Teachers.Count, 2);
    EXPECT_EQ(TextOf(m.Teachers[1].DEPART(), kDepartSize), "-");
    EXPECT_EQ(TextOf(m.Teachers[0].DEPART(), kDepartSize), "Ciencias");
    EXPECT_EQ(SubjectLinesInUse(m), 1);
    EXPECT_EQ(m.SubjectAssignments[0].teacher, 1);
    dbf::Cursor& d = dm->TablaDepart;
    ASSERT_TRUE(d.Open());
    // The dash given to LUIS has become a department of its own, beside the one that ANA brought.
    EXPECT_EQ(Texts(d, "DEP"), (std::vector<std::string>{"-", "Ciencias"}));
    // The teachers' table shows the department the model now holds.
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "LUIS"));
    EXPECT_EQ(FieldText(dm->TablaProf, "DEPART"), "-");
    EXPECT_EQ(m.ChecksEnabled, 1);
}

TEST_F(FrameTest, AnImportWithoutTeachersGivesTheDepartmentDash)
{
    // The first start leaves tables without teachers; its core is destroyed before the second one
    // reads them.
    Start(0);
    core.reset();
    dm->TablaDepart.Close();
    Start(1);
    dbf::Cursor& d = dm->TablaDepart;
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(Texts(d, "DEP"), (std::vector<std::string>{"-"}));
}

TEST_F(FrameTest, TheMatIBTableIsLookedForInTheExchangeFolderOnly)
{
    Start(0);
    EXPECT_EQ(core->MatIBTable(), nullptr);
    dbf::TableDef def;
    def.fields = {dbf::CharField("ABREV", 10), dbf::CharField("NIVEL", 5), dbf::CharField("CURSO", 3)};
    ASSERT_TRUE(dm->Engine().CreateTable(dm->ExchangeFolder, "MATIB", def));
    // The table is there only now, so a new core has to be started to find it.
    core.reset();
    Start(0);
    ASSERT_NE(core->MatIBTable(), nullptr);
    EXPECT_TRUE(core->MatIBTable()->Active());
}

// ---- Marks ------------------------------------------------------------------------------------------

TEST_F(FrameTest, ClearingTheMarksAsksAndClearsTheLinesInViewOnly)
{
    StartWithExample();
    for (int32_t i = 0; i < SubjectLinesInUse(m); ++i)
        m.SubjectAssignments[static_cast<size_t>(i)].MARCA = 1;
    // The marks were set in the model alone. A new start writes them to asig.dbf, without which
    // marks() would find the two apart.
    core.reset();
    Start(0);
    // The marks of the lines by ID, as the model holds them; asig.dbf holds
    // the same.
    auto marks = [&] {
        // Keyed by index on one side and by the ID field on the other, so equal maps also prove
        // that a line's ID is its index in the model.
        std::map<int32_t, bool> inModel, inTable;
        for (int32_t i = 0; i < SubjectLinesInUse(m); ++i)
            if (m.SubjectAssignments[static_cast<size_t>(i)].id != kNone)
                inModel[i] = m.SubjectAssignments[static_cast<size_t>(i)].MARCA != 0;
        // A cursor of its own, so that neither the filter nor the position of the frame's cursors
        // hides rows.
        dbf::Cursor c(dm->Engine(), dm->Database.name, "asig.dbf");
        EXPECT_TRUE(c.Open());
        for (uint32_t rec : RowSnapshot(c))
            if (c.GotoRecNo(rec))
                inTable[FieldInteger(c, "ID")] = c.FieldByName("MARCA").AsBoolean();
        EXPECT_EQ(inModel, inTable);
        return inModel;
    };
    struct Case {
        DataPage page;
        DataGrid grid;
    };
    // The lines grid under the combo filter, and a teacher's lines.
    for (const Case k : {Case{DataPage::Asig, DataGrid::Asig}, Case{DataPage::Profes, DataGrid::AsigProf}}) {
        SCOPED_TRACE(PageInfo(k.page).sheet);
        core->ChangePage(k.page);
        // Taken after the page change, since the current table depends on the page.
        dbf::Cursor& t = *core->CurrentTable();
        if (k.page == DataPage::Asig) {
            view.filters[0] = "MAT";
            core->ApplyAsigFilter();
        } else {
            ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "ING1"));
        }
        std::set<int32_t> shown;
        for (uint32_t rec : RowSnapshot(t))
            shown.insert(LeadingNumber(t.ValueAt(rec, t.FieldByName("ID").Index())));
        // With a single line shown, clearing just the current row would pass as well.
        ASSERT_GE(shown.size(), 2u);
        // Taken anew for each page, because the lines cleared on the first page stay cleared on
        // the second.
        const std::map<int32_t, bool> before = marks();
        ASSERT_TRUE(before.at(*shown.begin()));
        // Cancelling the question must leave every mark as it was.
        host.answer = IDCANCEL;
        core->TitleButtonClick(k.grid, "MARCA");
        EXPECT_EQ(marks(), before);
        host.answer = IDOK;
        core->TitleButtonClick(k.grid, "MARCA");
        // The lines shown are cleared; a marked line the grid hides keeps
        // its mark, in the model and in the table.
        std::map<int32_t, bool> expected = before;
        // at() throws for an ID the model does not have, so a stray row in the grid cannot slip
        // by.
        for (int32_t id : shown)
            expected.at(id) = false;
        EXPECT_EQ(marks(), expected);
        // Makes sure a marked line was in fact hidden, otherwise clearing everything would pass
        // too.
        EXPECT_TRUE(std::ranges::any_of(expected, [&](const auto& e) { return e.second && !shown.contains(e.first); }));
        EXPECT_EQ(t.RecordCount(), static_cast<int>(shown.size()));
    }
    // A click on the MARCA title clears and does not sort: the order is still by subject.
    EXPECT_EQ(core->SortOrder(SortSlot::Asig), "ASIG");
}

} // namespace
} // namespace zw::test
