#include "model/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "model/data_file_builder.h"
#include "model/host.h"
#include "model/record_io.h"
#include "model/text.h"
#include "platform/files.h"

namespace zw {
namespace {

using test::Rec;
using test::SmallSchool;

class RecordingHost : public Host {
public:
    std::vector<std::string> messages;
    std::vector<MessageButtons> buttons;
    int answer = IDYES;
    int busy = 0;
    std::vector<std::string> statuses;

    int ShowMessage(std::string_view text, std::string_view, MessageButtons b, MessageIcon) override
    {
        messages.emplace_back(text);
        buttons.push_back(b);
        return b == MessageButtons::Ok ? IDOK : answer;
    }
    void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
    void SetBusy(bool b) override { busy += b ? 1 : -1; }
};

// Records what the data file asks of the main window and the working tables.
class FakeServices : public DataFileServices {
public:
    std::vector<std::string> calls;
    std::vector<std::string> departments;     // in the order added, without duplicates
    std::set<std::string> cellTextLines;
    std::string currentDataFile;

    void LoadDataFileSettings() override { calls.push_back("load settings " + currentDataFile); }
    void SaveDataFileSettings() override { calls.push_back("save settings"); }
    void SetCurrentDataFile(const std::string& path) override { currentDataFile = path; }
    void UpdateRecentFiles() override { calls.push_back("recent"); }
    void UpdateCaption() override { calls.push_back("caption"); }
    void DataFileLoaded() override { calls.push_back("loaded"); }
    void AddDepartment(std::string_view d) override
    {
        if (std::find(departments.begin(), departments.end(), d) == departments.end())
            departments.emplace_back(d);
    }
    bool DepartmentsEmpty() override { return departments.empty(); }
    void AddCellTextLine(std::string_view line) override { cellTextLines.emplace(line); }
};

struct DataFileTest : ::testing::Test {
    Model m;
    RecordingHost host;
    FakeServices services;
    std::filesystem::path dir;

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        m.host = &host;
        m.dataFile = &services;
        dir = std::filesystem::temp_directory_path()
              / ("zw_data_file_" + std::to_string(::getpid()) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const char* name) const { return (dir / name).string(); }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    int Read(const std::string& bytes) { return ReadDataFileBytes(m, bytes, Path("school.dat")); }
};

// ---- The current format, both ways -------------------------------------------------------

TEST_F(DataFileTest, SmallSchoolReadsIntoTheModelAndIsWrittenBackByteForByte)
{
    const SmallSchool school;
    const std::string bytes = school.Bytes();
    ASSERT_EQ(Read(bytes), 1);
    EXPECT_TRUE(host.messages.empty());

    // Header values.
    EXPECT_EQ(m.Days, 5);
    EXPECT_EQ(m.Periods, 6);
    EXPECT_EQ(m.SubjectNameCount, 2);
    EXPECT_EQ(m.Groups.Count, 2);
    EXPECT_EQ(m.Teachers.Count, 2);
    EXPECT_EQ(m.Rooms.Count, 2);
    EXPECT_EQ(m.SubjectAssignmentCount, 3);
    EXPECT_EQ(m.SubjectTeacherRowCount, 1);
    EXPECT_EQ(m.DepartmentLineCount, 1);
    EXPECT_EQ(m.LastSession, 3);
    EXPECT_EQ(m.CellTextCount, 2);
    EXPECT_EQ(m.Cortes[0], 3);
    EXPECT_EQ(m.BlockCount, 2);
    EXPECT_EQ(m.BlockBounds[1], 6);
    EXPECT_EQ(m.BlockBounds[2], 12);
    EXPECT_EQ(m.MaxHorasDia, 5);
    EXPECT_EQ(m.MinHorasDia, 1);
    EXPECT_EQ(m.PrGrAs, 1);
    EXPECT_EQ(m.MacrosPref, 1);
    EXPECT_EQ(m.UsarNombresAsig, 1);
    EXPECT_EQ(m.MediasHoras, 0);

    // Records.
    EXPECT_EQ(TextOf(m.SubjectNames[0].NOMBRE), "Matematicas");
    EXPECT_EQ(TextOf(m.SubjectNames[0].ABREV8), "MATES");
    EXPECT_EQ(m.SubjectNames[0].COLORFONDO, 0xFF8080);
    EXPECT_EQ(m.SubjectNames[0].ACTIV, 1);
    EXPECT_EQ(TextOf(m.SubjectNames[1].ABREV), "LEN");
    EXPECT_EQ(TextOf(m.Groups[0].NIVEL(), kNivelSize), "ESO");
    EXPECT_EQ(TextOf(m.Groups[1].GRUPO(), kGrupoSize), "B");
    EXPECT_EQ(TextOf(m.Groups[0].TUTOR(), kTutorSize), "PEREZ");
    EXPECT_EQ(m.Groups[0].grid[5], 'x');
    EXPECT_EQ(TextOf(m.Groups[0].EMAIL), "grupo@centro.es");
    EXPECT_EQ(TextOf(m.Teachers[1].DEPART(), kDepartSize), "Letras");
    EXPECT_EQ(TextOf(m.Teachers[0].distribution), "A2  ");
    EXPECT_EQ(m.Rooms[1].grid[0], '2');
    EXPECT_EQ(m.SubjectAssignments[2].room, 1);
    EXPECT_EQ(m.SubjectAssignments[1].NCON, 1);
    EXPECT_EQ(TextOf(m.SubjectTeacherRows[0].PR[0]), "PER");
    EXPECT_EQ(m.SubjectTeacherRows[0].teachers[1], kNone);
    EXPECT_EQ(TextOf(m.DepartmentLines[0].GRUPOS), "1A,1B");
    EXPECT_EQ(m.DepartmentLines[0].NGR[0], 2);

    // Connection grids: the in-memory width is the row width, the stored
    // columns come back at their places, the rest of the grid is empty.
    const Connection& c1 = m.Connections[1];
    EXPECT_EQ(c1.rows, 2);
    EXPECT_EQ(c1.columns, 30);
    ASSERT_EQ(c1.grid.size(), 3u * 30 + 1);
    EXPECT_EQ(c1.grid[1].session, 2);
    EXPECT_EQ(c1.grid[30 + 1].assignment, 1);
    EXPECT_EQ(c1.grid[60].length, 1);
    EXPECT_EQ(c1.grid[5].assignment, kNone);
    const Connection& c2 = m.Connections[2];
    EXPECT_EQ(c2.kind, 1);
    ASSERT_EQ(c2.grid.size(), 2u * 30 + 1);
    EXPECT_EQ(c2.grid[29].assignment, 2);
    EXPECT_EQ(c2.grid[30].length, 7);
    EXPECT_EQ(c2.grid[59].length, 1);
    EXPECT_EQ(m.Connections[3].backgroundColour, 0x808080);
    EXPECT_TRUE(m.Connections[3].grid.empty());

    // Comments, sessions placed again, cell texts and notes.
    EXPECT_EQ(TextOf(m.DataComment), "Datos del centro\r\nSegunda linea");
    EXPECT_EQ(TextOf(m.SolutionComment), "Solucion 1");
    EXPECT_EQ(m.Sessions[0].flags, kFixed);
    EXPECT_EQ(m.Groups.Occ(1, 0, 0), 0);
    EXPECT_EQ(m.Groups.Occ(1, 0, 1), 0);
    EXPECT_EQ(m.Teachers.Occ(0, 0, 12), 1);
    EXPECT_EQ(m.Rooms.Occ(0, 0, 15), 2);
    EXPECT_EQ(m.Rooms.Occ(1, 0, 0), 0);
    EXPECT_EQ(m.Sessions[3].cell, -1);
    EXPECT_EQ(m.Teachers.Occ(1, 0, 0), -1);
    EXPECT_EQ(TextOf(m.CellTexts[0].lines[2]), "departamento");
    EXPECT_EQ(m.CellTexts[1].cell, 31);
    EXPECT_EQ(m.CellTexts[2].cell, -1);
    EXPECT_EQ(TextOf(m.ResourceNotes[1].text), "Grupo bilingue");
    EXPECT_EQ(m.ResourceNotes[1].kind, 'G');

    // State, header and services.
    EXPECT_EQ(m.DataLoaded, 1);
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(m.SolutionModified, 0);
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_EQ(m.DataChanged, 1);
    EXPECT_EQ(m.SessionsUpToDate, 0);
    EXPECT_STREQ(m.FileHeader.data(), "ZENTAS-VS.00E");
    EXPECT_EQ(services.departments, (std::vector<std::string>{"Ciencias", "Letras"}));
    EXPECT_EQ(services.cellTextLines, (std::set<std::string>{"Reunion", "de", "departamento", "Guardia"}));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"recent", "caption", "loaded"}));
    EXPECT_EQ(host.busy, 0);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.front(), " - Trabajando . . .: " + Path("school.dat"));
    EXPECT_EQ(host.statuses.back(), "");

    const std::string written = DataFileImage(m);
    ASSERT_EQ(written.size(), bytes.size());
    EXPECT_TRUE(written == bytes) << "first difference at byte "
                                  << std::mismatch(written.begin(), written.end(), bytes.begin()).first - written.begin();
}

