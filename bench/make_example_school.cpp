// Builds the example school: a Spanish secondary school (institute) with
// twenty groups of ESO and Bachillerato, forty-five teachers in their
// departments, twenty-eight rooms and about five hundred subject lines of a
// normal year, and writes it as a data file of the current format.
//
//   bench_make_example_school [--hard] [--sections N] [output.dat]
//                                  (default data/example/ejemplo.dat)
//
// Beside the data file it writes the data file's settings file (same name,
// extension ".cfg") with the school's day: periods of an hour from 8:00, a
// break of 30 minutes after the third.
//
// With --sections N the school has N sections of its twenty groups, each
// with its own rooms (named with the section's number: A101-2, GIM-2), and
// one staff of N times the teachers shared by all of them: the large school
// of the generation benchmark (N = 12: 240 groups, 540 teachers, 336 rooms,
// about 11,700 sessions). It is made at bench time and not checked in.
//
// With --hard (4 sections unless --sections says otherwise) the school is
// near its capacity, the hard school of the generation benchmark: four
// fifths of the teachers in the departments of three or more, each teacher
// away the last three periods of one day, no split rooms (the halves and
// the extra option classes take the special rooms), the Religión blocks of
// 1º and 2º ESO one connection and those of 3º and 4º ESO another, and the
// English splits of the same group letter in 1º, 2º and 3º ESO one
// connection across the courses. The default search power leaves about
// sixty to a hundred sessions; powers 4 to 6 are needed. Also made at bench
// time and not checked in.
//
// The school:
// - 5 days of 6 periods, a break after the third period;
// - 1º and 2º ESO with four groups each, 3º and 4º ESO, 1º and 2º
//   Bachillerato with three each; every group has its own room, and two
//   split rooms take the halves of split hours and the extra option classes;
// - the common subjects of each course taught in the group's room (or the
//   gym, the laboratory, the workshop, the music room);
// - a tutoring hour in every group, taught by its tutor: one of the
//   teachers of its common subjects, each tutor of one group only;
// - the options of a course (Religión / Valores or Atención Educativa, the
//   optional subjects of ESO, the support and reading hour of 1º ESO, the
//   subjects of each Bachillerato block) taught at the same time across all
//   groups of the course: one ordinary connection per block, each group's
//   pupils spread over every class of the block; the support teacher of the
//   counselling department takes a class in the blocks of 1º and 2º ESO;
// - the modality subjects of Bachillerato (each group one modality: science,
//   social sciences, humanities and arts) in one flexible connection per
//   course, each group a level: all groups have their modality subjects in
//   the same periods, and which subjects coincide is left to the generation;
// - splits ("desdobles"): one hour of English of 1º, 2º and 3º ESO with half
//   the group each for two teachers, one laboratory hour of Biology in 1º
//   ESO and of Physics and Chemistry in 2º ESO for two teachers of the
//   subject, the laboratory hour of 3º ESO with half the group in Physics and
//   Chemistry and half in Biology, and one hour of Technology of 3º ESO
//   split between the workshop and the computer room;
// - Educación Física of 1º and 2º ESO and Educación Plástica of 2º ESO with
//   the undetermined teacher "*" and a subject-teacher row per course naming
//   the teachers who share it;
// - per-cell conditions: teachers with prohibited cells (part-time, reduced
//   timetables), groups of the first courses that avoid the seventh period,
//   and preference expressions on some teachers, groups and subject lines.
// Conditions name periods from 0 and are written for 6 periods a day.
//
// Each class goes to the least loaded teacher of its department, so the
// teachers' loads stay at about 21 periods at most; every group has 28 or 29
// of its 30 periods taken.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_args.h"
#include "model/data_file.h"
#include "model/distribution.h"
#include "model/model.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/app_state.h"
#include "shell/settings.h"

using namespace zw;

