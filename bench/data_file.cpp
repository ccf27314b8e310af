// Reading and writing data files.
//
//   bench_data_file <data file> <output path>
//       reads the data file, prints its header counts and the read time,
//       writes it to the output path and prints the write time;
//   bench_data_file
//       builds a data set at the model's full capacity (20000 sessions, every
//       table full), writes it to a temporary file, reads it back and prints
//       both times; then does the same with 20000 sessions that form one ring
//       placed at one cell (the placement of the stored sessions must stay
//       linear in the sessions: this file reads in well under a second).
// Each read is followed by the check whether the data set is modified (the
// data file a save would write compared with the one read), with its time.
//
// Peak memory is measured from outside: /usr/bin/time -v bench_data_file ...

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_args.h"
#include "model/data_file.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/files.h"

using namespace zw;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void PrintCounts(const Model& m)
{
    std::printf("header %.13s: days %d, periods %d\n", m.FileHeader.data(), m.Days, m.Periods);
    std::printf("  subject names %d, groups %d, teachers %d, rooms %d\n", m.SubjectNameCount, m.Groups.Count,
                m.Teachers.Count, m.Rooms.Count);
    std::printf("  subject lines %d, subject-teacher rows %d, department lines %d\n", m.SubjectAssignmentCount,
                m.SubjectTeacherRowCount, m.DepartmentLineCount);
    std::printf("  sessions %d, cell texts %d\n", m.LastSession + 1, m.CellTextCount);
}

void FillResources(ResourceTable& t, const char* prefix)
{
    t.Count = t.Limit();
    for (int i = 0; i < t.Count; ++i) {
        Resource& r = t[static_cast<size_t>(i)];
        r.id = i;
        r.N = 10 * (i + 1);
        const std::string abrev = prefix + std::to_string(i);
        CopyText(r.ABREV, abrev);
        if (t.Kind() == ResourceKind::Group) {
            CopyText(r.NIVEL(), kNivelSize, "ESO");
            CopyText(r.CURSO(), kCursoSize, std::to_string(i % 4 + 1));
        } else {
            CopyText(r.names, "Nombre " + abrev);
        }
        if (t.Kind() == ResourceKind::Teacher)
            CopyText(r.DEPART(), kDepartSize, "Departamento " + std::to_string(i % 20));
        r.grid.fill('.');
    }
}

// Every table at its limit. Group, teacher and room g share the sessions
// s = g, g + 1000, ..., each one period long, placed one after another.
void BuildFullModel(Model& m)
{
    InitModel(m);
    ResetSessions(m, 1);
    m.Days = 5;
    m.Periods = 8;
    m.Cortes = {4, 0, 0, 0, 0, 0};
    m.SubjectNameCount = MaxSubjectNames;
    for (int i = 0; i < MaxSubjectNames; ++i) {
        SubjectName& s = m.SubjectNames[static_cast<size_t>(i)];
        s.id = i;
        CopyText(s.ABREV, "S" + std::to_string(i));
        CopyText(s.NOMBRE, "Asignatura " + std::to_string(i));
        s.POND = 1;
        s.COLORFONDO = PaletteColour(m, i);
    }
    FillResources(m.Groups, "G");
    FillResources(m.Teachers, "T");
    FillResources(m.Rooms, "R");
    m.SubjectAssignmentCount = MaxSubjectAssignments;
    for (int i = 0; i < MaxSubjectAssignments; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        const int r = i % 1000;
        a.id = i;
        a.subjectName = i % MaxSubjectNames;
        a.group = a.teacher = a.room = r;
        CopyText(a.ASIG, TextOf(m.SubjectNames[static_cast<size_t>(a.subjectName)].ABREV));
        CopyText(a.GRUP, TextOf(m.Groups[static_cast<size_t>(r)].ABREV));
        CopyText(a.PROF, TextOf(m.Teachers[static_cast<size_t>(r)].ABREV));
        CopyText(a.AULA[0], TextOf(m.Rooms[static_cast<size_t>(r)].ABREV));
        CopyText(a.NHORAS, "2");
        CopyText(a.SESI, "1 1");
        a.NCON = static_cast<int16_t>(i < 9000 ? i / 10 + 1 : kNone);
    }
    m.SubjectTeacherRowCount = MaxSubjectTeacherRows;
    for (int i = 0; i < MaxSubjectTeacherRows; ++i) {
        SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
        r.id = i;
        r.subjectName = i;
        CopyText(r.ASIG, TextOf(m.SubjectNames[static_cast<size_t>(i)].ABREV));
        r.teachers[0] = i;
        CopyText(r.PR[0], TextOf(m.Teachers[static_cast<size_t>(i)].ABREV));
    }
    m.DepartmentLineCount = MaxDepartmentLines;
    for (int i = 0; i < MaxDepartmentLines; ++i) {
        DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(i)];
        d.id = i;
        CopyText(d.DEPART, "Departamento " + std::to_string(i % 20));
        d.subjectName = i;
    }
    // Connections 1..900 with ten member lines each, in the first columns.
    const int width = m.Days * m.Periods;
    for (int n = 1; n <= 900; ++n) {
        Connection& c = m.Connections[static_cast<size_t>(n)];
        c.rows = 10;
        c.columns = width;
        c.grid.assign(static_cast<size_t>((c.rows + 1) * width + 1), ConnectionCell{});
        for (int r = 0; r < c.rows; ++r) {
            ConnectionCell& cell = c.grid[static_cast<size_t>(r * width + r)];
            cell.assignment = (n - 1) * 10 + r;
            cell.length = 2;
            cell.piece = 0;
            cell.pieces = 1;
            cell.connection = static_cast<int16_t>(n);
        }
    }
    m.LastSession = MaxSessions - 1;
    for (int s = 0; s < MaxSessions; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        const int r = s % 1000;
        x = Session{};
        x.assignment = s % MaxSubjectAssignments;
        x.group = x.teacher = x.room = r;
        x.next = s;
        x.cell = 2 * (s / 1000);
        x.length = 2;
    }
    m.CellTextCount = MaxCellTexts;
    for (int i = 0; i < MaxCellTexts; ++i) {
        CellText& t = m.CellTexts[static_cast<size_t>(i)];
        t.cell = static_cast<int16_t>(41 + 2 * (i / 1000));
        t.teacher = i % 1000;
        CopyText(t.lines[0], "Guardia " + std::to_string(i));
    }
    for (int i = 0; i < 3000; ++i) {
        ResourceNote& n = m.ResourceNotes[static_cast<size_t>(i)];
        n.kind = 'P';
        n.resource = i % 1000;
        CopyText(n.text, "Nota " + std::to_string(i));
    }
    m.DataLoaded = 1;
}

