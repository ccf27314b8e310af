#include "model/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "model/connections.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "model/record_io.h"
#include "model/text.h"
#include "platform/files.h"
#include "platform/replace_steps.h"

#include <sys/stat.h>
#include <unistd.h>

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

    void LoadDataFileSettings(const std::optional<std::string>&) override
    {
        calls.push_back("load settings " + currentDataFile);
    }
    std::string SettingsFileOf(const std::string& dataFile) override
    {
        settingsAskedFor.push_back(ExtractFileName(dataFile));
        return {};
    }
    std::vector<std::string> settingsAskedFor;
    void SetCurrentDataFile(const std::string& path) override
    {
        currentDataFile = path;
        calls.push_back("current " + path);
    }
    std::string CurrentDataFile() override { return currentDataFile; }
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
    EXPECT_EQ(services.calls, (std::vector<std::string>{"current " + Path("school.dat"), "recent", "caption", "loaded"}));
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

    // A copy (a backup, a saved state) keeps the data set modified: the data
    // file itself lacks the changes.
    const std::string path = Path("Colegio.dat");
    services.currentDataFile = path;
    ASSERT_EQ(SaveDataFile(m, Path("RESPALDO.DAT")), 1);
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_EQ(m.SolutionModified, 1);
    services.calls.clear();
    ASSERT_EQ(SaveDataFile(m, path), 1);
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_EQ(m.SolutionModified, 0);
    // The search's flag is dropped in the file and in the model.
    EXPECT_EQ(m.Sessions[1].flags, kMarked);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"recent"}));
    EXPECT_EQ(services.settingsAskedFor.back(), "Colegio.dat");
    const std::optional<std::string> onDisk = ReadWholeFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, DataFileImage(m));

    // Leer takes the new path once the file is accepted and then reads the
    // settings of that file; the file is found whatever the case of its name.
    Model other;
    ASSERT_EQ(AllocateModel(other), 1);
    other.host = &host;
    other.dataFile = &services;
    services.calls.clear();
    services.currentDataFile = "old.dat";
    ASSERT_EQ(Leer(other, Path("COLEGIO.DAT")), 1);
    ASSERT_GE(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[0], "current " + Path("COLEGIO.DAT"));
    EXPECT_EQ(services.calls[1], "load settings " + Path("COLEGIO.DAT"));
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
    EXPECT_EQ(host.messages[0], "No se ha podido guardar el archivo " + Path("missing/school.dat")
                                    + ": la carpeta no existe.");
    EXPECT_EQ(m.DataModified, 1);
    EXPECT_TRUE(services.calls.empty());

    // A folder that cannot be written: the old file stays whole.
    const std::string path = Path("ro/school.dat");
    std::filesystem::create_directories(dir / "ro");
    WriteFile(path, "old contents");
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {
        host.messages.clear();
        EXPECT_EQ(SaveDataFile(m, path), 0);
        EXPECT_EQ(*ReadWholeFile(path), "old contents");
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], "No se ha podido guardar el archivo " + path
                                        + ": no hay permiso para escribir en la carpeta.");
    }
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_all);

    // A file that may not be written is refused, whoever runs the program.
    const std::string readOnly = Path("ro/locked.dat");
    WriteFile(readOnly, "old contents");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    host.messages.clear();
    EXPECT_EQ(SaveDataFile(m, readOnly), 0);
    EXPECT_EQ(*ReadWholeFile(readOnly), "old contents");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "No se ha podido guardar el archivo " + readOnly + ": el archivo es de solo lectura.");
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
    // The message gives the kind of refusal on its first line and then
    // names the file and what was wrong.
    void ExpectRefused(const std::string& bytes, const std::string& head, const std::string& detail)
    {
        host.messages.clear();
        EXPECT_EQ(Read(bytes), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], head + "\n" + Path("school.dat") + detail);
        EXPECT_EQ(DataFileImage(m), loaded);
        EXPECT_EQ(m.DataLoaded, 1);
        EXPECT_TRUE(services.calls.empty());
    }
};

