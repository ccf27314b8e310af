// Builds the curriculum templates the program ships: the courses of a
// Spanish secondary school (ESO 1 to 4, Bachillerato 1 and 2) with their
// common and optional subjects, weekly hours and session lengths.
//
//   bench_make_templates [START_FOLDER]      (default data/start)
//
// It writes the base tables into START_FOLDER/plantillas (the tables every
// new template starts as a copy of) and the same tables as the template
// "general" in START_FOLDER/plantillas/general, which the template editor
// and the group dialog open first.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "conditions/templates.h"
#include "model/model.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"

namespace fs = std::filesystem;
using namespace zw;

namespace {

// One row of the subject names table. The texts are UTF-8 in this source and are converted to code
// page 1252 when written, so accented letters are allowed here.
struct Name {
    const char* abbreviation;
    // The limit of 8 counts characters after conversion, not source bytes: "EdFísica" takes 9
    // bytes in UTF-8 but 8 in code page 1252, one byte per letter.
    const char* longAbbreviation;
    const char* name;
    int weight;
};

// Abbreviations of at most 4 characters, long abbreviations of at most 8.
const Name kNames[] = {
    {"LEN", "Lengua", "Lengua Castellana y Literatura", 2},
    {"MAT", "Matemát", "Matemáticas", 2},
    {"ING", "Inglés", "Primera Lengua Extranjera: Inglés", 2},
    {"GEH", "GeoHist", "Geografía e Historia", 1},
    {"BYG", "BioGeo", "Biología y Geología", 1},
    {"FYQ", "FísQuím", "Física y Química", 2},
    {"EF", "EdFísica", "Educación Física", 1},
    {"EPV", "Plástica", "Educación Plástica, Visual y Audiovisual", 1},
    {"MUS", "Música", "Música", 1},
    {"TYD", "TecDig", "Tecnología y Digitalización", 1},
    {"TUT", "Tutoría", "Tutoría", 1},
    {"FRA", "Francés", "Segunda Lengua Extranjera: Francés", 1},
    {"RMA", "RefMat", "Refuerzo de Matemáticas", 1},
    {"RLE", "RefLen", "Refuerzo de Lengua", 1},
    {"REL", "Religión", "Religión", 1},
    {"AE", "AtEduc", "Atención Educativa", 1},
    {"EVC", "ValCív", "Educación en Valores Cívicos y Éticos", 1},
    {"ECO", "Economía", "Economía y Emprendimiento", 1},
    {"LAT", "Latín", "Latín", 1},
    {"DIG", "Digital", "Digitalización", 1},
    {"TEC", "Tecno", "Tecnología", 1},
    {"FIL", "Filosof", "Filosofía", 1},
    {"MACS", "MatCCSS", "Matemáticas Aplicadas a las CC. Sociales", 2},
    {"DTE", "DibTéc", "Dibujo Técnico", 1},
    {"TIN", "TecIng", "Tecnología e Ingeniería", 1},
    {"GRI", "Griego", "Griego", 1},
    {"HMC", "HMundoC", "Historia del Mundo Contemporáneo", 1},
    {"LUN", "LitUniv", "Literatura Universal", 1},
    {"HES", "HEspaña", "Historia de España", 1},
    {"HFI", "HFilos", "Historia de la Filosofía", 1},
    {"FIS", "Física", "Física", 2},
    {"QUI", "Química", "Química", 2},
    {"BIO", "Biología", "Biología", 1},
    {"GEO", "Geograf", "Geografía", 1},
    {"HAR", "HArte", "Historia del Arte", 1},
    {"EMP", "Empresa", "Empresa y Diseño de Modelos de Negocio", 1},
    {"PSI", "Psicolog", "Psicología", 1},
    {"TIC", "TIC", "Tecnologías de la Información", 1},
};

// One subject as taught in one course. It holds no name of its own: the abbreviation is the link
// to kNames, so it must be spelled exactly as there. Nothing in this program checks the match, and
// a new subject needs an entry in both places.
struct Subject {
    const char* abbreviation;
    char block; // 'C' common, 'O' optional
    // Periods a week. It must not be negative, because Sessions casts it to size_t to get the
    // length of its string.
    int hours;
};

// One course with its subject list. Level and course joined form the key that ties the subject
// rows to the course row, so the pair must be unique in kCourses.
struct Course {
    const char* level;
    const char* course;
    // The order matters, since it gives the numbers stored in N. For ESO 1 the common hours add up
    // to 25; with one 2-hour option and one of REL or AE a group reaches 28.
    std::vector<Subject> subjects;
};

// Every group of a course has the common subjects and one subject of each
// choice among the optional ones (a second language or a support hour,
// religion or its alternative ...), for 28 to 30 periods a week.
const Course kCourses[] = {
    {"ESO",
     "1",
     {{"LEN", 'C', 4}, {"MAT", 'C', 4}, {"ING", 'C', 4}, {"GEH", 'C', 3}, {"BYG", 'C', 3}, {"EF", 'C', 2},
      {"EPV", 'C', 2}, {"MUS", 'C', 2}, {"TUT", 'C', 1}, {"FRA", 'O', 2}, {"RMA", 'O', 2}, {"RLE", 'O', 2},
      {"REL", 'O', 1}, {"AE", 'O', 1}}},
    {"ESO",
     "2",
     {{"LEN", 'C', 4}, {"MAT", 'C', 4}, {"ING", 'C', 4}, {"GEH", 'C', 3}, {"FYQ", 'C', 3}, {"EF", 'C', 2},
      {"EPV", 'C', 2}, {"TYD", 'C', 2}, {"TUT", 'C', 1}, {"FRA", 'O', 2}, {"RMA", 'O', 2}, {"RLE", 'O', 2},
      {"REL", 'O', 1}, {"AE", 'O', 1}}},
    {"ESO",
     "3",
     {{"LEN", 'C', 4}, {"MAT", 'C', 4}, {"ING", 'C', 4}, {"GEH", 'C', 3}, {"BYG", 'C', 2}, {"FYQ", 'C', 2},
      {"EF", 'C', 2}, {"MUS", 'C', 2}, {"TYD", 'C', 2}, {"EVC", 'C', 1}, {"TUT", 'C', 1}, {"FRA", 'O', 2},
      {"RMA", 'O', 2}, {"REL", 'O', 1}, {"AE", 'O', 1}}},
    {"ESO",
     "4",
     {{"LEN", 'C', 4}, {"MAT", 'C', 4}, {"ING", 'C', 4}, {"GEH", 'C', 3}, {"EF", 'C', 2}, {"TUT", 'C', 1},
      {"BYG", 'O', 3}, {"FYQ", 'O', 3}, {"ECO", 'O', 3}, {"LAT", 'O', 3}, {"TEC", 'O', 3}, {"EPV", 'O', 3},
      {"DIG", 'O', 2}, {"FRA", 'O', 2}, {"REL", 'O', 1}, {"AE", 'O', 1}}},
    {"BACH",
     "1",
     {{"LEN", 'C', 3}, {"ING", 'C', 3}, {"FIL", 'C', 3}, {"EF", 'C', 2}, {"TUT", 'C', 1}, {"MAT", 'O', 4},
      {"MACS", 'O', 4}, {"FYQ", 'O', 4}, {"BYG", 'O', 4}, {"DTE", 'O', 4}, {"TIN", 'O', 4}, {"LAT", 'O', 4},
      {"GRI", 'O', 4}, {"ECO", 'O', 4}, {"HMC", 'O', 4}, {"LUN", 'O', 4}, {"FRA", 'O', 2}, {"TIC", 'O', 2},
      {"REL", 'O', 1}}},
    {"BACH",
     "2",
     {{"LEN", 'C', 3}, {"ING", 'C', 3}, {"HES", 'C', 3}, {"HFI", 'C', 3}, {"TUT", 'C', 1}, {"MAT", 'O', 4},
      {"MACS", 'O', 4}, {"FIS", 'O', 4}, {"QUI", 'O', 4}, {"BIO", 'O', 4}, {"DTE", 'O', 4}, {"LAT", 'O', 4},
      {"GRI", 'O', 4}, {"GEO", 'O', 4}, {"HAR", 'O', 4}, {"EMP", 'O', 4}, {"FRA", 'O', 2}, {"PSI", 'O', 2}}},
};

// Always returns false, so that a caller can report an error and leave with a single return
// statement.
bool Fail(const char* what, const dbf::Result& r)
{
    std::fprintf(stderr, "%s: %s\n", what, r.message().c_str());
    return false;
}

// One hour per session: "1111" for four hours.
std::string Sessions(int hours) { return std::string(static_cast<size_t>(hours), '1'); }

// Creates the tables in the folder and fills them from kNames and kCourses. It stops at the first
// error, which it has already reported through Fail, so the caller only has to look at the
// returned bool.
bool WriteTemplate(dbf::Engine& engine, const Model& m, const std::string& folder)
{
    // Missing parent folders are made too, and a folder that already exists is not an error.
    fs::create_directories(folder);
    if (dbf::Result r = CreateTemplateTables(engine, folder); !r)
        return Fail(folder.c_str(), r);
    {
        // The enclosing block ends this cursor's life before the course and subject tables are
        // opened.
        dbf::Cursor names(engine, folder, std::string(kNomAsgPlTable));
        if (dbf::Result r = names.Open(); !r)
            return Fail("NomAsgpl", r);
        int n = 1;
        for (const Name& s : kNames) {
            // Each step runs only if the ones before it succeeded. After a failure no further call
            // is made on the cursor, so LastResult is read right after the step that failed.
            bool ok = names.Append();
            ok = ok && names.FieldByName("N").SetAsInteger(n);
            ok = ok && names.FieldByName("ABREV").SetAsString(Utf8ToCp1252(s.abbreviation));
            ok = ok && names.FieldByName("ABREV8").SetAsString(Utf8ToCp1252(s.longAbbreviation));
            ok = ok && names.FieldByName("NOMBRE").SetAsString(Utf8ToCp1252(s.name));
            ok = ok && names.FieldByName("POND").SetAsInteger(s.weight);
            ok = ok && names.FieldByName("COLORFUENT").SetAsString("0");
            // The colour is picked by row number, so inserting a name in the middle of kNames
            // changes the number passed here for every name after it.
            ok = ok && names.FieldByName("COLORFONDO").SetAsString(std::to_string(PaletteColour(m, n)));
            ok = ok && names.FieldByName("ESTILOFOND").SetAsInteger(4);
            ok = ok && names.Post();
            if (!ok)
                return Fail("NomAsgpl", names.LastResult());
            // Numbers run from 1 in the order of kNames: LEN gets 1 and TIC, the last, gets 38.
            ++n;
        }
    }
    // Both cursors stay open through the whole loop, because each course row is followed by its
    // subject rows in the other table.
    dbf::Cursor courses(engine, folder, std::string(kNivCurPlTable));
    dbf::Cursor subjects(engine, folder, std::string(kAsigCurPlTable));
    if (dbf::Result r = courses.Open(); !r)
        return Fail("NivCurPl", r);
    if (dbf::Result r = subjects.Open(); !r)
        return Fail("AsigCurPl", r);
    for (const Course& c : kCourses) {
        // The first operand has to be a std::string, as two char pointers cannot be added. "ESO"
        // and "1" give "ESO1".
        const std::string key = std::string(c.level) + c.course;
        bool ok = courses.Append();
        ok = ok && courses.FieldByName("NIVCUR").SetAsString(key);
        ok = ok && courses.FieldByName("NIVEL").SetAsString(c.level);
        ok = ok && courses.FieldByName("CURSO").SetAsString(c.course);
        ok = ok && courses.Post();
        if (!ok)
            return Fail("NivCurPl", courses.LastResult());
        // Numbering starts again at 1 for each course, unlike the names table: in ESO1 the
        // subjects run from LEN as 1 to AE as 14, and in ESO2 LEN is 1 again.
        int n = 1;
        for (const Subject& s : c.subjects) {
            ok = subjects.Append();
            ok = ok && subjects.FieldByName("N").SetAsInteger(n++);
            ok = ok && subjects.FieldByName("NIVCUR").SetAsString(key);
            // Written without conversion, which works because the abbreviations in kCourses are
            // plain ASCII and so have the same bytes in both encodings.
            ok = ok && subjects.FieldByName("ABREV").SetAsString(s.abbreviation);
            // Parentheses are needed: they mean one copy of the character, while braces would
            // build a string of two characters, the first with code 1.
            ok = ok && subjects.FieldByName("BLOQUE").SetAsString(std::string(1, s.block));
            ok = ok && subjects.FieldByName("NHORAS").SetAsString(std::to_string(s.hours));
            // Derived from the same hours as NHORAS, so the two fields agree: 3 hours store "3"
            // and "111".
            ok = ok && subjects.FieldByName("SESIONES").SetAsString(Sessions(s.hours));
            ok = ok && subjects.Post();
            if (!ok)
                return Fail("AsigCurPl", subjects.LastResult());
        }
    }
    return true;
}

} // namespace

// Exit codes: 2 for wrong arguments, 1 when the model or a template fails, 0 when both templates
// are written.
int main(int argc, char** argv)
{
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage("usage: bench_make_templates [START_FOLDER]      (default data/start)");
    // Help was handled above, so any other argument starting with a dash is refused instead of
    // being taken as a folder name.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: bench_make_templates [START_FOLDER]\n");
        return 2;
    }
    const fs::path start = argc > 1 ? fs::path(argv[1]) : fs::path("data/start");
    // Needed only for PaletteColour; the subjects and courses come from the constant arrays, not
    // from the model.
    Model m;
    if (AllocateModel(m) != 1) {
        std::fprintf(stderr, "no memory for the model\n");
        return 1;
    }
    dbf::Engine engine;
    const fs::path base = start / std::string(kTemplatesFolderName);
    // The base tables go first, and if they fail "general" is not attempted. Both calls write the
    // same rows, so the two sets match.
    if (!WriteTemplate(engine, m, base.string()) || !WriteTemplate(engine, m, (base / "general").string()))
        return 1;
    std::printf("templates written in %s\n", base.string().c_str());
    return 0;
}