TEST_F(DataFileTest, SaveAndLeerGoThroughTheFileAndTheServices)
{
    const std::string bytes = SmallSchool().Bytes();
    ASSERT_EQ(Read(bytes), 1);
    m.DataModified = m.SolutionModified = 1;
    m.Sessions[1].flags = kMarked | kMovedBySearch;
    services.calls.clear();

    const std::string path = Path("Colegio.dat");
    ASSERT_EQ(SaveDataFile(m, path), 1);
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_EQ(m.SolutionModified, 0);
    // The search's flag is dropped in the file and in the model.
    EXPECT_EQ(m.Sessions[1].flags, kMarked);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"recent", "save settings"}));
    const std::optional<std::string> onDisk = ReadWholeFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, DataFileImage(m));

    // Leer loads the settings of the data file in force before it, then
    // takes the new path; the file is found whatever the case of its name.
    Model other;
    ASSERT_EQ(AllocateModel(other), 1);
    other.host = &host;
    other.dataFile = &services;
    services.calls.clear();
    services.currentDataFile = "old.dat";
    ASSERT_EQ(Leer(other, Path("COLEGIO.DAT")), 1);
    EXPECT_EQ(services.calls.front(), "load settings old.dat");
    EXPECT_EQ(services.currentDataFile, Path("COLEGIO.DAT"));
    EXPECT_EQ(DataFileImage(other), *onDisk);
}