const std::string kIncompatible = "Archivo incompatible.";
const std::string kDamaged = "Archivo da\xF1" "ado.";
const std::string kTooLarge = "Este archivo no cabe en la memoria.";

TEST_F(RefusalTest, HeadersThatAreNotDataFiles)
{
    const SmallSchool school;
    const std::string format = " es de un formato (%) que este programa no lee.";
    auto letter = [&](char c) { std::string t = format; t[t.find('%')] = c; return t; };
    ExpectRefused(school.Bytes("ZENTAS-V1.00E"), kIncompatible, letter('1'));    // before '2'
    ExpectRefused(school.Bytes("ZENTAS-VT.00E"), kIncompatible, letter('T'));    // after 'S'
    ExpectRefused(school.Bytes("zentas-vt.00e"), kIncompatible, letter('t'));
    const std::string notData = " no es un archivo de datos de horarios.";
    ExpectRefused(school.Bytes("ZENTOS-VS.00E"), kIncompatible, notData);
    ExpectRefused(school.Bytes("ZENTAS-V"), kIncompatible, notData);
    ExpectRefused("", kIncompatible, notData);
    const std::string header = "La cabecera de " + Path("school.dat") + " no se puede leer.";
    for (const std::string& bytes : {std::string("ZENTAS-VS.00E 5 6 x"), school.Bytes().substr(0, 40),
                                    std::string("ZENTAS-VS.00E 5 6 99999999999 ")}) {
        host.messages.clear();
        EXPECT_EQ(Read(bytes), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], kDamaged + "\n" + header);
    }
    const struct {
        DataHeaderField field;
        const char* shown;
    } counts[] = {{HSubjectNames, "-1 nombres de asignatura"}, {HGroups, "-1 grupos"}, {HTeachers, "-1 profesores"},
                  {HRooms, "-1 aulas"}, {HSubjectAssignments, "-1 l\xEDneas de asignaturas"},
                  {HSubjectTeacherRows, "-1 filas de profesores por asignatura"}, {HCellTexts, "-1 textos de celda"},
                  {HDepartmentLines, "-1 l\xEDneas de departamento"}, {HLastSession, "-1 sesiones"},
                  {HDays, "0 d\xED" "as"}, {HPeriods, "0 horas por d\xED" "a"}};
    for (const auto& c : counts) {
        SmallSchool bad;
        bad.header[static_cast<size_t>(c.field)] = c.field == HLastSession ? -2 : c.field <= HPeriods ? 0 : -1;
        ExpectRefused(bad.Bytes(), kDamaged, std::string(" indica ") + c.shown + ", un n\xFAmero que no es v\xE1lido.");
    }
}

TEST_F(RefusalTest, CountsBeyondTheLimitsAreTooLarge)
{
    const struct {
        DataHeaderField field;
        int32_t value;
        const char* detail;
    } cases[] = {
        {HSubjectNames, 4001, "4001 nombres de asignatura; caben como m\xE1ximo 4000."},
        {HSubjectAssignments, 10001, "10001 l\xEDneas de asignaturas; caben como m\xE1ximo 10000."},
        {HGroups, 1001, "1001 grupos; caben como m\xE1ximo 1000."},
        {HTeachers, 1001, "1001 profesores; caben como m\xE1ximo 1000."},
        {HRooms, 1001, "1001 aulas; caben como m\xE1ximo 1000."},
        {HSubjectTeacherRows, 1001, "1001 filas de profesores por asignatura; caben como m\xE1ximo 1000."},
        {HDepartmentLines, 1001, "1001 l\xEDneas de departamento; caben como m\xE1ximo 1000."},
        {HCellTexts, 3001, "3001 textos de celda; caben como m\xE1ximo 3000."},
        {HLastSession, 20000, "20001 sesiones; caben como m\xE1ximo 20000."},
        {HDays, 8, "8 d\xED" "as; caben como m\xE1ximo 7."},
        {HPeriods, 21, "21 horas por d\xED" "a; caben como m\xE1ximo 20."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " = " + std::to_string(c.value));
        SmallSchool bad;
        bad.header[static_cast<size_t>(c.field)] = c.value;
        ExpectRefused(bad.Bytes(), kTooLarge, std::string(" indica ") + c.detail);
    }
}