namespace {

std::string W(const std::string& utf8) { return Utf8ToCp1252(utf8); }

struct Department {
    std::string name;       // DEPART
    std::string prefix;     // teacher abbreviations
    int teachers;
};

// 45 teachers.
const std::vector<Department> kDepartments = {
    {"Lengua castellana y Literatura", "LCL", 6}, {"Matemáticas", "MAT", 6},
    {"Inglés", "ING", 5},                          {"Geografía e Historia", "GEH", 5},
    {"Biología y Geología", "BIG", 3},             {"Física y Química", "FYQ", 3},
    {"Educación Física", "EF", 3},                 {"Tecnología", "TEC", 2},
    {"Música", "MUS", 1},                          {"Dibujo", "DIB", 2},
    {"Francés", "FRA", 2},                         {"Religión", "REL", 1},
    {"Filosofía", "FIL", 2},                       {"Cultura Clásica", "CLA", 1},
    {"Economía", "ECO", 1},                        {"Orientación", "ORI", 1},
    {"Informática", "INF", 1},
};

const char* const kGivenNames[] = {
    "Ana", "Carmen", "Javier", "Lucía", "Manuel", "Pilar", "David", "Elena", "José Luis", "Marta",
    "Francisco", "Isabel", "Antonio", "Rosa", "Miguel", "Laura", "Pedro", "Teresa", "Jorge", "Cristina",
    "Alberto", "Silvia", "Fernando", "Beatriz", "Raúl", "Nuria", "Sergio", "Patricia", "Juan", "Inés",
    "Carlos", "Mercedes", "Luis", "Sonia", "Pablo", "Raquel", "Andrés", "Eva", "Ramón", "Marina",
    "Ignacio", "Alicia", "Enrique", "Paula", "Tomás",
};
const char* const kSurnames[] = {
    "García", "Martínez", "López", "Sánchez", "Pérez", "Gómez", "Martín", "Jiménez", "Ruiz", "Hernández",
    "Díaz", "Moreno", "Muñoz", "Álvarez", "Romero", "Alonso", "Gutiérrez", "Navarro", "Torres", "Domínguez",
    "Vázquez", "Ramos", "Gil", "Ramírez", "Serrano", "Blanco", "Molina", "Morales", "Suárez", "Ortega",
    "Delgado", "Castro", "Ortiz", "Rubio", "Marín", "Sanz", "Núñez", "Iglesias", "Medina", "Garrido",
    "Cortés", "Castillo", "Santos", "Lozano", "Guerrero",
};

struct Subject {
    std::string abrev;      // ABREV (10 characters at most)
    std::string name;
    std::string dept;       // teacher department prefix
    std::string room;       // special room, "" = the group's room
    int weight = 1;         // POND
    std::string blockRoom = "";  // special room of its option classes, "" = as `room`
};

const std::vector<Subject> kSubjects = {
    {"LCL", "Lengua Castellana y Literatura", "LCL", "", 3}, {"MAT", "Matemáticas", "MAT", "", 3},
    {"ING", "Inglés", "ING", "", 2}, {"GEH", "Geografía e Historia", "GEH", "", 2},
    {"BIG", "Biología y Geología", "BIG", "", 2, "LABBIO"}, {"FYQ", "Física y Química", "FYQ", "", 2, "LABFQ"},
    {"EF", "Educación Física", "EF", "GIM", 1}, {"MUS", "Música", "MUS", "MUSICA", 1},
    {"EPV", "Educación Plástica y Visual", "DIB", "", 1}, {"TEC", "Tecnología", "TEC", "TALLER", 1},
    {"TUT", "Tutoría", "ORI", "", 1}, {"REL", "Religión", "REL", "", 1},
    {"VAL", "Valores Éticos", "FIL", "", 1}, {"FRA", "Francés", "FRA", "", 1},
    {"REFL", "Refuerzo de Lengua", "LCL", "", 1}, {"REFM", "Refuerzo de Matemáticas", "MAT", "", 1},
    {"INF", "Informática", "INF", "INFO", 1}, {"CCL", "Cultura Clásica", "CLA", "", 1},
    {"MATA", "Matemáticas Académicas", "MAT", "", 3}, {"MATB", "Matemáticas Aplicadas", "MAT", "", 3},
    {"LAT", "Latín", "CLA", "", 2}, {"ECO", "Economía", "ECO", "", 2},
    {"IAEE", "Iniciación a la Actividad Emprendedora", "ECO", "", 1},
    {"FIL", "Filosofía", "FIL", "", 2}, {"MAT1", "Matemáticas I", "MAT", "", 3},
    {"MCS1", "Matemáticas Aplicadas a las CC.SS. I", "MAT", "", 3}, {"GRI", "Griego", "CLA", "", 2},
    {"HMC", "Historia del Mundo Contemporáneo", "GEH", "", 2}, {"LUN", "Literatura Universal", "LCL", "", 2},
    {"DT1", "Dibujo Técnico I", "DIB", "", 2}, {"ANA", "Anatomía Aplicada", "BIG", "LABBIO", 1},
    {"TIC", "Tecnologías de la Información", "INF", "INFO", 1}, {"HES", "Historia de España", "GEH", "", 2},
    {"HFI", "Historia de la Filosofía", "FIL", "", 2}, {"MAT2", "Matemáticas II", "MAT", "", 3},
    {"MCS2", "Matemáticas Aplicadas a las CC.SS. II", "MAT", "", 3}, {"FIS", "Física", "FYQ", "LABFQ", 2},
    {"QUI", "Química", "FYQ", "LABFQ", 2}, {"BIO", "Biología", "BIG", "LABBIO", 2}, {"GEO", "Geografía", "GEH", "", 2},
    {"HAR", "Historia del Arte", "GEH", "", 2}, {"EEM", "Economía de la Empresa", "ECO", "", 2},
    {"PSI", "Psicología", "FIL", "", 1}, {"DT2", "Dibujo Técnico II", "DIB", "", 2},
    {"APO", "Apoyo (Pedagogía Terapéutica)", "ORI", "", 1}, {"REFI", "Refuerzo de Inglés", "ING", "", 1},
    {"TLEC", "Taller de Lectura", "LCL", "", 1}, {"ATE", "Atención Educativa", "GEH", "", 1},
    {"CCI", "Cultura Científica", "BIG", "LABBIO", 1},
    {"GCA", "Geología y Ciencias Ambientales", "BIG", "", 2},
};

// A common subject of a course: hours and session list.
struct Common {
    std::string subject;
    const char* sesi;
    bool wildcardTeacher = false;
};

// An option block: its subjects, with the number of classes of each; taught
// at the same time by all groups of the course.
struct Option {
    std::string subject;
    int classes;
};
struct Block {
    std::vector<Option> options;
    const char* sesi;
};

// A split ("desdoble") of each group of a course: half the pupils take
// subject a, the other half subject b, at the same time, in two rooms; the
// halves swap from one week to the next.
struct Split {
    std::string a, b;
    const char* sesi;
    std::string roomB = "";   // room of the second half, "" = chosen below
};

// The modality subjects of a Bachillerato course, one list per group (each
// group is one modality): one flexible connection, each group a level of its
// own, so that every group has its modality subjects in the same periods and
// the generation chooses which subjects of the groups coincide.
struct Modality {
    const char* sesi = "";
    std::vector<std::vector<std::string>> byGroup;
};

struct Course {
    std::string nivel;    // "ESO", "BACH"
    std::string curso;    // "1".."4"
    int groups;
    std::vector<Common> common;
    std::vector<Block> blocks;
    std::vector<Split> splits;
    Modality modality = {};
};

const std::vector<Course> kCourses = {
    {"ESO", "1", 4,
     {{"LCL", "1111"}, {"MAT", "1111"}, {"ING", "111"}, {"GEH", "111"}, {"BIG", "11"},
      {"EF", "11", true}, {"MUS", "11"}, {"EPV", "2"}, {"TUT", "1"}},
     {{{{"REL", 1}, {"VAL", 3}}, "1"},
      {{{"FRA", 2}, {"REFL", 2}, {"REFM", 2}, {"APO", 1}}, "11"},
      {{{"REFI", 1}, {"TLEC", 2}, {"REFM", 1}}, "1"}},
     {{"ING", "ING", "1"}, {"BIG", "BIG", "1"}}},
    {"ESO", "2", 4,
     {{"LCL", "1111"}, {"MAT", "1111"}, {"ING", "11"}, {"GEH", "111"}, {"FYQ", "11"},
      {"EF", "11", true}, {"MUS", "11"}, {"TEC", "2"}, {"EPV", "11", true}, {"TUT", "1"}},
     {{{{"REL", 1}, {"VAL", 3}}, "1"},
      {{{"FRA", 2}, {"REFL", 1}, {"REFM", 1}, {"INF", 1}, {"APO", 1}}, "11"}},
     {{"ING", "ING", "1"}, {"FYQ", "FYQ", "1"}}},
    {"ESO", "3", 3,
     {{"LCL", "1111"}, {"ING", "111"}, {"GEH", "111"}, {"BIG", "1"}, {"FYQ", "1"},
      {"EF", "11"}, {"TEC", "1"}, {"EPV", "11"}, {"TUT", "1"}},
     {{{{"REL", 1}, {"VAL", 2}}, "1"}, {{{"MATA", 2}, {"MATB", 1}}, "1111"},
      {{{"FRA", 2}, {"CCL", 1}, {"INF", 1}}, "11"}},
     {{"FYQ", "BIG", "1"}, {"ING", "ING", "1"}, {"TEC", "TEC", "1", "INFO"}}},
    {"ESO", "4", 3,
     {{"LCL", "1111"}, {"ING", "1111"}, {"GEH", "111"}, {"EF", "11"}, {"TUT", "1"}},
     {{{{"REL", 1}, {"VAL", 2}}, "1"},
      {{{"MATA", 2}, {"MATB", 1}}, "1111"},
      {{{"FYQ", 2}, {"ECO", 1}, {"LAT", 1}}, "111"},
      {{{"BIG", 1}, {"IAEE", 1}, {"TEC", 1}, {"CCI", 1}}, "111"},
      {{{"FRA", 1}, {"INF", 1}, {"EPV", 1}, {"MUS", 1}}, "111"}},
     {}},
    {"BACH", "1", 3,
     {{"LCL", "111"}, {"ING", "111"}, {"FIL", "111"}, {"EF", "11"}, {"TUT", "1"}},
     {{{{"MAT1", 2}, {"MCS1", 2}, {"LAT", 1}}, "1111"},
      {{{"REL", 1}, {"ATE", 2}}, "1"}},
     {},
     {"1111", {{"FYQ", "BIG", "DT1"}, {"ECO", "HMC", "TIC"}, {"GRI", "LUN", "FRA"}}}},
    {"BACH", "2", 3,
     {{"LCL", "111"}, {"ING", "111"}, {"HES", "111"}, {"HFI", "11"}, {"TUT", "1"}},
     {{{{"MAT2", 2}, {"MCS2", 1}, {"LAT", 1}}, "1111"},
      {{{"REL", 1}, {"ATE", 2}}, "1"}},
     {},
     {"1111", {{"FIS", "QUI", "BIO"}, {"EEM", "GEO", "HAR"}, {"GRI", "DT2", "PSI"}}}},
};

class SchoolMaker {
public:
    // `sections` copies of the school's groups and rooms share one staff of
    // `sections` times the teachers (1: the example school itself).
    // `hard`: the hard school of the benchmark (see Tune).
    explicit SchoolMaker(Model& m, int sections = 1, bool hard = false)
        : m_(m), sections_(std::max(1, sections)), hard_(hard)
    {
    }