TEST_F(DataFileTest, SavedSessionsKeepOnlyTheirFixedAndMarkedFlags)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    m.Sessions[0].flags = kFixed | kMovedBySearch;
    m.Sessions[2].flags = kMarked | kMovedBySearch;
    ASSERT_EQ(SaveDataFile(m, Path("a.dat")), 1);
    EXPECT_EQ(m.Sessions[0].flags, kFixed);
    EXPECT_EQ(m.Sessions[2].flags, kMarked);
    const std::string bytes = *ReadWholeFile(Path("a.dat"));
    DataFileHeader h;
    ASSERT_EQ(ScanDataFileHeader(bytes, h), HeaderCheck::Accepted);
    // Sessions follow the data comment; find session 0's flag byte from the end.
    const size_t sessionsEnd = bytes.size() - 6 * 308 - 2 * 148 - 1200;
    EXPECT_EQ(bytes[sessionsEnd - 4 * 104 + 56], 1);
    EXPECT_EQ(bytes[sessionsEnd - 2 * 104 + 56], 2);
    EXPECT_EQ(h.values[HLastSession], 3);
}

TEST_F(DataFileTest, CellTextsAreCompactedWhenSavedAndReadIntoTheFirstSlots)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    m.CellTexts[2] = m.CellTexts[1];
    m.CellTexts[2].cell = 40;
    m.CellTexts[1].cell = -1;        // slots 0 and 2 in use
    const std::string bytes = DataFileImage(m);
    EXPECT_EQ(m.CellTextCount, 2);
    ASSERT_EQ(Read(bytes), 1);
    EXPECT_EQ(m.CellTexts[0].cell, 20);
    EXPECT_EQ(m.CellTexts[1].cell, 40);
    EXPECT_EQ(m.CellTexts[2].cell, -1);
}