TEST_F(RefusalTest, FilesEndingBeforeTheNotesAreRefused)
{
    const std::string bytes = SmallSchool().Bytes();
    const size_t notes = 6 * 308, cellTexts = 2 * 148, solution = 1200;
    const struct {
        size_t cut;
        const char* section;
    } cases[] = {{notes + 1, "los textos de celda"}, {notes + cellTexts, "los textos de celda"},
                 {notes + cellTexts + 1, "el comentario de la soluci\xF3n"},
                 {notes + cellTexts + solution + 1, "las sesiones"}, {bytes.size() - 200, "los nombres de asignatura"}};
    for (const auto& c : cases)
        ExpectRefused(bytes.substr(0, bytes.size() - c.cut), kDamaged,
                      std::string(" termina antes de acabar ") + c.section + ".");
}

TEST_F(RefusalTest, ConnectionSizesBeyondTheGridAreRefused)
{
    SmallSchool rows;
    rows.connectionHeaders[5] = test::ConnectionHeaderRec(0, 5, 0, 101, 1);
    rows.grids.append(102 * 2 * 24, '\0');
    const std::string tooLarge = " guarda para la conexi\xF3n 5 una tabla mayor de lo que puede ser.";
    ExpectRefused(rows.Bytes(), kDamaged, tooLarge);
    SmallSchool columns;
    columns.connectionHeaders[5] = test::ConnectionHeaderRec(0, 5, 0, 1, 31);
    columns.grids.append(2 * 32 * 24, '\0');
    ExpectRefused(columns.Bytes(), kDamaged, tooLarge);
}

// ---- What a data file holds, from its first bytes ----------------------------------------------

// The bytes of a school up to the end of its connection headers (where its
// grids' sizes are known), and up to its notes.
size_t UpToGrids(const SmallSchool& s)
{
    test::DataFileBuilder f("ZENTAS-VS.00E", s.header);
    f.Add(s.subjectNames).Add(s.groups).Add(s.teachers).Add(s.rooms).Add(s.lines).Add(s.rows)
        .Add(s.departmentLines).Add(s.connectionHeaders);
    return f.Bytes().size();
}
size_t UpToNotes(const SmallSchool& s) { return s.Bytes().size() - s.notes.size() * ResourceNoteImageSize; }