    void Make()
    {
        InitModel(m_);
        ResetSessions(m_, 1);
        m_.Days = 5;
        m_.Periods = 6;
        m_.Cortes = {3, 0, 0, 0, 0, 0};
        m_.MaxHorasDia = 6;
        m_.MinHorasDia = 1;
        RecomputeBlocks(m_);
        m_.LastSession = -1;
        if (hard_)
            CopyText(m_.DataComment, W("Centro difícil de ejemplo: " + std::to_string(sections_)
                                       + " secciones de 20 grupos, al límite de profesores y aulas."));
        else if (sections_ == 1)
            CopyText(m_.DataComment, W("IES de ejemplo: 20 grupos de ESO y Bachillerato, 45 profesores, 28 aulas."));
        else
            CopyText(m_.DataComment, W("Centro grande de ejemplo: " + std::to_string(sections_)
                                       + " secciones de 20 grupos de ESO y Bachillerato."));

        for (const Subject& s : kSubjects)
            AddSubject(s);
        AddTeachers();
        for (int section = 0; section < sections_; ++section) {
            sfx_ = Suffix(section);
            cursoSfx_ = CursoSuffix(section);
            AddGroupsAndRooms();
        }
        for (int section = 0; section < sections_; ++section) {
            sfx_ = Suffix(section);
            cursoSfx_ = CursoSuffix(section);
            joined_.clear();
            for (size_t c = 0; c < kCourses.size(); ++c)
                AddCourse(kCourses[c], c, section);
        }
        sfx_.clear();
        cursoSfx_.clear();
        AddConditions();
        if (hard_)
            AddHardConditions();
        // The header's options say what the data use: the undetermined
        // teacher, flexible connections, preference expressions.
        for (int i = 0; i < m_.SubjectAssignmentCount; ++i)
            RaiseLineOptionFlags(m_, m_.SubjectAssignments[static_cast<size_t>(i)]);
        auto expressions = [](const ResourceTable& t) {
            for (int i = 0; i < t.Count; ++i) {
                if (t[static_cast<size_t>(i)].distribution[0] != '\0')
                    return true;
            }
            return false;
        };
        bool macros = expressions(m_.Teachers) || expressions(m_.Groups) || expressions(m_.Rooms);
        for (int i = 0; i < m_.SubjectAssignmentCount; ++i)
            macros = macros || m_.SubjectAssignments[static_cast<size_t>(i)].distribution[0] != '\0';
        m_.MacrosPref = macros ? 1 : 0;
        m_.DataLoaded = 1;
        m_.DataChanged = 1;
        m_.SolutionExists = 0;
    }