// ---- Saving safely --------------------------------------------------------------------------

TEST_F(DataFileTest, AnonymousNameAsksAndDecliningLeavesTheOldFile)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    const std::string path = Path("ANONIMO.DAT");
    WriteFile(path, "old contents");
    host.answer = IDNO;
    EXPECT_EQ(SaveDataFile(m, path), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.buttons[0], MessageButtons::YesNo);
    EXPECT_EQ(*ReadWholeFile(path), "old contents");
    host.answer = IDYES;
    EXPECT_EQ(SaveDataFile(m, path), 1);
    EXPECT_EQ(*ReadWholeFile(path), DataFileImage(m));
}

TEST_F(DataFileTest, FailedSaveReturnsFailureAndKeepsTheOldFile)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    m.DataModified = 1;
    services.calls.clear();
    // A folder that does not exist.
    EXPECT_EQ(SaveDataFile(m, Path("missing/school.dat")), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Imposible abrir archivo.");
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_TRUE(services.calls.empty());

    // A folder that cannot be written: the old file stays whole.
    const std::string path = Path("ro/school.dat");
    std::filesystem::create_directories(dir / "ro");
    WriteFile(path, "old contents");
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_EQ(SaveDataFile(m, path), 0);
        EXPECT_EQ(*ReadWholeFile(path), "old contents");
    }
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_all);
}

// ---- Refused files ----------------------------------------------------------------------------

// A model holding the small school, to show that refusals leave it alone.
struct RefusalTest : DataFileTest {
    std::string loaded;
    void SetUp() override
    {
        DataFileTest::SetUp();
        ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
        loaded = DataFileImage(m);
        services.calls.clear();
    }
    void ExpectRefused(const std::string& bytes, const char* message)
    {
        host.messages.clear();
        EXPECT_EQ(Read(bytes), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], message);
        EXPECT_EQ(DataFileImage(m), loaded);
        EXPECT_EQ(m.DataLoaded, 1);
        EXPECT_TRUE(services.calls.empty());
    }
};

TEST_F(RefusalTest, HeadersThatAreNotDataFiles)
{
    const SmallSchool school;
    const char* incompatible = "Archivo incompatible.";
    ExpectRefused(school.Bytes("ZENTAS-V1.00E"), incompatible);    // before '2'
    ExpectRefused(school.Bytes("ZENTAS-VT.00E"), incompatible);    // after 'S'
    ExpectRefused(school.Bytes("zentas-vt.00e"), incompatible);
    ExpectRefused(school.Bytes("ZENTOS-VS.00E"), incompatible);
    ExpectRefused(school.Bytes("ZENTAS-V"), incompatible);
    ExpectRefused("", incompatible);
    ExpectRefused("ZENTAS-VS.00E 5 6 x", incompatible);
    ExpectRefused(school.Bytes().substr(0, 40), incompatible);
    ExpectRefused("ZENTAS-VS.00E 5 6 99999999999 ", incompatible);
    for (int field : {HSubjectNames, HGroups, HTeachers, HRooms, HSubjectAssignments, HSubjectTeacherRows,
                      HCellTexts, HDepartmentLines}) {
        SmallSchool bad;
        bad.header[static_cast<size_t>(field)] = -1;
        ExpectRefused(bad.Bytes(), incompatible);
    }
    SmallSchool bad;
    bad.header[HLastSession] = -2;
    ExpectRefused(bad.Bytes(), incompatible);
}

TEST_F(RefusalTest, CountsBeyondTheLimitsAreTooLarge)
{
    const struct {
        DataHeaderField field;
        int32_t value;
    } cases[] = {{HSubjectNames, 4001}, {HSubjectAssignments, 10001}, {HGroups, 1001},  {HTeachers, 1001},
                 {HRooms, 1001},        {HSubjectTeacherRows, 1001},  {HDepartmentLines, 1001},
                 {HCellTexts, 3001},    {HLastSession, 20000},        {HDays, 0},       {HDays, 8},
                 {HPeriods, 0},         {HPeriods, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " = " + std::to_string(c.value));
        SmallSchool bad;
        bad.header[static_cast<size_t>(c.field)] = c.value;
        ExpectRefused(bad.Bytes(), "Este archivo no cabe en la memoria.");
    }
}