// One ring of every session, each one period long, all at cell 0 of the
// same group, teacher and room.
void BuildOneRingModel(Model& m)
{
    InitModel(m);
    ResetSessions(m, 1);
    m.SubjectNameCount = 1;
    m.SubjectNames[0].id = 0;
    CopyText(m.SubjectNames[0].ABREV, "S0");
    for (ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
        t->Count = 1;
        Resource& r = (*t)[0];
        r.id = 0;
        CopyText(r.ABREV, "R0");
        r.grid.fill('.');
    }
    m.SubjectAssignmentCount = 1;
    SubjectAssignment& a = m.SubjectAssignments[0];
    a.id = 0;
    a.subjectName = a.group = a.teacher = a.room = 0;
    CopyText(a.ASIG, "S0");
    CopyText(a.GRUP, "R0");
    CopyText(a.PROF, "R0");
    CopyText(a.AULA[0], "R0");
    m.LastSession = MaxSessions - 1;
    for (int s = 0; s < MaxSessions; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        x = Session{};
        x.assignment = 0;
        x.group = x.teacher = x.room = 0;
        x.next = (s + 1) % MaxSessions;
        x.cell = 0;
        x.length = 2;
    }
    m.DataLoaded = 1;
}

// The time of the check whether the data set is modified.
double ModifiedCheck(Model& m)
{
    const auto start = Clock::now();
    if (DataSetModified(m))
        std::printf("  (the data set read back counts as modified)\n");
    return Milliseconds(start);
}

// Writes the model to a temporary file, reads it back and prints both times.
int WriteAndRead(Model& m, const char* what, const char* file)
{
    const std::string path = (std::filesystem::temp_directory_path() / file).string();
    const auto startWrite = Clock::now();
    if (!SaveDataFile(m, path)) {
        std::fprintf(stderr, "%s: not written\n", path.c_str());
        return 1;
    }
    const double write = Milliseconds(startWrite);
    const auto startRead = Clock::now();
    if (!Leer(m, path)) {
        std::fprintf(stderr, "%s: not read\n", path.c_str());
        return 1;
    }
    const double read = Milliseconds(startRead);
    std::printf("%s\n", what);
    PrintCounts(m);
    std::printf("file %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(path)));
    std::printf("write %.1f ms, read %.1f ms, modified check %.1f ms\n", write, read, ModifiedCheck(m));
    std::filesystem::remove(path);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage("usage: bench_data_file [data file output path]");
    Model m;
    if (!AllocateModel(m)) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    if (argc == 3) {
        const auto start = Clock::now();
        if (!Leer(m, argv[1])) {
            std::fprintf(stderr, "%s: not read\n", argv[1]);
            return 1;
        }
        const double read = Milliseconds(start);
        PrintCounts(m);
        std::printf("modified check %.1f ms\n", ModifiedCheck(m));
        const auto startWrite = Clock::now();
        if (!SaveDataFile(m, argv[2])) {
            std::fprintf(stderr, "%s: not written\n", argv[2]);
            return 1;
        }
        std::printf("read %.1f ms, write %.1f ms\n", read, Milliseconds(startWrite));
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [data file output path]\n", argv[0]);
        return 2;
    }

    BuildFullModel(m);
    if (WriteAndRead(m, "every table full:", "zw_bench_full.dat") != 0)
        return 1;
    BuildOneRingModel(m);
    if (WriteAndRead(m, "one ring of every session at one cell:", "zw_bench_ring.dat") != 0)
        return 1;
    int placed = 0;
    for (int s = 0; s <= m.LastSession; ++s)
        placed += m.Sessions[static_cast<size_t>(s)].cell >= 0 ? 1 : 0;
    std::printf("  sessions placed again: %d\n", placed);
    return 0;
}