TEST(DataFileExtent, TheHeaderAndTheConnectionHeadersGiveTheSize)
{
    using Kind = DataFileExtent::Kind;
    const SmallSchool school;
    const std::string bytes = school.Bytes();
    const size_t notes = UpToNotes(school), grids = UpToGrids(school);
    ASSERT_EQ(school.notes.size(), 6u);   // one per group, teacher and room

    SmallSchool plain;   // no group, teacher or room: no notes
    plain.header[HGroups] = plain.header[HTeachers] = plain.header[HRooms] = 0;
    plain.groups.clear();
    plain.teachers.clear();
    plain.rooms.clear();
    plain.notes.clear();

    // Connection 5 at the largest grid a week of 5 x 6 takes (100 rows of
    // 30 columns, each image a cell wider and a pattern row more), and one
    // past it either way; with half periods the rows are twice as wide.
    const size_t largest = 101 * 31 * ConnectionCellImageSize;
    const auto withGrid = [](int32_t rows, int32_t columns, bool halves) {
        SmallSchool s;
        s.header[HMediasHoras] = halves ? 1 : 0;
        s.connectionHeaders[5] = test::ConnectionHeaderRec(0, 5, 0, rows, columns);
        s.grids.append(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns + 1) * ConnectionCellImageSize,
                       '\0');
        return s.Bytes();
    };
    const size_t halfLargest = 101 * 61 * ConnectionCellImageSize;

    const test::OlderLayout older;
    const std::string olderBytes = test::OlderFile(older);

    const struct {
        const char* what;
        std::string head;
        bool whole;
        Kind kind;
        size_t bytes, most;
    } cases[] = {
        {"whole, with notes", bytes, true, Kind::Size, notes, bytes.size()},
        {"its notes cut off", bytes.substr(0, notes), true, Kind::Size, notes, bytes.size()},
        {"no notes to hold", plain.Bytes(), true, Kind::Size, UpToNotes(plain), UpToNotes(plain)},
        {"read up to its grids", bytes.substr(0, grids), false, Kind::Size, notes, bytes.size()},
        {"cut after its grids, not all read", bytes.substr(0, notes - 1300), false, Kind::Size, notes,
         bytes.size()},
        {"cut after its grids, whole", bytes.substr(0, notes - 1300), true, Kind::Size, notes, bytes.size()},
        {"a connection header short, not all read", bytes.substr(0, grids - 1), false, Kind::More, grids, 0},
        {"a connection header short, whole", bytes.substr(0, grids - 1), true, Kind::Refused, 0, 0},
        {"the header only", bytes.substr(0, 200), false, Kind::More, grids, 0},
        {"part of the header", bytes.substr(0, 20), false, Kind::More, 4096, 0},
        {"part of the header, whole", bytes.substr(0, 20), true, Kind::Refused, 0, 0},
        {"no data file", std::string(5000, 'x'), false, Kind::Refused, 0, 0},
        {"the largest grid", withGrid(100, 30, false), true, Kind::Size, notes + largest,
         bytes.size() + largest},
        {"a row more", withGrid(101, 30, false), true, Kind::Refused, 0, 0},
        {"a column more", withGrid(100, 31, false), false, Kind::Refused, 0, 0},
        {"the largest grid of half periods", withGrid(100, 60, true), true, Kind::Size, notes + halfLargest,
         bytes.size() + halfLargest},
        {"a half period more", withGrid(100, 61, true), true, Kind::Refused, 0, 0},
        {"an older letter", olderBytes, true, Kind::Size, olderBytes.size(), olderBytes.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFileExtent e = DataFileExtentOf(c.head, c.whole);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.bytes, c.bytes);
        EXPECT_EQ(e.most, c.most);
    }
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

// A link to the last session is inside the table: the ring it closes is
// kept. (One past it is made safe above.)
TEST_F(DataFileTest, ARingLinkToTheLastSessionIsKept)
{
    SmallSchool school;
    // Session 1 alone; sessions 2 and 3, unplaced, one ring.
    school.sessions[1].I32(52, 1);
    school.sessions[2].I32(52, 3).I32(60, -1).I16(76, 0);
    school.sessions[3].I32(52, 2);
    ASSERT_EQ(Read(school.Bytes()), 1);
    ASSERT_EQ(m.LastSession, 3);
    EXPECT_EQ(m.Sessions[1].next, 1);
    EXPECT_EQ(m.Sessions[2].next, 3);
    EXPECT_EQ(m.Sessions[3].next, 2);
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
    lab.sessions[3].I32(8, 0).I32(24, 1).I32(60, 1).U8(64, 1);
    ASSERT_EQ(Read(lab.Bytes()), 1);
    EXPECT_EQ(m.Sessions[3].cell, 1);
    EXPECT_EQ(m.Rooms.Occ(1, 1, 1), 3);
    EXPECT_EQ(m.MediasHoras, 1);                 // a session of one half-slot
}

TEST_F(DataFileTest, GroupAndTeacherClashesTakeTheLaterRingOut)
{
    // Session 0 (group 1, teacher PER) holds cells 0 and 1. Member 2 of ring
    // 1-2 (teacher PER) is moved to cell 1: its whole ring gives way, with
    // its marks. Session 3 (group 1) at cell 0 gives way too.
    SmallSchool school;
    school.sessions[2].I32(60, 1).U8(64, 1);
    school.sessions[3].I32(60, 0).U8(64, 1);
    ASSERT_EQ(Read(school.Bytes()), 1);
    EXPECT_EQ(m.Sessions[0].cell, 0);
    EXPECT_EQ(m.Sessions[0].flags, kFixed);
    EXPECT_EQ(m.Teachers.Occ(0, 0, 1), 0);
    EXPECT_EQ(m.Groups.Occ(1, 0, 0), 0);
    EXPECT_EQ(m.Sessions[1].cell, -1);
    EXPECT_EQ(m.Sessions[2].cell, -1);
    EXPECT_EQ(m.Sessions[2].flags, 0);
    EXPECT_EQ(m.Sessions[3].cell, -1);
    for (int c : {12, 13})
        EXPECT_EQ(m.Groups.Occ(0, 0, c), -1);
    EXPECT_EQ(m.Rooms.Occ(0, 0, 12), -1);
}