TEST_F(RefusalTest, FilesEndingBeforeTheNotesAreRefused)
{
    const std::string bytes = SmallSchool().Bytes();
    const size_t notes = 6 * 308, cellTexts = 2 * 148, solution = 1200;
    for (size_t cut : {notes + 1, notes + cellTexts, notes + cellTexts + solution, bytes.size() - 200})
        ExpectRefused(bytes.substr(0, bytes.size() - cut), "Archivo incompatible.");
}

TEST_F(RefusalTest, ConnectionSizesBeyondTheGridAreRefused)
{
    SmallSchool rows;
    rows.connectionHeaders[5] = test::ConnectionHeaderRec(0, 5, 0, 101, 1);
    rows.grids.append(102 * 2 * 24, '\0');
    ExpectRefused(rows.Bytes(), "Archivo incompatible.");
    SmallSchool columns;
    columns.connectionHeaders[5] = test::ConnectionHeaderRec(0, 5, 0, 1, 31);
    columns.grids.append(2 * 32 * 24, '\0');
    ExpectRefused(columns.Bytes(), "Archivo incompatible.");
}

// ---- Header edge cases ------------------------------------------------------------------------

TEST_F(DataFileTest, HeadersAtTheLimitsAreAccepted)
{
    SmallSchool big;
    big.header[HSubjectNames] = 4000;
    big.header[HSubjectAssignments] = 10000;
    big.header[HGroups] = big.header[HTeachers] = big.header[HRooms] = 1000;
    big.header[HDays] = 7;
    big.header[HPeriods] = 20;
    big.subjectNames.resize(4000, test::SubjectNameRec(0, "", ""));
    big.groups.resize(1000, test::ResourceRec(0, "", "G"));
    big.teachers.resize(1000, test::ResourceRec(0, "", "T"));
    big.rooms.resize(1000, test::ResourceRec(0, "", "R"));
    big.lines.resize(10000, SmallSchool::Line(0, "MAT", "", "", "", 0, 0, 0, 0, 1));
    big.notes.resize(3000, test::FreeNoteRec());
    ASSERT_EQ(Read(big.Bytes()), 1) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_EQ(m.SubjectNameCount, 4000);
    EXPECT_EQ(m.SubjectAssignmentCount, 10000);
    EXPECT_EQ(m.Rooms.Count, 1000);
}

TEST_F(DataFileTest, LowerCaseMagicIsAccepted)
{
    ASSERT_EQ(Read(SmallSchool().Bytes("zentas-vs.00e")), 1);
    EXPECT_STREQ(m.FileHeader.data(), "zentas-vs.00e");
    EXPECT_EQ(m.SubjectNameCount, 2);
}

TEST_F(DataFileTest, TwoBlanksAfterTheHeaderShiftTheBody)
{
    // The body starts one byte after the last integer: the second blank is
    // read as the first byte of the first record. (Without connection grids,
    // whose shifted sizes would have the file refused.)
    SmallSchool school;
    school.connectionHeaders[1] = school.connectionHeaders[2] = test::ConnectionHeaderRec(0, 5, 0, 0, 0);
    school.grids.clear();
    ASSERT_EQ(Read(school.Bytes("ZENTAS-VS.00E", " ")), 1);
    EXPECT_EQ(m.SubjectNames[0].id, kNone);      // 0x20 is not its slot
    EXPECT_EQ(TextOf(m.SubjectNames[0].NOMBRE), "");
    EXPECT_NE(TextOf(m.SubjectNames[1].ABREV), "LEN");
}

// ---- What reading puts right --------------------------------------------------------------------

TEST_F(DataFileTest, DepartmentsAndDashes)
{
    SmallSchool school;
    school.teachers[1].Fill(108, 41, '\0').Text(108, " \t ");
    ASSERT_EQ(Read(school.Bytes()), 1);
    EXPECT_EQ(TextOf(m.Teachers[1].DEPART(), kDepartSize), "-");
    EXPECT_EQ(services.departments, (std::vector<std::string>{"Ciencias", "-"}));

    SmallSchool none;
    none.header[HTeachers] = 0;
    none.teachers.clear();
    none.notes.resize(4, test::FreeNoteRec());
    services.departments.clear();
    ASSERT_EQ(Read(none.Bytes()), 1);
    EXPECT_EQ(services.departments, (std::vector<std::string>{"-"}));
}