    void PrintLoads() const
    {
        int lo = 1000, hi = 0;
        for (int t = 0; t < m_.Teachers.Count; ++t) {
            lo = std::min(lo, load_[static_cast<size_t>(t)]);
            hi = std::max(hi, load_[static_cast<size_t>(t)]);
        }
        std::printf("teacher loads: %d to %d periods a week\n", lo, hi);
        // A group's week: its lines outside connections, and each of its
        // connections once.
        std::map<int32_t, int> groupLoad;
        std::set<std::pair<int32_t, int>> counted;
        for (int i = 0; i < m_.SubjectAssignmentCount; ++i) {
            const SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
            if (a.NCON == kNone || counted.insert({a.group, a.NCON}).second)
                groupLoad[a.group] += Hours(a.SESI);
        }
        lo = 1000, hi = 0;
        for (const auto& [group, hours] : groupLoad) {
            lo = std::min(lo, hours);
            hi = std::max(hi, hours);
        }
        std::printf("group loads: %d to %d periods a week\n", lo, hi);
    }

private:
    template <size_t N>
    static void Put(char (&field)[N], const std::string& utf8) { CopyText(field, W(utf8)); }

    void AddSubject(const Subject& s)
    {
        const int32_t i = m_.SubjectNameCount++;
        SubjectName& r = m_.SubjectNames[static_cast<size_t>(i)];
        r.id = i;
        Put(r.NOMBRE, s.name);
        Put(r.ABREV, s.abrev);
        Put(r.ABREV8, s.abrev);
        r.POND = static_cast<int8_t>(s.weight);
        r.COLORFONDO = 0xFFFFFF - (i * 0x0A0B0C % 0x7F7F7F);
        r.COLORFUENT = 0;
        subjectIndex_[s.abrev] = i;
        subjectDept_[s.abrev] = s.dept;
        subjectRoom_[s.abrev] = s.room;
        subjectBlockRoom_[s.abrev] = s.blockRoom.empty() ? s.room : s.blockRoom;
    }

    static Resource NewResource(int32_t i)
    {
        Resource r;
        r.id = i;
        r.N = i + 1;
        r.grid.fill('.');
        return r;
    }

    void AddTeachers()
    {
        int k = 0;
        for (const Department& d : kDepartments) {
            for (int j = 0; j < DepartmentSize(d); ++j, ++k) {
                const int32_t i = m_.Teachers.Count++;
                Resource r = NewResource(i);
                const std::string abrev = d.prefix + std::to_string(j + 1);
                const std::string name = std::string(kSurnames[k % 45]) + " " + kSurnames[(k * 7 + 3) % 45] + ", "
                                         + kGivenNames[(k * 11) % 45];
                Put(r.names, name);
                Put(r.ABREV, abrev);
                Put(r.description, d.name);
                r.MAXHDIA = 6;
                r.MINHDIA = 1;
                std::string mail = abrev + "@ies-ejemplo.es";
                std::transform(mail.begin(), mail.end(), mail.begin(), [](char c) {
                    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                });
                Put(r.EMAIL, mail);
                m_.Teachers[static_cast<size_t>(i)] = r;
                deptTeachers_[d.prefix].push_back(i);
            }
        }
        load_.assign(static_cast<size_t>(m_.Teachers.Count), 0);
    }

    // The rooms of a section other than the first carry its number.
    static std::string Suffix(int section) { return section == 0 ? "" : "-" + std::to_string(section + 1); }
    // The course field of a section's groups ("1", "1B", "1C" ..): the
    // subject-teacher rows go by level and course, so each section's
    // departments share its own groups and not the whole school's.
    static std::string CursoSuffix(int section) { return section == 0 ? "" : std::string(1, static_cast<char>('A' + section)); }
    int32_t SectionRoom(const std::string& name) const { return roomIndex_.at(name + sfx_); }

    int32_t AddRoom(const std::string& abrev, const std::string& name, char capacity, int pupils)
    {
        const int32_t i = m_.Rooms.Count++;
        Resource r = NewResource(i);
        Put(r.names, name);
        Put(r.ABREV, abrev);
        r.MAXALUM() = pupils;
        Put(r.description, "1");
        r.grid.fill(capacity);
        m_.Rooms[static_cast<size_t>(i)] = r;
        roomIndex_[abrev] = i;
        return i;
    }