TEST_F(DataFileTest, RoomSessionsOfTwoTimeFramesMeetByTheClockOfTheirPeriods)
{
    // Two time frames; group 1B in frame 1. Session 3 (1B, room A1 of
    // capacity 1) at cells 12 and 13, where ring 1-2 (1A, frame 0) already
    // is: it stays when the periods of the two frames never meet, and gives
    // way when they run at the same time, whatever the overlap of the data
    // set read before.
    SmallSchool school;
    school.header[HUsarBandas] = 1;
    school.groups[1].I32(516, 1);
    school.sessions[3].I32(60, 12).U8(100, 1);
    const std::string bytes = school.Bytes();
    for (const bool meet : {false, true}) {
        SCOPED_TRACE(meet ? "the frames meet" : "the frames never meet");
        for (int f = 0; f < TimeFrames; ++f) {
            for (int r = 0; r < PeriodRowsPerFrame; ++r) {
                PeriodRow& row = m.PeriodTexts[f][r];
                const int minutes = (f == 1 && !meet ? 20 * 60 : 8 * 60) + 30 * r;
                std::snprintf(row.start, sizeof row.start, "%02d:%02d", minutes / 60 % 100, minutes % 60);
                row.startLength = 5;
                std::snprintf(row.duration, sizeof row.duration, "30");
                row.durationLength = 2;
            }
        }
        std::memset(m.FrameOverlap, meet ? 0 : 1, sizeof m.FrameOverlap);
        ASSERT_EQ(Read(bytes), 1);
        EXPECT_EQ(m.Sessions[1].cell, 12);
        EXPECT_EQ(m.Sessions[3].cell, meet ? -1 : 12);
        EXPECT_EQ(m.Rooms.Occ(0, 0, 12), 1);
        EXPECT_EQ(m.Rooms.Occ(0, 1, 12), meet ? -1 : 3);
    }
}

TEST_F(DataFileTest, TheWriterStoresOnlyWhatTheReaderTakes)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    // Connection 1's grid was laid out for a week twice as wide and has a
    // line past the current week; connection 4 has more rows than lines fit.
    Connection& wide = m.Connections[1];
    const size_t stride = 60;
    std::vector<ConnectionCell> cells((static_cast<size_t>(wide.rows) + 1) * stride + 1);
    for (ConnectionCell& c : cells)
        InitConnectionCell(c);
    for (int32_t r = 0; r <= wide.rows; ++r)
        for (size_t k = 0; k < 30; ++k)
            cells[static_cast<size_t>(r) * stride + k] = wide.grid[static_cast<size_t>(r) * 30 + k];
    cells[45].assignment = 0;
    wide.grid = cells;
    wide.columns = static_cast<int32_t>(stride);
    Connection& tall = m.Connections[4];
    tall.rows = MaxAssignmentsPerConnection + 1;
    tall.columns = 30;
    tall.grid.assign(static_cast<size_t>(tall.rows + 1) * 30 + 1, ConnectionCell{});

    const std::string bytes = DataFileImage(m);
    host.messages.clear();
    ASSERT_EQ(Read(bytes), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(m.Connections[1].columns, 30);
    EXPECT_EQ(m.Connections[1].grid[30 + 1].assignment, 1);
    EXPECT_EQ(m.Connections[4].rows, 0);
    EXPECT_TRUE(m.Connections[4].grid.empty());
    EXPECT_EQ(DataFileImage(m), bytes);
}