TEST_F(DataFileTest, LinesRowsAndDepartmentLinesAreTidied)
{
    SmallSchool school;
    school.lines[1] = Rec(524);                    // empty ASIG: cleared
    school.lines[2].Text(48, "A1");                // two rooms: several
    school.lines[0].I32(112, 29998).I16(164, 4).I32(116, 12345);
    school.header[HSubjectTeacherRows] = 2;
    Rec wrongId = school.rows[0];
    wrongId.I32(0, 7);
    school.rows.push_back(wrongId);
    school.header[HDepartmentLines] = 2;
    Rec noDepartment = school.departmentLines[0];
    noDepartment.Fill(5, 41, '\0');
    school.departmentLines.insert(school.departmentLines.begin(), noDepartment);
    // Grid codes no grid knows become '.'.
    school.groups[1].U8(230 + 3, 'q');
    school.rooms[0].U8(230 + 3, '5').U8(230 + 4, 'q');
    ASSERT_EQ(Read(school.Bytes()), 1);

    EXPECT_EQ(m.SubjectAssignments[1].id, kNone);
    EXPECT_EQ(m.SubjectAssignments[1].NCON, kNone);
    EXPECT_EQ(m.SubjectAssignments[1].grid[0], '\0');
    EXPECT_EQ(m.SubjectAssignments[2].room, kSeveral);
    EXPECT_EQ(m.SubjectAssignments[0].room, 0);    // found again from AULA0
    EXPECT_EQ(m.AulasAlter, 1);
    EXPECT_EQ(m.AulaIndet, 1);
    EXPECT_EQ(m.ProfIndet, 1);
    EXPECT_EQ(m.ConexFlex, 1);
    EXPECT_EQ(m.SubjectTeacherRowCount, 1);
    EXPECT_EQ(m.SubjectTeacherRows[1].id, kNone);
    EXPECT_EQ(m.DepartmentLineCount, 2);
    EXPECT_EQ(m.DepartmentLines[0].id, kNone);
    EXPECT_EQ(m.DepartmentLines[1].id, 0);
    EXPECT_EQ(m.Groups[1].grid[3], '.');
    EXPECT_EQ(m.Rooms[0].grid[3], '5');
    EXPECT_EQ(m.Rooms[0].grid[4], '.');
}

TEST_F(DataFileTest, DamagedIndicesLinksAndCellsAreMadeSafe)
{
    SmallSchool school;
    // Session 3: indices beyond their tables, a link past the last session,
    // a time frame and flags no file holds.
    school.sessions[3].I32(0, 50000).I32(8, -5).I32(12, 1000).I32(24, 77777).I32(52, 9).U8(100, 9).U8(56, 0xFF);
    // Session 1 placed one past the last cell, session 0 running past its day.
    school.sessions[1].I32(60, 60);
    school.sessions[0].I32(60, 10).U8(64, 6);
    // A cell text outside the week and a note for a room that does not exist.
    school.cellTexts[1].I16(0, 300).I32(4, -3).U8(145, 4);
    school.notes[0] = test::NoteRec('A', 5000, "x");
    // Ids other than the slot (lookups answer with them) read as free.
    school.teachers[1].I32(0, 70000);
    school.lines[2].I32(0, 0);
    ASSERT_EQ(Read(school.Bytes()), 1);
    EXPECT_EQ(m.Teachers[1].id, kNone);
    EXPECT_EQ(m.SubjectAssignments[2].id, kNone);
    EXPECT_EQ(m.SubjectAssignments[1].id, 1);

    const Session& s3 = m.Sessions[3];
    EXPECT_EQ(s3.assignment, kNone);
    EXPECT_EQ(s3.group, kNone);
    EXPECT_EQ(s3.teacher, kNone);
    EXPECT_EQ(s3.room, kNone);
    EXPECT_EQ(s3.next, 3);
    EXPECT_EQ(s3.timeFrame, 0);
    EXPECT_EQ(s3.flags, kFixed | kMarked);
    EXPECT_EQ(m.Sessions[1].cell, -1);
    EXPECT_EQ(m.Sessions[0].cell, 10);
    EXPECT_EQ(m.Sessions[0].length, 2);          // clipped to the end of day 0
    EXPECT_EQ(m.Groups.Occ(1, 0, 11), 0);
    EXPECT_EQ(m.Groups.Occ(1, 0, 12), -1);
    EXPECT_EQ(m.CellTexts[1].cell, -1);
    EXPECT_EQ(m.CellTexts[1].teacher, kNone);
    EXPECT_EQ(m.ResourceNotes[0].resource, kNone);
}

