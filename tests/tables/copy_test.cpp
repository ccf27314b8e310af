/*
 * Checks the copies between the in-memory model and the working tables in both directions, and the
 * corrections they make on the way. The table tests fill the model or append raw rows, run a
 * writer or reader with the fixture's dm and frame, then compare model records, row texts and the
 * calls the frame recorded. A reader fails on a table that is not open, so a test writes or opens
 * it first. Subject lines name their subject, teacher, group and rooms by text, so those records
 * must be in the model before lines are read. The flags LoadingTables and CheckingTables on dm
 * steer whether a line's row is rewritten. The last two tests check plain text conversions without
 * tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copy_fixture.h"
#include "model/lookup.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_common.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"

namespace zw {
namespace {

using testing::AppendRow;
using testing::BuildRichSchool;
using testing::TablesTest;

using CopyFn = std::function<dbf::Result(Model&, DataMod&, DataFrameServices&)>;

// What a copy keeps of the model: a check that a later model is the same.
using Keep = std::function<std::function<bool(const Model&)>(const Model&)>;

// Copies at most n leading elements. The round trip compares the slots up to a table's limit this
// way, and the min keeps the end iterator valid when the vector is shorter than n.
template <typename T>
std::vector<T> Head(const std::vector<T>& v, size_t n)
{
    return std::vector<T>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

// Makes an independent copy, so that a snapshot does not change when the model's table is spoiled
// or read again.
std::vector<Resource> RecordsOf(const ResourceTable& t) { return {t.Records().begin(), t.Records().end()}; }

// One write and read pair with its own damage and comparison. The members are used in the order
// write, keep, scramble, read; keep takes its snapshot of the model as the writer left it.
struct RoundTrip {
    const char* name;
    CopyFn write, read;
    std::function<void(Model&)> scramble; // spoils what the read gives back
    Keep keep;
};

// Builds the snapshot in two stages: the outer function copies the records and the count of one
// model, and the function it returns compares another model with that copy. The selector is
// captured by value in both, so the check can outlive this call.
Keep KeepResources(ResourceKind kind)
{
    return [kind](const Model& m) {
        const auto of = [kind](const Model& x) -> const ResourceTable& {
            return kind == ResourceKind::Teacher ? x.Teachers : kind == ResourceKind::Group ? x.Groups : x.Rooms;
        };
        return [of, records = RecordsOf(of(m)), count = of(m).Count](const Model& x) {
            return of(x).Count == count && RecordsOf(of(x)) == records;
        };
    };
}

// Overwrites fields that the reader must restore from the row. Which fields depends on the kind,
// because groups carry level, tutor and time frame where teachers and rooms carry a name and a
// description.
std::function<void(Model&)> ScrambleResources(ResourceKind kind)
{
    return [kind](Model& m) {
        ResourceTable& t = ResourcesOf(m, kind);
        for (int32_t i = 0; i < t.Count; ++i) {
            Resource& r = t[static_cast<size_t>(i)];
            // A free slot has no row in the table: the rich school's four teacher slots give three
            // teacher rows. Spoiling it would ask the reader for a value that no row holds.
            if (r.id == kNone)
                continue;
            CopyText(r.ABREV, "?");
            r.N = -7;
            r.MAXHDIA = 99;
            if (kind == ResourceKind::Teacher)
                r.MINHDIA = 99;
            if (kind == ResourceKind::Group) {
                CopyText(r.NIVEL(), kNivelSize, "X");
                CopyText(r.TUTOR(), kTutorSize, "X");
                CopyText(r.DESCRIP(), kDescripSize, "X");
                // A time frame of 5 cannot survive a read, which yields 0 or 1 for the values
                // tested further down.
                r.timeFrame = 5;
            } else {
                CopyText(r.names, "X");
                CopyText(r.description, "X");
                if (kind == ResourceKind::Teacher)
                    CopyText(r.EMAIL, "X");
            }
        }
        // Cleared last, because the loop above runs up to Count. The reader has to work it out
        // again from the IDs: teachers in slots 0, 2 and 3 must give 4, not the 3 rows found.
        t.Count = 0;
    };
}

TEST_F(TablesTest, EveryEntityComesBackFromItsTableUnchanged)
{
    BuildRichSchool(m);
    m.SubjectNames[4] = SubjectName{}; // a free subject-name slot between used ones
    m.ProfIndet = 1;                   // the pseudo rows must not come back as records
    m.AulaIndet = 1;

    const std::vector<RoundTrip> cases = {
        {"subject names", WriteNomAsgTable, ReadNomAsgTable,
         [](Model& m) {
             // Free slots are spoiled here too, and the check below compares the slots up to the
             // limit. The read therefore has to reset slots that have no row, not just fill those
             // that have one.
             for (SubjectName& s : m.SubjectNames)
                 CopyText(s.NOMBRE, "X");
             m.SubjectNameCount = 1;
         },
         [](const Model& m) {
             return [names = Head(m.SubjectNames, MaxSubjectNames), n = m.SubjectNameCount](const Model& x) {
                 return x.SubjectNameCount == n && Head(x.SubjectNames, MaxSubjectNames) == names;
             };
         }},
        {"teachers", WriteProfTable, ReadProfTable, ScrambleResources(ResourceKind::Teacher),
         KeepResources(ResourceKind::Teacher)},
        {"groups", WriteGrupTable, ReadGrupTable, ScrambleResources(ResourceKind::Group),
         KeepResources(ResourceKind::Group)},
        {"rooms", WriteAulaTable, ReadAulaTable, ScrambleResources(ResourceKind::Room),
         KeepResources(ResourceKind::Room)},
        {"subject lines", WriteAsigTable, ReadAsigTable,
         [](Model& m) {
             for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
                 SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
                 CopyText(a.ASIG, "X");
                 // These indices are derived from the texts of the row. Setting them to 3 makes
                 // the reader look up group, teacher and room again in the model, including the
                 // kSeveral and kNone results.
                 a.group = a.teacher = a.room = 3;
                 a.NCON = 9;
                 a.MARCA = 0;
             }
             m.SubjectAssignmentCount = 0;
         },
         [](const Model& m) {
             return [lines = Head(m.SubjectAssignments, MaxSubjectAssignments),
                     n = m.SubjectAssignmentCount](const Model& x) {
                 return x.SubjectAssignmentCount == n && Head(x.SubjectAssignments, MaxSubjectAssignments) == lines;
             };
         }},
        {"subject-teacher rows", WriteAsigProfTable, ReadAsigProfTable,
         [](Model& m) {
             for (SubjectTeacherRow& r : m.SubjectTeacherRows) {
                 // Runs over the free row 1 as well as rows 0 and 2, so the read must clear slots
                 // without a row.
                 r.NGR[0] = 9;
                 r.given[0] = 3; // counts of given groups start at 0 after a read
             }
             m.SubjectTeacherRowCount = 0;
         },
         [](const Model& m) {
             return [rows = Head(m.SubjectTeacherRows, MaxSubjectTeacherRows),
                     n = m.SubjectTeacherRowCount](const Model& x) {
                 return x.SubjectTeacherRowCount == n && Head(x.SubjectTeacherRows, MaxSubjectTeacherRows) == rows;
             };
         }},
    };

    // The order of the cases matters: names, teachers, groups and rooms are each restored before
    // the lines and subject-teacher rows that refer to them by text are read.
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(m, *dm, frame).ok());
        // Taken after the write, because a writer may correct the model itself, for example an
        // out-of-range fill style. A snapshot from before the write could differ from a correct
        // read.
        const auto same = c.keep(m);
        c.scramble(m);
        // Proves that the damage is visible to the check; otherwise the comparison after the read
        // would pass even if the reader did nothing.
        ASSERT_FALSE(same(m));
        ASSERT_TRUE(c.read(m, *dm, frame).ok());
        EXPECT_TRUE(same(m));
    }
    // Each reader ran its checks.
    for (const char* check : {"check names", "check Prof", "check Grup", "check Aula", "add asigprof rows",
                              "check asigprof"})
        EXPECT_TRUE(frame.Called(check)) << check;
}

// SetUp rebuilds the tables, but nothing here opens them, unlike EmptyResourceTables below. Each
// reader must then report failure before it touches the counts in the model.
TEST_F(TablesTest, ReadersNeedTheirTableAndLeaveTheModelOtherwise)
{
    BuildRichSchool(m);
    const std::vector<CopyFn> readers = {ReadNomAsgTable, ReadProfTable, ReadGrupTable, ReadAulaTable,
                                         ReadAsigTable,   ReadAsigProfTable};
    for (const CopyFn& read : readers) {
        const int32_t names = m.SubjectNameCount, lines = m.SubjectAssignmentCount;
        EXPECT_FALSE(read(m, *dm, frame).ok());
        EXPECT_EQ(m.SubjectNameCount, names);
        EXPECT_EQ(m.SubjectAssignmentCount, lines);
    }
    // Three teachers and the freed slot 1 between them: Count is the highest used slot plus one,
    // so it stays at 4.
    EXPECT_EQ(m.Teachers.Count, 4);
}

// ---- Subject names ------------------------------------------------------------------

TEST_F(TablesTest, SubjectNamesRowsAndColourRules)
{
    test::SchoolBuilder b(m);
    for (const char* s : {"A", "B", "C", "D"})
        b.Subject(s);
    m.SubjectNames[1] = SubjectName{}; // a gap
    // White as a background (16777215 in the decimal form used below) gives way to the palette
    // colour of the slot. As a font colour the value 0x1FFFFFFF becomes 0, while the negative
    // colour of slot 2 passes through unchanged.
    m.SubjectNames[0].COLORFONDO = 0xFFFFFF;
    // Just past the end of the accepted styles: 8 is reset to 0, whereas the 7 given to slot 3 is
    // kept.
    m.SubjectNames[0].ESTILOFOND = 8;
    m.SubjectNames[0].COLORFUENT = 0x1FFFFFFF;
    m.SubjectNames[2].COLORFONDO = -16777201; // a system colour
    m.SubjectNames[3].ESTILOFOND = 7;
    ASSERT_TRUE(WriteNomAsgTable(m, *dm, frame).ok());

    // The model holds the corrected values too.
    EXPECT_EQ(m.SubjectNames[0].COLORFONDO, PaletteColour(m, 0));
    EXPECT_EQ(m.SubjectNames[0].ESTILOFOND, 0);
    EXPECT_EQ(m.SubjectNames[0].COLORFUENT, 0);
    EXPECT_EQ(m.SubjectNames[2].COLORFONDO, -16777201);
    EXPECT_EQ(m.SubjectNames[3].ESTILOFOND, 7);

    dbf::Cursor& t = dm->TablaNomAsg;
    std::vector<std::pair<int, int>> rows;
    for (bool ok = t.First(); ok && !t.Eof(); ok = t.Next())
        rows.emplace_back(FieldInteger(t, "N"), FieldInteger(t, "ID"));
    // N counts the rows written without a gap, while ID keeps the slot. Slot 1 is free and gets no
    // row, so slots 2 and 3 become rows 2 and 3.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 0}, {2, 2}, {3, 3}}));
    // The checks report under slot + 1.
    EXPECT_EQ(frame.Row(RowNumberTable::SubjectNames, 2), 3);
    // Slot 3 is reported as row 4 here although its N is 3; the read further down replaces this by
    // the row's own N.
    EXPECT_EQ(frame.Row(RowNumberTable::SubjectNames, 3), 4);
    ASSERT_TRUE(t.First());
    EXPECT_EQ(FieldText(t, "COLORFONDO"), std::to_string(PaletteColour(m, 0)));
    EXPECT_EQ(FieldText(t, "COLORFUENT"), "0");
    EXPECT_TRUE(dm->TablaNomAsgList.Active());

    // Read: the rules apply to what the table holds; ACTIV is forced on for a
    // subject some line takes as its activity; rows beyond the limit and
    // with a negative ID are passed over.
    ASSERT_TRUE(t.Last());
    // The last row is the one with ID 3, so the edits below are checked in slot 3 after the read.
    ASSERT_TRUE(t.Edit());
    ASSERT_TRUE(t.FieldByName("COLORFONDO").SetAsString("16777215"));
    ASSERT_TRUE(t.FieldByName("COLORFUENT").SetAsString("536870911"));
    // Below the range this time; the read resets it to 0 just as the writer did with 8.
    ASSERT_TRUE(t.FieldByName("ESTILOFOND").SetAsInteger(-3));
    ASSERT_TRUE(t.FieldByName("ACTIV").SetAsInteger(0));
    ASSERT_TRUE(t.Post());
    // 29998 is the value of kSeveral, a marker and not a slot. If one of these IDs were used as an
    // index or counted, the count of 4 expected below would be wrong.
    for (const char* id : {"4000", "29998", "-1"})
        AppendRow(t, {{"ID", id}, {"ABREV", "BAD"}, {"N", "9"}});
    SubjectAssignment& line = m.SubjectAssignments[0];
    line.id = 0;
    line.activity = 3;
    m.SubjectAssignmentCount = 1;
    ASSERT_TRUE(ReadNomAsgTable(m, *dm, frame).ok());
    // Highest accepted ID plus one: the good rows are 0, 2 and 3, so the count is 4 and slot 1
    // stays free.
    EXPECT_EQ(m.SubjectNameCount, 4);
    EXPECT_EQ(m.SubjectNames[1].id, kNone);
    EXPECT_EQ(m.SubjectNames[3].COLORFONDO, PaletteColour(m, 3));
    EXPECT_EQ(m.SubjectNames[3].COLORFUENT, 0);
    EXPECT_EQ(m.SubjectNames[3].ESTILOFOND, 0);
    EXPECT_EQ(m.SubjectNames[3].ACTIV, 1);
    EXPECT_EQ(FindSubjectName(m, "BAD", -1), kNone);
    EXPECT_EQ(frame.Row(RowNumberTable::SubjectNames, 3), 3); // the row's N

    // An empty table leaves no subject name and still runs the checks.
    t.Close();
    // The cursor is closed around EmptyTable and then reopened, because the reader refuses a table
    // that is not open; an open table without rows is a valid, empty one.
    ASSERT_TRUE(dm->EmptyTable(t));
    ASSERT_TRUE(t.Open());
    frame.calls.clear();
    ASSERT_TRUE(ReadNomAsgTable(m, *dm, frame).ok());
    EXPECT_EQ(m.SubjectNameCount, 0);
    EXPECT_TRUE(frame.Called("check names"));
}

// ---- Teachers, groups and rooms -----------------------------------------------------

TEST_F(TablesTest, ResourceRowsPseudoRowsAndTheGridSplit)
{
    BuildRichSchool(m);
    // One of the two room flags is enough for a pseudo row: AulaIndet is 0 and AulasAlter is 1,
    // and the room table still gets a fourth row. Groups have no pseudo row, so theirs has three.
    m.ProfIndet = 1;
    m.AulaIndet = 0;
    m.AulasAlter = 1;
    for (ResourceKind kind : {ResourceKind::Teacher, ResourceKind::Group, ResourceKind::Room})
        ASSERT_TRUE(WriteResourceTable(m, *dm, frame, kind).ok());
    EXPECT_TRUE(frame.Called("close solution tables"));
    EXPECT_TRUE(frame.Called("reopen solution tables"));

    dbf::Cursor& prof = dm->TablaProf;
    EXPECT_EQ(prof.TableRowCount(), 4); // three teachers and the pseudo row
    ASSERT_TRUE(prof.First());          // index N: the pseudo row's N 0 comes first
    EXPECT_EQ(FieldInteger(prof, "ID"), kSeveral);
    EXPECT_EQ(FieldText(prof, "ABREV"), "*");
    EXPECT_EQ(FieldText(prof, "NOMBRE"), "***Asig. con Prof. indeterminado***");
    ASSERT_TRUE(prof.Next());
    // N is the model's own number; 7 days of 20 periods: 200 codes and 80.
    EXPECT_EQ(FieldInteger(prof, "N"), 97);
    EXPECT_EQ(FieldText(prof, "ABREV"), "DAN");
    EXPECT_EQ(FieldText(prof, "CUAD1"), std::string(200, '.'));
    // The grid is written as 40 codes a day here, 7 x 40 = 280, and cut after 200. Cell 250
    // therefore lands at position 50 of CUAD2, with 29 codes behind it: 50 + 1 + 29 = 80.
    EXPECT_EQ(FieldText(prof, "CUAD2"), std::string(50, '.') + "z" + std::string(29, '.'));
    EXPECT_EQ(FieldText(prof, "PREF"), PrefText(m.Teachers[3].distribution));
    EXPECT_EQ(dm->TablaAula.TableRowCount(), 4);
    EXPECT_EQ(dm->TablaGrup.TableRowCount(), 3);
    ASSERT_TRUE(dm->TablaGrup.First());
    EXPECT_EQ(FieldText(dm->TablaGrup, "BANDAH"), "0");

    // 5 days of 20 periods: every code in CUAD1.
    m.Days = 5;
    // With 5 days 5 x 40 = 200 codes are written, which just fill CUAD1. The 'z' in cell 250 lies
    // beyond them and does not reach the table.
    ASSERT_TRUE(WriteProfTable(m, *dm, frame).ok());
    ASSERT_TRUE(prof.Last());
    EXPECT_EQ(FieldText(prof, "CUAD1").size(), 200u);
    EXPECT_EQ(FieldText(prof, "CUAD2"), "");

    // PREF and the grid are never read back.
    ASSERT_TRUE(prof.Edit());
    ASSERT_TRUE(prof.FieldByName("PREF").SetAsString("nonsense"));
    ASSERT_TRUE(prof.FieldByName("CUAD1").SetAsString(std::string(200, 'x')));
    ASSERT_TRUE(prof.Post());
    // Slot 0 is ANA, whose N of 100 makes hers the last row and so the one just edited.
    const Resource before = m.Teachers[0];
    ASSERT_TRUE(ReadProfTable(m, *dm, frame).ok());
    EXPECT_EQ(m.Teachers[0].grid, before.grid);
    EXPECT_EQ(m.Teachers[0].distribution, before.distribution);
    EXPECT_EQ(m.Teachers.Count, 4);
    // Row positions follow the table's order, the pseudo row not counted.
    EXPECT_EQ(frame.Row(RowNumberTable::Teachers, 3), 1);
    // The positions are DAN 1, CAR 2 and ANA 3; counting the pseudo row would shift each by one.
    EXPECT_EQ(frame.Row(RowNumberTable::Teachers, 0), 3);

    // A group's time frame picks an occupancy layer: only 0 and 1 are read.
    dbf::Cursor& grup = dm->TablaGrup;
    for (const auto& [stored, expected] : std::vector<std::pair<const char*, int32_t>>{
             {"1", 1}, {"0", 0}, {"2", 0}, {"9", 0}, {"-", 0}}) {
        // The read walks the cursor, so each round goes back to the first row and takes the ID
        // from it to know which slot to check.
        ASSERT_TRUE(grup.First());
        const int32_t id = FieldInteger(grup, "ID");
        ASSERT_TRUE(grup.Edit());
        ASSERT_TRUE(grup.FieldByName("BANDAH").SetAsString(stored));
        ASSERT_TRUE(grup.Post());
        ASSERT_TRUE(ReadGrupTable(m, *dm, frame).ok());
        EXPECT_EQ(m.Groups[static_cast<size_t>(id)].timeFrame, expected) << stored;
    }
}

// Groups and teachers treat an open table without rows differently, so the two readers cannot be
// merged without keeping this case apart.
TEST_F(TablesTest, EmptyResourceTables)
{
    BuildRichSchool(m);
    for (dbf::Cursor* c : {&dm->TablaGrup, &dm->TablaProf})
        ASSERT_TRUE(c->Open());
    // An empty group table changes nothing at all.
    ASSERT_TRUE(ReadGrupTable(m, *dm, frame).ok());
    EXPECT_EQ(m.Groups.Count, 3);
    EXPECT_FALSE(frame.Called("check Grup"));
    // An empty teacher table empties the count and runs the checks.
    ASSERT_TRUE(ReadProfTable(m, *dm, frame).ok());
    EXPECT_EQ(m.Teachers.Count, 0);
    EXPECT_TRUE(frame.Called("check Prof"));
}

// ---- Subject lines --------------------------------------------------------------------

class LineTableTest : public TablesTest {
protected:
    // The base SetUp comes first because it creates dm and allocates the model. Writing zero lines
    // leaves the lines table empty and ready for Line to append to. It is made the current table
    // because ReadAsigRecord does nothing while another kind of table is current. Rooms A1 to A4
    // take slots 0 to 3.
    void SetUp() override
    {
        TablesTest::SetUp();
        test::SchoolBuilder b(m);
        b.Group("1A");
        b.Teacher("ANA");
        for (const char* r : {"A1", "A2", "A3", "A4"})
            b.Room(r);
        b.Subject("MAT");
        ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
        frame.SetCurrentTable(&dm->TablaAsig);
    }

    // Appends a line row with ID `id` and the given texts.
    void Line(int id, std::initializer_list<std::pair<const char*, std::string>> values)
    {
        std::vector<std::pair<const char*, std::string>> all = {{"ID", std::to_string(id)},
                                                                {"N", std::to_string(id + 1)},
                                                                {"ASIG", "MAT"}};
        // The given values follow the defaults and are set in that order, so a caller can replace
        // N or ASIG simply by naming the field again.
        all.insert(all.end(), values.begin(), values.end());
        dbf::Cursor& t = dm->TablaAsig;
        ScopedFlag typed(dm->LoadingTables); // rows as a converter leaves them, masks aside
        ASSERT_TRUE(t.Append());
        for (const auto& [field, value] : all)
            ASSERT_TRUE(t.FieldByName(field).SetAsString(value)) << field;
        ASSERT_TRUE(t.Post());
    }

    // The texts of a row by its ID.
    std::string RowText(int id, const char* field)
    {
        // Uses a cursor of its own, so looking at a row neither moves dm->TablaAsig nor depends on
        // the filter or index set there.
        dbf::Cursor c(dm->Engine(), "Zentas", "asig");
        EXPECT_TRUE(c.Open());
        for (bool ok = c.First(); ok && !c.Eof(); ok = c.Next())
            if (FieldInteger(c, "ID") == id)
                return FieldText(c, field);
        // Differs from an empty text, so that a missing row is not taken for an empty field.
        return "<no row>";
    }

    // Short access to a line of the model by slot, which equals the ID of its row.
    const SubjectAssignment& L(int i) { return m.SubjectAssignments[static_cast<size_t>(i)]; }
};

TEST_F(LineTableTest, RoomsAreClosedUpAndConnectionNumbersNormalised)
{
    // Rooms in columns 1 and 3 must move to columns 0 and 1 in the model and in the row. NIVELCON
    // 21 is one above the highest level accepted in this test, since 20 in the next row is kept.
    Line(0, {{"AULA1", "A2"}, {"AULA3", "A4"}, {"NCON", "5"}, {"NIVELCON", "21"}, {"PROF", "*"}});
    Line(1, {{"AULA2", "A2"}, {"NCON", "0"}, {"NCONFLEX", "000"}, {"NIVELCON", "20"}, {"NALUM", ""}});
    // A* fits the rooms A1 to A4 and so counts as several, while the same kind of pattern in GRUP
    // gives no group.
    Line(2, {{"AULA0", "A*"}, {"NCON", ""}, {"NALUM", "25"}, {"GRUP", "1*"}, {"PROF", "NOBODY"}});
    ASSERT_TRUE(ReadAsigTable(m, *dm, frame).ok());
    ASSERT_EQ(m.SubjectAssignmentCount, 3);

    EXPECT_EQ(TextOf(L(0).AULA[0]), "A2");
    EXPECT_EQ(TextOf(L(0).AULA[1]), "A4");
    EXPECT_EQ(TextOf(L(0).AULA[2]), "");
    EXPECT_EQ(L(0).room, kSeveral);
    EXPECT_EQ(L(0).teacher, kSeveral);
    EXPECT_EQ(L(0).NCON, 5);
    EXPECT_EQ(L(0).NIVELCON, kNone);
    EXPECT_EQ(L(0).subjectName, 0);
    EXPECT_EQ(RowText(0, "AULA0"), "A2");
    EXPECT_EQ(RowText(0, "AULA1"), "A4");
    EXPECT_EQ(RowText(0, "AULA3"), "");
    EXPECT_EQ(RowText(0, "NCON"), "005");
    EXPECT_EQ(RowText(0, "AULAN"), "29998");
    EXPECT_EQ(RowText(0, "PROFN"), "29998");

    EXPECT_EQ(TextOf(L(1).AULA[0]), "A2");
    EXPECT_EQ(L(1).room, 1);
    EXPECT_EQ(L(1).NCON, kNone);
    EXPECT_EQ(L(1).NCONFLEX, kNone);
    EXPECT_EQ(L(1).NIVELCON, 20);
    EXPECT_EQ(L(1).NALUM, 0);
    EXPECT_EQ(RowText(1, "NCON"), "0"); // left as typed
    EXPECT_EQ(RowText(1, "NCONFLEX"), "000");
    EXPECT_EQ(RowText(1, "AULAN"), std::to_string(m.Rooms[1].N)); // the N, as the writer puts it

    // A pattern names several rooms; a group pattern and an unknown teacher
    // name none.
    EXPECT_EQ(L(2).room, kSeveral);
    EXPECT_EQ(L(2).group, kNone);
    EXPECT_EQ(L(2).teacher, kNone);
    EXPECT_EQ(L(2).NALUM, 25);
    EXPECT_EQ(RowText(2, "NCON"), "");

    EXPECT_EQ(frame.CurrentTable(), &dm->TablaAsig);
    EXPECT_TRUE(dm->TablaAsigEstruct.Active());
    for (const char* call : {"save filter dialog", "restore filter dialog", "apply line filter", "add asigprof rows"})
        EXPECT_TRUE(frame.Called(call)) << call;

    // The writer: "%03d" connections, "%d" levels, an empty NALUM for 0, the
    // N of the resources in PROFN / GRUPN / AULAN and 29998 for '*'.
    m.Rooms[1].N = 42;
    m.SubjectAssignments[1].NALUM = 0;
    // The full write builds the rows from the model, so this also shows that what the reader
    // normalised is written back in the same form.
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(RowText(1, "NIVELCON"), "20");
    EXPECT_EQ(RowText(1, "NALUM"), "");
    EXPECT_EQ(RowText(1, "AULAN"), "42");
    EXPECT_EQ(RowText(0, "NCON"), "005");
    EXPECT_EQ(RowText(0, "PROFN"), "29998");
    EXPECT_EQ(RowText(0, "NOMASIG"), "MAT");
    EXPECT_TRUE(frame.Called("bind lookups"));
}

TEST_F(LineTableTest, ReadBackVisitsEveryRowOnceWhileKeysChange)
{
    // Ordered by the first room, every row moves when its rooms are closed
    // up during the walk.
    const char* rooms[] = {"A4", "A3", "A2", "A1"};
    // Rows 0, 3, 6 and 9 start with an empty AULA0 and receive their AULA2 room there, so their
    // index key changes: row 0 goes from empty to A4. A walk that followed the live index could
    // meet such a row again or pass over others.
    for (int i = 0; i < 12; ++i)
        Line(i, {{"AULA2", rooms[i % 4]}, {"AULA0", i % 3 == 0 ? "" : "A1"}});
    ASSERT_TRUE(dm->TablaAsig.SetIndex("AULA0"));
    ASSERT_TRUE(dm->TablaAsig.First());
    ASSERT_TRUE(ReadAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(m.SubjectAssignmentCount, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(L(i).id, i);
        EXPECT_EQ(RowText(i, "AULA0"), i % 3 == 0 ? rooms[i % 4] : "A1") << i;
    }
}

TEST_F(LineTableTest, AFilteredTableIsReadWhole)
{
    // The grid shows the lines of A2 only: the first and the third are
    // hidden, and still read.
    const char* rooms[] = {"A1", "A2", "A3", "A2"};
    for (int i = 0; i < 4; ++i)
        Line(i, {{"AULA0", rooms[i]}});
    dbf::Cursor& t = dm->TablaAsig;
    ASSERT_TRUE(t.SetFilterText("AULA0='A2'"));
    t.SetFiltered(true);
    ASSERT_TRUE(t.First());
    ASSERT_EQ(FieldInteger(t, "ID"), 1);
    ASSERT_TRUE(ReadAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(m.SubjectAssignmentCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(L(i).id, i) << i;
        EXPECT_EQ(TextOf(L(i).AULA[0]), std::string(rooms[i])) << i;
        EXPECT_EQ(L(i).room, i == 3 ? 1 : i) << i;
    }
}

TEST_F(LineTableTest, ARecordReadKeepsTheCallersFlagsAndSkipsTheNormalisationDuringChecks)
{
    Line(0, {{"AULA2", "A2"}, {"NCON", "7"}});
    dbf::Cursor& t = dm->TablaAsig;
    ASSERT_TRUE(t.First());

    dm->CheckingTables = 1;
    // Reads the row under the cursor into slot 0. The rooms are closed up in the model but not in
    // the table, because a write here would change rows under the walk that is checking them.
    ReadAsigRecord(m, *dm, frame, 0);
    EXPECT_EQ(TextOf(L(0).AULA[0]), "A2");
    EXPECT_EQ(RowText(0, "AULA0"), ""); // no normalisation while a check walks
    dm->CheckingTables = 0;

    dm->LoadingTables = 1;
    // The flag is already up on the caller's behalf. The read still normalises the row and must
    // leave the flag at 1 instead of clearing it.
    ReadAsigRecord(m, *dm, frame, 0);
    EXPECT_EQ(dm->LoadingTables, 1);
    EXPECT_EQ(RowText(0, "AULA0"), "A2");
    EXPECT_EQ(RowText(0, "NCON"), "007");
    // The explicit normalisation stays idle while the caller's flag is up.
    m.SubjectAssignments[0].NCON = 8;
    NormaliseAsigRecord(m, *dm, frame, 0);
    EXPECT_EQ(RowText(0, "NCON"), "007");
    dm->LoadingTables = 0;
    // With the flag down the same call writes the model's 8 as 008, and the flag is down again
    // afterwards.
    NormaliseAsigRecord(m, *dm, frame, 0);
    EXPECT_EQ(RowText(0, "NCON"), "008");
    EXPECT_EQ(dm->LoadingTables, 0);

    // Writers give the flag back as they found it.
    dm->LoadingTables = 1;
    ASSERT_TRUE(WriteNomAsgTable(m, *dm, frame).ok());
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(dm->LoadingTables, 1);
    dm->LoadingTables = 0;

    // Not a lines table, or a slot outside the lines: nothing happens.
    frame.SetCurrentTable(&dm->TablaNomAsg);
    ReadAsigRecord(m, *dm, frame, 0);
    frame.SetCurrentTable(&dm->TablaAsig);
    // Puts the cursor on a valid row, so that only the slot number can stop the reads below.
    ASSERT_TRUE(t.First());
    // One value below the slots, the two markers, and the first number past the limit. The line
    // count must not grow to take them in.
    for (int32_t id : {-1, kSeveral, kNone, MaxSubjectAssignments})
        ReadAsigRecord(m, *dm, frame, id);
    EXPECT_EQ(m.SubjectAssignmentCount, 1);
}

TEST_F(LineTableTest, AnEditedLineTakesTheNumbersTheTableWriterGivesIt)
{
    // Numbers apart from the slots, so that a slot written for a number shows.
    for (ResourceTable* t : {&m.Teachers, &m.Groups, &m.Rooms})
        for (int32_t i = 0; i < t->Count; ++i)
            (*t)[static_cast<size_t>(i)].N = 40 + i;
    Line(0, {{"PROF", "ANA"}, {"GRUP", "1A"}, {"AULA0", "A3"}});
    // A text that begins with '*' counts as several teachers even with a name behind it, and two
    // rooms count as several too.
    Line(1, {{"PROF", "*ANA"}, {"GRUP", "1A"}, {"AULA0", "A2"}, {"AULA1", "A4"}});
    const char* fields[] = {"PROFN", "GRUPN", "AULAN"};
    // Collects the three stored numbers of a row from the table itself, so that the single-record
    // path and the full writer can be compared like for like.
    auto numbers = [&](int id) {
        std::vector<std::string> out;
        for (const char* f : fields)
            out.push_back(RowText(id, f));
        return out;
    };
    dbf::Cursor& t = dm->TablaAsig;
    ASSERT_TRUE(t.First());
    // Cursor and slot advance together: ReadAsigRecord takes the data from the current row and the
    // slot from its argument, so the caller must keep the two in step.
    for (int id = 0; id < 2; ++id, t.Next())
        ReadAsigRecord(m, *dm, frame, id);
    const std::string several = std::to_string(kSeveral);
    // Room A3 is in slot 2 and has N 42; a 2 in this place would mean that the slot had been
    // stored instead of the number.
    EXPECT_EQ(numbers(0), (std::vector<std::string>{"40", "40", "42"}));
    EXPECT_EQ(numbers(1), (std::vector<std::string>{several, "40", several}));
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(numbers(0), (std::vector<std::string>{"40", "40", "42"}));
    EXPECT_EQ(numbers(1), (std::vector<std::string>{several, "40", several}));
}

TEST_F(LineTableTest, EmptyTableAndSessionPlanRows)
{
    m.SubjectAssignments[0].id = 0;
    m.SubjectAssignmentCount = 1;
    ASSERT_TRUE(ReadAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(m.SubjectAssignmentCount, 1); // an empty table leaves the lines
    EXPECT_FALSE(frame.Called("add asigprof rows"));

    m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
    // Slot 1 stays free, which makes the slot and the running number differ: slot 2 is the second
    // row written.
    m.SubjectAssignments[2].id = 2;
    m.SubjectAssignmentCount = 3;
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(m.SessionPlans[0].rowNumber, 1);
    EXPECT_EQ(m.SessionPlans[2].rowNumber, 3); // slot + 1
    EXPECT_EQ(RowText(2, "N"), "2");            // the running number
    ASSERT_TRUE(ReadAsigTable(m, *dm, frame).ok());
    // The read takes the row's N, so the 3 set by the writer becomes 2.
    EXPECT_EQ(m.SessionPlans[2].rowNumber, 2);
}

TEST_F(LineTableTest, SentinelIndicesAreNeverLookedUp)
{
    SubjectAssignment& a = m.SubjectAssignments[0];
    a.id = 0;
    // Used as an index, 29998 would lie far outside the records, so the writer has to test for the
    // markers before it looks up a name or an N.
    a.subjectName = kSeveral;
    a.group = kSeveral;
    // The text decides, not the index: with X in PROF the row gets 29999, where a text with '*'
    // gives 29998.
    a.teacher = kSeveral; // without '*' in PROF
    CopyText(a.PROF, "X");
    a.room = kNone;
    SubjectAssignment& b = m.SubjectAssignments[1];
    b.id = 1;
    b.subjectName = 3999;
    // An ordinary index whose record is free. It is looked up, and GRUPN gets the 0 that the empty
    // record has as N.
    b.group = 999;
    b.teacher = 500;
    m.SubjectAssignmentCount = 2;
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    EXPECT_EQ(RowText(0, "NOMASIG"), "");
    EXPECT_EQ(RowText(0, "GRUPN"), "29999");
    EXPECT_EQ(RowText(0, "PROFN"), "29999");
    EXPECT_EQ(RowText(0, "AULAN"), "29999");
    EXPECT_EQ(RowText(1, "GRUPN"), "0"); // a free record's N
}

// ---- Subject-teacher rows, connections, comment ------------------------------------

TEST_F(TablesTest, SubjectTeacherRowsReadTheirTeachersAndCounts)
{
    test::SchoolBuilder b(m);
    b.Teacher("P1");
    b.Subject("LEN");
    ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());
    dbf::Cursor& t = dm->TablaAsigProf;
    // The fields count from 1 and the arrays from 0, so PR1 and NGR1 are read into element 0. A
    // group count is taken only with a teacher that is found: the 4 beside '*', the 5 without a
    // name and the 2 beside the unknown P9 all end as 0.
    AppendRow(t, {{"N", "1"}, {"ID", "0"}, {"ASIG", "LEN"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"PR1", "P1"},
                  {"NGR1", "3"}, {"PR2", "*"}, {"NGR2", "4"}, {"NGR3", "5"}, {"PR4", "P9"}, {"NGR4", "2"}});
    AppendRow(t, {{"N", "2"}, {"ID", "1"}, {"ASIG", "-"}, {"PR1", "P1"}});
    AppendRow(t, {{"N", "3"}, {"ID", "5000"}, {"ASIG", "LEN"}});
    ASSERT_TRUE(ReadAsigProfTable(m, *dm, frame).ok());

    const SubjectTeacherRow& r = m.SubjectTeacherRows[0];
    // Neither the row with "-" nor the one with ID 5000 counts, so the highest accepted ID is 0
    // and the count is 1.
    EXPECT_EQ(m.SubjectTeacherRowCount, 1);
    EXPECT_EQ(r.subjectName, 0);
    EXPECT_EQ(r.teachers[0], 0);
    EXPECT_EQ(r.NGR[0], 3);
    EXPECT_EQ(TextOf(r.PR[1]), "");
    EXPECT_EQ(r.teachers[1], kNone);
    EXPECT_EQ(r.NGR[1], 0); // not read: no teacher in that slot
    EXPECT_EQ(r.NGR[2], 0);
    EXPECT_EQ(TextOf(r.PR[3]), "P9"); // unknown: text kept, no teacher, no count
    EXPECT_EQ(r.teachers[3], kNone);
    EXPECT_EQ(r.NGR[3], 0);
    EXPECT_EQ(m.SubjectTeacherRows[1].id, kNone); // "-" is not read
    EXPECT_EQ(frame.CurrentTable(), &t);
    EXPECT_EQ(frame.Row(RowNumberTable::SubjectTeacherRows, 0), 1);
    EXPECT_TRUE(frame.Called("check asigprof"));

    ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());
    ASSERT_TRUE(t.First());
    EXPECT_EQ(FieldText(t, "NGR1"), "3");
    EXPECT_EQ(FieldText(t, "NGR2"), ""); // 0 is written empty
    EXPECT_EQ(t.TableRowCount(), 1);
}

TEST_F(TablesTest, ConnectionColours)
{
    test::SchoolBuilder b(m);
    ASSERT_TRUE(WriteConexTable(m, *dm, frame).ok());
    EXPECT_EQ(dm->TablaConex.TableRowCount(), 0);
    EXPECT_TRUE(frame.Called("hide conex"));

    // The index is the connection number: 7 appears in the table as 007. Connections that have
    // lines get a row, so the two filled here give two rows and none were written before.
    m.Connections[7].assignments = {0, 1};
    // The two replaced colours are swapped compared with the subject names test, so both values
    // are covered as background and as font colour. The background falls back to the palette
    // colour of connection 7, the font to 0.
    m.Connections[7].backgroundColour = 0x1FFFFFFF;
    m.Connections[7].fillStyle = 9;
    m.Connections[7].fontColour = 0xFFFFFF;
    m.Connections[12].assignments = {2};
    m.Connections[12].backgroundColour = 0x123456;
    ASSERT_TRUE(WriteConexTable(m, *dm, frame).ok());
    EXPECT_TRUE(frame.Called("show conex"));
    EXPECT_EQ(m.Connections[7].backgroundColour, PaletteColour(m, 7));
    EXPECT_EQ(m.Connections[7].fillStyle, 0);
    EXPECT_EQ(m.Connections[7].fontColour, 0);
    dbf::Cursor& t = dm->TablaConex;
    ASSERT_TRUE(t.First());
    EXPECT_EQ(FieldText(t, "ABREV"), "007");
    EXPECT_EQ(FieldText(t, "COLORFONDO"), std::to_string(PaletteColour(m, 7)));
    EXPECT_EQ(FieldInteger(t, "ESTILOFOND"), 0);
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(FieldText(t, "ABREV"), "012");
    EXPECT_EQ(FieldText(t, "COLORFONDO"), std::to_string(0x123456));
    EXPECT_EQ(t.TableRowCount(), 2);
}

// Lines end at a line feed, with or without a carriage return before it, and one empty piece at
// the end is dropped. With two line ends after uno, one empty line therefore remains.
TEST(DataComment, LinesWithoutAnEmptyLastLine)
{
    Model m;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"uno", {"uno"}},
        {"uno\r\ndos\r\n", {"uno", "dos"}},
        {"uno\n\ndos", {"uno", "", "dos"}},
        {"uno\r\n\r\n", {"uno", ""}},
    };
    for (const auto& [text, lines] : cases) {
        CopyText(m.DataComment, text);
        EXPECT_EQ(DataCommentLines(m), lines) << text;
    }
}

TEST(CopyConversions, LeadingNumbersAndGridSplit)
{
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber("  12ab"), 12);
    EXPECT_EQ(LeadingNumber("-16777201"), -16777201);
    EXPECT_EQ(LeadingNumber("x5"), 0);
    // Too large for 32 bits: the result stops at the highest int32_t value instead of wrapping
    // round.
    EXPECT_EQ(LeadingNumber("99999999999999"), 2147483647);
    EXPECT_EQ(ConnectionText(5), "005");
    EXPECT_EQ(ConnectionText(0), "");
    // Texts are made for numbers that fit three digits; 1000 gives an empty text just as 0, no
    // connection, does.
    EXPECT_EQ(ConnectionText(1000), "");
}

} // namespace
} // namespace zw