    void AddGroupsAndRooms()
    {
        int room = 0;
        for (const Course& c : kCourses) {
            for (int g = 0; g < c.groups; ++g) {
                const int32_t i = m_.Groups.Count++;
                Resource r = NewResource(i);
                const char letter = static_cast<char>('A' + g);
                CopyText(r.TURNO(), kTurnoSize, "M");
                CopyText(r.NIVEL(), kNivelSize, c.nivel);
                CopyText(r.CURSO(), kCursoSize, c.curso + cursoSfx_);
                CopyText(r.GRUPO(), kGrupoSize, std::string(1, letter));
                const std::string abrev = c.curso + W("º") + c.nivel + letter + sfx_;
                CopyText(r.ABREV, abrev);
                CopyText(r.DESCRIP(), kDescripSize, W(c.curso + "º " + (c.nivel == "ESO" ? "ESO" : "Bachillerato") + " grupo "
                                     + std::string(1, letter)));
                r.MAXALUM() = c.nivel == "ESO" ? 27 : 32;
                m_.Groups[static_cast<size_t>(i)] = r;
                // Ten rooms on each floor: A101 .. A110, A201 .. A210.
                char roomName[16];
                std::snprintf(roomName, sizeof roomName, "A%d%s", room < 10 ? 101 + room : 201 + room - 10,
                              sfx_.c_str());
                homeRoom_.push_back(AddRoom(roomName, std::string("Aula ").append(roomName), '.', 32));
                ++room;
            }
        }
        AddRoom(std::string("GIM") + sfx_, "Gimnasio", '3', 90);
        AddRoom(std::string("LABFQ") + sfx_, "Laboratorio de Física y Química", '.', 24);
        AddRoom(std::string("LABBIO") + sfx_, "Laboratorio de Biología", '.', 24);
        AddRoom(std::string("TALLER") + sfx_, "Taller de Tecnología", '.', 24);
        AddRoom(std::string("MUSICA") + sfx_, "Aula de Música", '.', 30);
        AddRoom(std::string("INFO") + sfx_, "Aula de Informática", '.', 25);
        if (!hard_) {
            AddRoom(std::string("DES1") + sfx_, "Aula de desdoble 1", '.', 20);
            AddRoom(std::string("DES2") + sfx_, "Aula de desdoble 2", '.', 20);
        }
    }

    // The least loaded teacher of the department, who takes `hours` more.
    int32_t TeacherFor(const std::string& dept, int hours, const std::vector<int32_t>& avoid = {})
    {
        const std::vector<int32_t>& list = deptTeachers_.at(dept);
        int32_t best = -1;
        for (int32_t t : list) {
            if (std::find(avoid.begin(), avoid.end(), t) != avoid.end())
                continue;
            if (best < 0 || load_[static_cast<size_t>(t)] < load_[static_cast<size_t>(best)])
                best = t;
        }
        if (best < 0)
            best = list.front();
        load_[static_cast<size_t>(best)] += hours;
        return best;
    }

    // The group's tutor: the least loaded teacher of one of its common
    // subjects who is not yet the tutor of another group; else the
    // counsellor.
    int32_t TutorFor(int32_t group, int hours)
    {
        int32_t best = -1;
        for (int32_t t : groupTeachers_[group]) {
            if (tutors_.count(t) == 0 && (best < 0 || load_[static_cast<size_t>(t)] < load_[static_cast<size_t>(best)]))
                best = t;
        }
        if (best < 0)
            return TeacherFor("ORI", hours);
        tutors_.insert(best);
        load_[static_cast<size_t>(best)] += hours;
        return best;
    }

    static int Hours(const char* sesi)
    {
        int h = 0;
        for (const char* p = sesi; *p; ++p) {
            if (*p >= '1' && *p <= '9')
                h += *p - '0';
        }
        return h;
    }

    SubjectAssignment& NewLine(const std::string& subject, int32_t group, const std::string& teacher, int32_t room,
                               const char* sesi)
    {
        const int32_t i = m_.SubjectAssignmentCount++;
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        a = SubjectAssignment{};
        a.id = i;
        CopyText(a.ASIG, W(subject));
        CopyText(a.GRUP, m_.Groups[static_cast<size_t>(group)].ABREV);
        CopyText(a.PROF, teacher);
        if (room >= 0)
            CopyText(a.AULA[0], m_.Rooms[static_cast<size_t>(room)].ABREV);
        CopyText(a.NHORAS, std::to_string(Hours(sesi)));
        CopyText(a.SESI, sesi);
        a.subjectName = subjectIndex_.at(subject);
        a.group = group;
        a.room = room >= 0 ? room : kNone;
        if (room >= 0 && !inBlock_)
            roomLoad_[room] += Hours(sesi);
        a.NALUM = static_cast<int16_t>(m_.Groups[static_cast<size_t>(group)].MAXALUM());
        a.grid.fill('.');
        return a;
    }

    int32_t RoomFor(const std::string& subject, int32_t group) const
    {
        const std::string& special = subjectRoom_.at(subject);
        return special.empty() ? homeRoom_[static_cast<size_t>(group)] : SectionRoom(special);
    }