TEST_F(DataFileTest, SecondRingInAFullRoomIsTakenOut)
{
    SmallSchool school;
    // Session 3 (a ring of its own) in room A1 (capacity 1) over cells 13
    // and 14, which ring 1-2 holds already: session 3 is taken out.
    school.sessions[3].I32(60, 13).U8(64, 2);
    ASSERT_EQ(Read(school.Bytes()), 1);
    EXPECT_EQ(m.Sessions[3].cell, -1);
    EXPECT_EQ(m.Rooms.Occ(0, 0, 13), 1);
    EXPECT_EQ(m.Rooms.Occ(0, 0, 14), 2);
    EXPECT_EQ(m.Rooms.Occ(0, 1, 13), -1);
    EXPECT_EQ(m.Sessions[1].cell, 12);

    // The same in LAB (capacity 2) fits in the second layer.
    SmallSchool lab;
    lab.sessions[3].I32(24, 1).I32(60, 1).U8(64, 1);
    ASSERT_EQ(Read(lab.Bytes()), 1);
    EXPECT_EQ(m.Sessions[3].cell, 1);
    EXPECT_EQ(m.Rooms.Occ(1, 1, 1), 3);
    EXPECT_EQ(m.MediasHoras, 1);                 // a session of one half-slot
}

TEST_F(DataFileTest, NotesCompanionFillsTheSlotsTheFileDoesNotReach)
{
    SmallSchool school;
    school.notes.erase(school.notes.begin() + 1, school.notes.end());   // the notes section ends early
    std::string companion(14, 'z');
    Rec a(316), b(316), c(316);
    a.U8(0, 'P').Text(1, "LOP").Text(6, "primera");
    b.U8(0, 'G').Text(1, "1B").Text(6, "segunda");
    c.U8(0, 'A').Text(1, "NONE").Text(6, "tercera");
    companion += a.Bytes() + b.Bytes() + c.Bytes() + "Q";
    WriteFile(Path("school.ZOM"), companion);
    ASSERT_EQ(Read(school.Bytes()), 1);
    EXPECT_EQ(TextOf(m.ResourceNotes[0].text), "Tutor de 1A");   // the file's own
    EXPECT_EQ(m.ResourceNotes[1].kind, 'G');
    EXPECT_EQ(m.ResourceNotes[1].resource, 1);
    EXPECT_EQ(TextOf(m.ResourceNotes[1].text), "segunda");
    EXPECT_EQ(m.ResourceNotes[2].resource, kNone);
    EXPECT_EQ(TextOf(m.ResourceNotes[2].text), "tercera");
    EXPECT_EQ(m.ResourceNotes[3].resource, kNone);
    EXPECT_EQ(m.ResourceNotes[3].kind, 0);
}

TEST_F(DataFileTest, UnreadableOrRefusedFilesLeaveTheModelAndTheCurrentFile)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    const std::string before = DataFileImage(m);
    services.currentDataFile = Path("school.dat");
    EXPECT_EQ(Leer(m, Path("nothing.dat")), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Imposible abrir archivo.");
    EXPECT_EQ(DataFileImage(m), before);
    EXPECT_EQ(services.currentDataFile, Path("school.dat"));

    // A refused file does not become the current data file either.
    WriteFile(Path("bad.dat"), "ZENTAS-VT.00E 1");
    EXPECT_EQ(Leer(m, Path("bad.dat")), 0);
    EXPECT_EQ(services.currentDataFile, Path("school.dat"));
    EXPECT_EQ(DataFileImage(m), before);
}

} // namespace
} // namespace zw