TEST_F(DataFileTest, OnlyRegularFilesOfADataFilesSizeAreRead)
{
    ASSERT_EQ(Read(SmallSchool().Bytes()), 1);
    const std::string before = DataFileImage(m);
    const std::string notRegular = ": no es un archivo normal (es una carpeta, un dispositivo o una tuber\xED" "a).";
    // A pipe nobody writes to, and a link to a device that never ends.
    const std::string pipe = Path("pipe.dat");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero = Path("zero.dat");
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& path : {pipe, zero, Path("")}) {
        host.messages.clear();
        EXPECT_EQ(Leer(m, path), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], "Imposible abrir archivo.\n" + path + notRegular);
    }
    // The folder read as a data file left no lock file in the folder above.
    const auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
        return s;
    };
    for (const auto& entry : std::filesystem::directory_iterator(dir.parent_path()))
        EXPECT_EQ(upper(entry.path().filename().string()).find(upper(dir.filename().string()) + "."), std::string::npos)
            << entry.path();
    // A file one byte larger than the largest data file is not read.
    const std::string huge = Path("huge.dat");
    WriteFile(huge, SmallSchool().Bytes());
    std::filesystem::resize_file(huge, MaxDataFileSize() + 1);
    host.messages.clear();
    EXPECT_EQ(Leer(m, huge), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Archivo incompatible.\n" + huge + " es mayor que el mayor archivo de datos ("
                                    + std::to_string(MaxDataFileSize()) + " bytes).");
    EXPECT_EQ(DataFileImage(m), before);
    // Any data file a save writes can be checked against what a stopped
    // save's list records of it.
    EXPECT_LE(MaxDataFileSize(), zw::replace_steps::kRecordLimit);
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
    EXPECT_EQ(host.messages[0], "Imposible abrir archivo.\n" + Path("nothing.dat") + ": el archivo no existe.");
    EXPECT_EQ(DataFileImage(m), before);
    EXPECT_EQ(services.currentDataFile, Path("school.dat"));
    // The same through its folder typed in another case, which names a
    // folder that exists: no file, never a save left half done.
    std::string folder = dir.filename().string();
    std::transform(folder.begin(), folder.end(), folder.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_NE(folder, dir.filename().string());
    const std::string otherCase = (dir.parent_path() / folder / "nothing.dat").string();
    host.messages.clear();
    EXPECT_EQ(Leer(m, otherCase), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Imposible abrir archivo.\n" + otherCase + ": el archivo no existe.");
    EXPECT_EQ(DataFileImage(m), before);

    // A refused file does not become the current data file either.
    WriteFile(Path("bad.dat"), "ZENTAS-VT.00E 1");
    EXPECT_EQ(Leer(m, Path("bad.dat")), 0);
    EXPECT_EQ(services.currentDataFile, Path("school.dat"));
    EXPECT_EQ(DataFileImage(m), before);
}

// A step that a file of another user stopped (a folder with the sticky
// bit keeps it his) says so, naming the file and its owner, whether it
// stopped this save or the finishing of a save left half done: never that
// the folder may not be written.
TEST(FileCauses, AFileThatAnotherUserKeepsIsNamedWithItsOwner)
{
    RecordingHost host;
    FileError own{FileError::Kind::OthersFile, EPERM, {}};
    own.other = "/escuela/Centro.CFG";
    own.owner = 4361;
    FileError stopped{FileError::Kind::Unfinished, EPERM, {}};
    stopped.other = "/escuela/Centro.CFG.tmp~x";
    stopped.owner = 4361;
    for (const FileError& e : {own, stopped}) {
        const std::string text = FileCauseText(host, e, true);
        EXPECT_NE(text.find(e.other + " es de otro usuario (4361)"), std::string::npos) << text;
        EXPECT_EQ(text.find("permiso"), std::string::npos) << text;
    }
    EXPECT_NE(FileCauseText(host, stopped, true).find("no se puede terminar"), std::string::npos);
}

} // namespace
} // namespace zw