    void AddCourse(const Course& c, size_t courseIndex, int section)
    {
        int32_t firstGroup = 0;
        for (const Course& k : kCourses)
            firstGroup += section * k.groups;
        for (size_t k = 0; k < courseIndex; ++k)
            firstGroup += kCourses[k].groups;

        for (const Common& s : c.common) {
            const std::string& dept = subjectDept_.at(s.subject);
            if (s.wildcardTeacher) {
                // The department decides later who takes which group: two
                // teachers share the course.
                SubjectTeacherRow& row = m_.SubjectTeacherRows[static_cast<size_t>(m_.SubjectTeacherRowCount)];
                row = SubjectTeacherRow{};
                row.id = m_.SubjectTeacherRowCount++;
                row.subjectName = subjectIndex_.at(s.subject);
                CopyText(row.ASIG, s.subject);
                CopyText(row.NIVEL, c.nivel);
                CopyText(row.CURSO, c.curso + cursoSfx_);
                std::fill(std::begin(row.teachers), std::end(row.teachers), kNone);
                const int share = (c.groups + 1) / 2;
                std::vector<int32_t> chosen;
                for (int q = 0; q < 2; ++q) {
                    const int32_t t = TeacherFor(dept, Hours(s.sesi) * share, chosen);
                    chosen.push_back(t);
                    row.teachers[q] = t;
                    CopyText(row.PR[q], m_.Teachers[static_cast<size_t>(t)].ABREV);
                    row.NGR[q] = static_cast<uint8_t>(q == 0 ? share : c.groups - share);
                }
                for (int g = 0; g < c.groups; ++g) {
                    SubjectAssignment& a = NewLine(s.subject, firstGroup + g, "*", RoomFor(s.subject, firstGroup + g),
                                                   s.sesi);
                    a.teacher = kSeveral;
                }
                continue;
            }
            for (int g = 0; g < c.groups; ++g) {
                const int32_t group = firstGroup + g;
                const int32_t t = s.subject == "TUT" ? TutorFor(group, Hours(s.sesi)) : TeacherFor(dept, Hours(s.sesi));
                groupTeachers_[group].push_back(t);
                SubjectAssignment& a = NewLine(s.subject, group, "", RoomFor(s.subject, group), s.sesi);
                a.teacher = t;
                CopyText(a.PROF, m_.Teachers[static_cast<size_t>(t)].ABREV);
            }
        }

        for (const Block& b : c.blocks) {
            // In the hard school the Religión blocks of a section's 1º and
            // 2º ESO are one connection, and those of 3º and 4º ESO
            // another: every class of both courses at once.
            Joined own;
            Joined& joined = hard_ && c.nivel == "ESO" && b.options.front().subject == "REL"
                                 ? joined_[c.curso <= "2" ? "REL12" : "REL34"]
                                 : own;
            if (joined.connection == 0)
                joined.connection = static_cast<int16_t>(++connections_);
            const int16_t connection = joined.connection;
            // The classes of the block: a teacher and a room each. Special
            // rooms first, then the course's own rooms, then the other
            // special rooms.
            std::vector<int32_t>& usedRooms = joined.rooms;
            std::vector<int32_t>& usedTeachers = joined.teachers;
            struct Class {
                std::string subject;
                int32_t teacher, room;
            };
            std::vector<Class> classes;
            int homeNext = 0;
            for (const Option& o : b.options) {
                for (int k = 0; k < o.classes; ++k) {
                    const int32_t t = TeacherFor(subjectDept_.at(o.subject), Hours(b.sesi), usedTeachers);
                    usedTeachers.push_back(t);
                    int32_t room = -1;
                    const std::string& special = subjectBlockRoom_.at(o.subject);
                    if (!special.empty() && std::find(usedRooms.begin(), usedRooms.end(), SectionRoom(special))
                                                == usedRooms.end())
                        room = SectionRoom(special);
                    while (room < 0 && homeNext < c.groups) {
                        const int32_t r = homeRoom_[static_cast<size_t>(firstGroup + homeNext++)];
                        if (std::find(usedRooms.begin(), usedRooms.end(), r) == usedRooms.end())
                            room = r;
                    }
                    // Else the least used of the split rooms and the special rooms
                    // other than the laboratories, free in the block.
                    if (room < 0) {
                        for (const int32_t r : SpareRooms()) {
                            if (std::find(usedRooms.begin(), usedRooms.end(), r) == usedRooms.end()
                                && (room < 0 || roomLoad_[r] < roomLoad_[room]))
                                room = r;
                        }
                    }
                    roomLoad_[room] += Hours(b.sesi);
                    usedRooms.push_back(room);
                    classes.push_back({o.subject, t, room});
                }
            }
            // Every group sends pupils to every class of the block.
            inBlock_ = true;
            for (int g = 0; g < c.groups; ++g) {
                for (const Class& k : classes) {
                    SubjectAssignment& a = NewLine(k.subject, firstGroup + g, "", k.room, b.sesi);
                    a.teacher = k.teacher;
                    CopyText(a.PROF, m_.Teachers[static_cast<size_t>(k.teacher)].ABREV);
                    CopyText(a.SESICON, b.sesi);
                    a.NCON = connection;
                    a.NALUM = static_cast<int16_t>(std::max(1, a.NALUM / static_cast<int>(classes.size())));
                }
            }
            inBlock_ = false;
        }

        if (!c.modality.byGroup.empty()) {
            const int16_t connection = static_cast<int16_t>(++connections_);
            for (int g = 0; g < c.groups && g < static_cast<int>(c.modality.byGroup.size()); ++g) {
                const int32_t group = firstGroup + g;
                for (const std::string& subject : c.modality.byGroup[static_cast<size_t>(g)]) {
                    const int32_t t = TeacherFor(subjectDept_.at(subject), Hours(c.modality.sesi));
                    groupTeachers_[group].push_back(t);
                    SubjectAssignment& a = NewLine(subject, group, "", RoomFor(subject, group), c.modality.sesi);
                    a.teacher = t;
                    CopyText(a.PROF, m_.Teachers[static_cast<size_t>(t)].ABREV);
                    CopyText(a.SESICON, c.modality.sesi);
                    a.NCONFLEX = connection;
                    a.NIVELCON = static_cast<int16_t>(g + 1);
                }
            }
        }

        for (const Split& sp : c.splits) {
            for (int g = 0; g < c.groups; ++g) {
                // In the hard school the English splits of the same group
                // letter in 1º, 2º and 3º ESO are one connection: the six
                // halves at once, across the courses.
                Joined own;
                Joined& joined = hard_ && sp.a == "ING"
                                     ? joined_["ING" + std::to_string(g)]
                                     : own;
                if (joined.connection == 0)
                    joined.connection = static_cast<int16_t>(++connections_);
                const int16_t connection = joined.connection;
                const int32_t group = firstGroup + g;
                const int32_t ta = TeacherFor(subjectDept_.at(sp.a), Hours(sp.sesi), joined.teachers);
                joined.teachers.push_back(ta);
                const int32_t tb = TeacherFor(subjectDept_.at(sp.b), Hours(sp.sesi), joined.teachers);
                joined.teachers.push_back(tb);
                const std::string& specialA = subjectBlockRoom_.at(sp.a);
                const std::string& specialB = subjectBlockRoom_.at(sp.b);
                const int32_t ra = specialA.empty() ? homeRoom_[static_cast<size_t>(group)] : SectionRoom(specialA);
                // The second half: the split's own room, else the special
                // room of its subject, else the group's room when the first
                // half is away, else the least used free room.
                const int32_t home = homeRoom_[static_cast<size_t>(group)];
                int32_t rb = -1;
                if (!sp.roomB.empty())
                    rb = SectionRoom(sp.roomB);
                else if (!specialB.empty() && SectionRoom(specialB) != ra)
                    rb = SectionRoom(specialB);
                else if (ra != home)
                    rb = home;
                if (rb < 0) {
                    for (const int32_t r : SpareRooms()) {
                        if (std::find(joined.rooms.begin(), joined.rooms.end(), r) == joined.rooms.end()
                            && (rb < 0 || roomLoad_[r] < roomLoad_[rb]))
                            rb = r;
                    }
                }
                joined.rooms.push_back(ra);
                joined.rooms.push_back(rb);
                inBlock_ = true;
                for (const auto& [subject, teacher, room] :
                     {std::tuple{sp.a, ta, ra}, std::tuple{sp.b, tb, rb}}) {
                    SubjectAssignment& line = NewLine(subject, group, "", room, sp.sesi);
                    line.teacher = teacher;
                    CopyText(line.PROF, m_.Teachers[static_cast<size_t>(teacher)].ABREV);
                    CopyText(line.SESICON, sp.sesi);
                    line.NCON = connection;
                    line.NALUM = static_cast<int16_t>(line.NALUM / 2);
                    roomLoad_[room] += Hours(sp.sesi);
                }
                inBlock_ = false;
            }
        }
    }

    void Code(DistributionCode& code, const std::string& text) { DistributionTextToCode(m_, code, W(text)); }

    // Teachers of a department: its share of each section; in the hard
    // school four fifths of it in the departments of three or more.
    int DepartmentSize(const Department& d) const
    {
        const int n = d.teachers * sections_;
        if (!hard_ || d.teachers < 3)
            return n;
        return std::max(1, (n * 4 + 2) / 5);
    }

    // The rooms of the section that take a class without a room of its
    // own: the split rooms (not in the hard school) and the special rooms
    // other than the laboratories.
    std::vector<int32_t> SpareRooms() const
    {
        std::vector<int32_t> rooms;
        for (const char* name : {"DES1", "DES2", "INFO", "TALLER", "MUSICA"}) {
            const auto it = roomIndex_.find(name + sfx_);
            if (it != roomIndex_.end())
                rooms.push_back(it->second);
        }
        return rooms;
    }

    // The hard school's teachers are away the last three periods of one day
    // a week each, the days spread over the staff. The mornings stay open,
    // so no connection loses a whole day and the checks before a run pass.
    void AddHardConditions()
    {
        const int day = m_.HalfSlotsPerDay();
        constexpr int kPeriodsAway = 3;
        for (int t = 0; t < m_.Teachers.Count; ++t) {
            Resource& r = m_.Teachers[static_cast<size_t>(t)];
            const int d = (t * 7 + t / 3) % m_.Days;
            for (int p = m_.Periods - kPeriodsAway; p < m_.Periods; ++p) {
                r.grid[static_cast<size_t>(d * day + 2 * p)] = 'x';
                r.grid[static_cast<size_t>(d * day + 2 * p + 1)] = 'x';
            }
        }
    }

    Resource& TeacherNamed(const std::string& abrev)
    {
        for (int t = 0; t < m_.Teachers.Count; ++t) {
            if (TextOf(m_.Teachers[static_cast<size_t>(t)].ABREV) == abrev)
                return m_.Teachers[static_cast<size_t>(t)];
        }
        return m_.Teachers[0];
    }

    void AddConditions()
    {
        const int day = m_.HalfSlotsPerDay();
        auto prohibit = [&](Resource& r, int d, int fromPeriod, int toPeriod, char code) {
            for (int p = fromPeriod; p < toPeriod; ++p) {
                r.grid[static_cast<size_t>(d * day + 2 * p)] = code;
                r.grid[static_cast<size_t>(d * day + 2 * p + 1)] = code;
            }
        };
        // A part-time teacher who does not come on Friday, one who leaves at
        // the break on Mondays, the head of studies' reduced hours, the
        // counsellor's meetings on Tuesday mornings.
        prohibit(TeacherNamed("MUS1"), 4, 0, 6, 'x');
        prohibit(TeacherNamed("FRA2"), 0, 3, 6, 'x');
        prohibit(TeacherNamed("MAT1"), 2, 0, 2, 'x');
        prohibit(TeacherNamed("ORI1"), 1, 0, 3, 'x');
        prohibit(TeacherNamed("GEH2"), 3, 4, 6, 'p');
        prohibit(TeacherNamed("ING3"), 0, 0, 1, 'p');
        // Preference expressions: not on Friday afternoon, avoid the first
        // period, no more than one free day.
        Code(TeacherNamed("LCL2").distribution, "Vx(4,6)");
        Code(TeacherNamed("BIG1").distribution, "p(0,1)");
        Code(TeacherNamed("EF3").distribution, "Lp(5,6)");
        // The youngest pupils avoid the last period on Friday.
        for (int g = 0; g < m_.Groups.Count; ++g) {
            Resource& r = m_.Groups[static_cast<size_t>(g)];
            if (TextOf(r.NIVEL(), kNivelSize) == "ESO"
                && (TextOf(r.CURSO(), kCursoSize).starts_with('1') || TextOf(r.CURSO(), kCursoSize).starts_with('2')))
                Code(r.distribution, "Vp(5,6)");
        }
        // Lines: Physical Education never in the first period; tutoring hour
        // of 1º ESO never on Friday; Mathematics II not in the last period.
        for (int i = 0; i < m_.SubjectAssignmentCount; ++i) {
            SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
            const std::string_view subject = TextOf(a.ASIG);
            if (subject == "EF")
                Code(a.distribution, "p(0,1)");
            else if (subject == "MAT2")
                Code(a.distribution, "x(5,6)");
            else if (subject == "TUT" && TextOf(a.GRUP).substr(0, 1) == "1")
                for (int h = 0; h < day; ++h)
                    a.grid[static_cast<size_t>(4 * day + h)] = 'x';
        }
    }

    Model& m_;
    std::map<std::string, int32_t> subjectIndex_;
    std::map<std::string, std::string> subjectDept_;
    std::map<std::string, std::string> subjectRoom_;
    std::map<std::string, std::string> subjectBlockRoom_;
    std::map<std::string, std::vector<int32_t>> deptTeachers_;
    std::map<std::string, int32_t> roomIndex_;
    std::vector<int32_t> homeRoom_;
    std::map<int32_t, std::vector<int32_t>> groupTeachers_;   // teachers of each group's common subjects
    std::set<int32_t> tutors_;
    std::map<int32_t, int> roomLoad_;   // periods a week booked in each room
    bool inBlock_ = false;              // lines of an option block book their room once
    std::vector<int> load_;
    int connections_ = 0;
    int sections_ = 1;
    bool hard_ = false;
    // Connections of a section that join blocks or splits of several
    // courses: the connection and the teachers and rooms it already takes.
    struct Joined {
        int16_t connection = 0;
        std::vector<int32_t> teachers, rooms;
    };
    std::map<std::string, Joined> joined_;
    std::string sfx_;        // suffix of the rooms and groups of the section being made
    std::string cursoSfx_;   // and of its groups' course field
};

} // namespace

// The school's day in the period texts of both time frames: the even rows
// are the periods, the odd rows their second halves.
void SetSchoolDay(Model& m)
{
    constexpr int firstStart = 8 * 60, length = 60, breakAfter = 3, breakLength = 30;
    for (int f = 0; f < TimeFrames; ++f) {
        for (int p = 0; p < PeriodRowsPerFrame / 2; ++p) {
            const int start = firstStart + p * length + (p >= breakAfter ? breakLength : 0);
            const int halves[2][2] = {{start, length}, {start + length / 2, length - length / 2}};
            for (int h = 0; h < 2; ++h) {
                PeriodRow& row = m.PeriodTexts[f][2 * p + h];
                const int from = halves[h][0], to = from + halves[h][1];
                std::snprintf(row.start, sizeof row.start, "%02d:%02d", from / 60 % 100, from % 60);
                row.startLength = static_cast<uint8_t>(std::strlen(row.start));
                std::snprintf(row.duration, sizeof row.duration, "%d", halves[h][1]);
                row.durationLength = static_cast<uint8_t>(std::strlen(row.duration));
                row.startMinutes = from;
                row.durationMinutes = halves[h][1];
                std::snprintf(row.secondLabel, sizeof row.secondLabel, "%02d:%02d-%02d:%02d", from / 60 % 100,
                              from % 60, to / 60 % 100, to % 60);
            }
        }
    }
}

// Writes the settings file beside `dataFile` as the program keeps it, with
// the school's week (the defaults of the other settings would reset it) and
// no folder: the file is shipped, and names no folder of this machine.
bool SaveSchoolSettings(Model& m, const std::string& dataFile)
{
    Settings s;
    AppState app;
    const int32_t days = m.Days, periods = m.Periods, maxHours = m.MaxHorasDia, minHours = m.MinHorasDia;
    const std::array<int32_t, 6> breaks = m.Cortes;
    SharedSettingsDefaults(m, s);
    m.Days = days;
    m.Periods = periods;
    m.Cortes = breaks;
    m.MaxHorasDia = maxHours;
    m.MinHorasDia = minHours;
    RecomputeBlocks(m);
    AllCellLayoutDefaults(s.CellLayouts, m.Periods);
    SetSchoolDay(m);
    s.DataFolder.clear();
    app.CurrentDataFile = dataFile;
    return SaveSettings(m, s, app, DataSettings, Host::Null());
}

constexpr const char* kUsage = "usage: bench_make_example_school [--hard] [--sections N (1..20)] [output.dat]";

int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage(kUsage);
    std::string out = "data/example/ejemplo.dat";
    int sections = 0;
    bool hard = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sections" && i + 1 < argc)
            sections = std::atoi(argv[++i]);
        else if (a == "--hard")
            hard = true;
        else if (!a.empty() && a[0] != '-')
            out = a;
        else
            sections = -1;                // an unknown option
    }
    if (sections == 0)
        sections = hard ? 4 : 1;
    if (sections < 1 || sections > 20) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    Model m;
    if (!AllocateModel(m)) {
        std::fprintf(stderr, "out of memory\n");
        return 1;
    }
    SchoolMaker maker(m, sections, hard);
    maker.Make();
    if (!SaveDataFile(m, out)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    if (!SaveSchoolSettings(m, out)) {
        std::fprintf(stderr, "cannot write the settings file beside %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d groups, %d teachers, %d rooms, %d subject names, %d subject lines, %d subject-teacher rows\n",
                out.c_str(), m.Groups.Count, m.Teachers.Count, m.Rooms.Count, m.SubjectNameCount,
                m.SubjectAssignmentCount, m.SubjectTeacherRowCount);
    maker.PrintLoads();
    return 0;
}
