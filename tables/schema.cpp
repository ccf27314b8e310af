/*
 * Builds the field and tag lists of the working tables and keeps the two static lists that drive
 * the rebuild. Each definition function returns a new TableDef, filled through Add and FieldTags
 * in the order in which the columns and tags are to stand. The lists hold pointers to these
 * functions, so a layout is built only when a table is created or compared. FindWorkTable links a
 * file's base name to its row in either list. Tags refer to fields by name, so a renamed field
 * must be renamed in its tags too.
 */
#include "tables/schema.h"

#include <array>
#include <initializer_list>

namespace zw {

namespace {

using dbf::CharField;
using dbf::FieldDef;
using dbf::FloatField;
using dbf::IndexDef;
using dbf::IntegerField;
using dbf::LogicalField;
using dbf::ShortIntField;
using dbf::TableDef;

// Tags named after their field and keyed on it alone.
void FieldTags(TableDef& def, std::initializer_list<const char*> names, bool descending = false)
{
    // The name serves as both tag name and key expression. Calls add to the end, so several calls
    // on one definition keep their order, and one call gives all its tags the same direction.
    for (const char* n : names)
        def.indexes.push_back(IndexDef{n, n, descending});
}

void Add(TableDef& def, FieldDef f) { def.fields.push_back(std::move(f)); }

// The order counts twice: it sets the order of the day columns, and its first five letters are the
// days that get descending tags.
constexpr std::array<char, 7> kDayLetters = {'L', 'M', 'X', 'J', 'V', 'S', 'D'};

// The availability tables: a number, the abbreviation and the name of the
// teacher or room, then one mark per day and period.
TableDef AvailabilityDefinition(const char* abbrev, const char* name)
{
    // With 3 leading columns and 140 day columns the table has 143 fields. It has 43 tags: 3
    // ascending ones and 5 x 8 = 40 descending ones.
    TableDef def;
    Add(def, ShortIntField("NUM"));
    Add(def, CharField(abbrev, 10));
    Add(def, CharField(name, 80));
    // One character each: the table's layout gives these fields no width,
    // and a character field without one holds a single character.
    for (const std::string& f : AvailabilityDayFields())
        Add(def, CharField(f, 1));
    FieldTags(def, {"NUM"});
    FieldTags(def, {abbrev, name});
    // Descending tags on the first eight periods of the first five days.
    for (int d = 0; d < 5; ++d)
        for (int p = 1; p <= 8; ++p) {
            // For d = 2 and p = 3 the name is "X3". The tags run from "L1" to "V8"; S, D and the
            // periods from 9 on have columns but no tag. Each name built here must also be among
            // those of AvailabilityDayFields.
            const std::string n = std::string(1, kDayLetters[static_cast<size_t>(d)]) + std::to_string(p);
            def.indexes.push_back(IndexDef{n, n, true});
        }
    return def;
}

// The first column finds the files to delete and is what FindWorkTable compares; the second is the
// name given to the engine, which in two rows carries the extension. Both must lead to the same
// file, or the rebuild would delete one table and create another. A new table needs a row here to
// be rebuilt.
constexpr WorkTable kWorkTables[] = {
    {"nomasg", "NomAsg.dbf", NomAsgDefinition, ""},
    {"asig", "Asig", AsigDefinition, "asigtemp"},
    {"prof", "Prof", ProfDefinition, "proftemp"},
    {"grup", "Grup", GrupDefinition, "gruptemp"},
    {"aula", "Aula", AulaDefinition, "aulatemp"},
    {"stocup", "stocup", StocupDefinition, ""},
    {"conex", "Conex", ConexDefinition, ""},
    {"errores", "Errores", ErroresDefinition, ""},
    {"asigprof", "Asigprof", AsigProfDefinition, ""},
    {"soluc", "Soluc", SolucDefinition, ""},
    {"SinColoc", "SinColoc", SessionListDefinition, ""},
    {"Coloc", "Coloc", SessionListDefinition, ""},
    {"Fijas", "Fijas", SessionListDefinition, ""},
    {"Marcadas", "Marcadas", SessionListDefinition, ""},
    {"Reasig", "Reasig", SessionListDefinition, ""},
    {"noprohib", "noprohib", SessionListDefinition, ""},
    {"noprefer", "noprefer", SessionListDefinition, ""},
    {"noalter", "noalter", SessionListDefinition, ""},
    {"infoprof", "infoprof", InfoprofDefinition, ""},
    {"profdisp", "profdisp", ProfdispDefinition, ""},
    {"aulasdisp", "aulasdisp", AulasdispDefinition, ""},
    {"textocel", "Textocel", TextocelDefinition, ""},
    {"Depart", "Depart", DepartDefinition, ""},
    {"asigdepart", "AsigDepart", AsigDepartDefinition, ""},
    {"inciden", "inciden.dbf", IncidenDefinition, ""},
};

// Kept apart from the working tables because the rebuild makes each twin right after its main
// table; a row in both lists would be made twice. Each twin uses the definition function of its
// main table, so the two layouts cannot drift apart.
constexpr WorkTable kTwinTables[] = {
    {"asigtemp", "asigtemp", AsigDefinition, ""},
    {"proftemp", "proftemp", ProfDefinition, ""},
    {"gruptemp", "gruptemp", GrupDefinition, ""},
    {"aulatemp", "aulatemp", AulaDefinition, ""},
};

} // namespace

// The tag order is not the field order: POND and ACTIV come before DENIVEL among the fields but
// last among the tags. Names such as COLORFUENT and ESTILOFOND fill the 10 characters that dBase
// allows for a field name.
TableDef NomAsgDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("N2"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("ABREV", 10));
    Add(def, CharField("ABREV8", 10));
    Add(def, CharField("NOMBRE", 80));
    Add(def, ShortIntField("POND"));
    Add(def, ShortIntField("ACTIV"));
    Add(def, CharField("DENIVEL", 5));
    Add(def, CharField("DECURSO", 3));
    Add(def, CharField("COLORFUENT", 10));
    Add(def, CharField("COLORFONDO", 10));
    Add(def, ShortIntField("ESTILOFOND"));
    FieldTags(def, {"N", "N2", "ABREV", "ABREV8", "NOMBRE", "DENIVEL", "DECURSO", "POND", "ACTIV"});
    return def;
}

// ASIG, GRUP, PROF and the five room columns are 10 wide, like ABREV in the subject, group,
// teacher and room tables. ACTIV is text here, though a short integer in NomAsg. The layout has no
// TIPOCON field, and BringImportAsigToLayout relies on that to tell a copy of this table from one
// in the import layout; adding such a field here would make the two look alike.
TableDef AsigDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("N2"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("ASIG", 10));
    Add(def, CharField("NOMASIG", 80));
    Add(def, CharField("GRUP", 10));
    Add(def, CharField("PROF", 10));
    for (const char* room : {"AULA0", "AULA1", "AULA2", "AULA3", "AULA4"})
        Add(def, CharField(room, 10));
    Add(def, CharField("ACTIV", 10));
    Add(def, CharField("NALUM", 4));
    Add(def, CharField("NHORAS", 3));
    Add(def, CharField("SESI", 28));
    Add(def, CharField("TIPO", 1));
    Add(def, CharField("NCON", 3));
    Add(def, CharField("SESICON", 28));
    Add(def, CharField("NCONFLEX", 3));
    Add(def, CharField("NIVELCON", 2));
    Add(def, CharField("EDIFICIO", 1));
    Add(def, CharField("PREF", 80));
    Add(def, ShortIntField("PROFN"));
    Add(def, ShortIntField("GRUPN"));
    Add(def, ShortIntField("AULAN"));
    Add(def, CharField("CUAD1", 200));
    Add(def, CharField("CUAD2", 200));
    Add(def, LogicalField("MARCA"));
    FieldTags(def, {"N", "N2", "ID", "ASIG", "NOMASIG", "GRUP", "PROF", "AULA0", "AULA1", "AULA2", "AULA3",
                    "AULA4", "ACTIV", "NCON", "NCONFLEX", "NIVELCON", "EDIFICIO", "PROFN", "GRUPN", "AULAN"});
    return def;
}

// DEPART is 40 wide, the same as DEP in the departments table and DEPART in AsigDepart, so a
// department name fits whole in all three.
TableDef ProfDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("NOMBRE", 80));
    Add(def, CharField("ABREV", 10));
    Add(def, ShortIntField("MAXHDIA"));
    Add(def, ShortIntField("MINHDIA"));
    Add(def, CharField("DEPART", 40));
    Add(def, CharField("PREF", 80));
    Add(def, CharField("CUAD1", 200));
    Add(def, CharField("CUAD2", 200));
    Add(def, CharField("EMAIL", 100));
    FieldTags(def, {"N", "NOMBRE", "ABREV", "DEPART"});
    return def;
}

// TNCG is the one tag here keyed on several fields. Its key is 1 + 5 + 3 + 1 = 10 characters:
// TURNO in the first, NIVEL in 2 to 6, CURSO in 7 to 9 and GRUPO in the last. Changing one of
// these widths shifts the parts after it.
TableDef GrupDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("ABREV", 10));
    Add(def, CharField("TURNO", 1));
    Add(def, CharField("NIVEL", 5));
    Add(def, CharField("CURSO", 3));
    Add(def, CharField("GRUPO", 1));
    Add(def, ShortIntField("MAXALUM"));
    Add(def, CharField("DESCRIP", 80));
    Add(def, CharField("TUTOR", 10));
    Add(def, CharField("PREF", 80));
    Add(def, CharField("CUAD1", 200));
    Add(def, CharField("CUAD2", 200));
    Add(def, CharField("BANDAH", 1));
    FieldTags(def, {"N", "ABREV"});
    // Shift, level, course and group letter at their full widths.
    def.indexes.push_back(IndexDef{"TNCG", "TURNO+NIVEL+CURSO+GRUPO", false});
    return def;
}

TableDef AulaDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("ABREV", 10));
    Add(def, CharField("NOMBRE", 80));
    Add(def, ShortIntField("MAXALUM"));
    Add(def, CharField("EDIFICIO", 1));
    Add(def, CharField("PREF", 80));
    Add(def, CharField("CUAD1", 200));
    Add(def, CharField("CUAD2", 200));
    FieldTags(def, {"N", "ABREV", "NOMBRE", "EDIFICIO"});
    return def;
}

// The loop lays the columns in pairs, PR1, NGR1, PR2, NGR2 up to PR10, NGR10, which makes 6 + 20 =
// 26 fields. None of the pairs has a tag.
TableDef AsigProfDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("N2"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("ASIG", 10));
    Add(def, CharField("NIVEL", 5));
    Add(def, CharField("CURSO", 3));
    for (int i = 1; i <= 10; ++i) {
        Add(def, CharField("PR" + std::to_string(i), 10));
        Add(def, CharField("NGR" + std::to_string(i), 2));
    }
    FieldTags(def, {"N", "N2", "ASIG", "NIVEL", "CURSO"});
    return def;
}

// The three colour and style columns have the same names and types as in NomAsg, but ABREV is only
// 4 wide here.
TableDef ConexDefinition()
{
    TableDef def;
    Add(def, CharField("ABREV", 4));
    Add(def, CharField("COLORFUENT", 10));
    Add(def, CharField("COLORFONDO", 10));
    Add(def, ShortIntField("ESTILOFOND"));
    FieldTags(def, {"ABREV"});
    return def;
}

// TablePickLists searches through the tag TEXTO and cuts each line to this width, so two lines
// that agree in their first 25 characters share one row.
TableDef TextocelDefinition()
{
    TableDef def;
    Add(def, CharField("TEXTO", 25));
    FieldTags(def, {"TEXTO"});
    return def;
}

// The tag DEP must keep the name of its field, because TablePickLists uses the one string for
// both.
TableDef DepartDefinition()
{
    TableDef def;
    Add(def, CharField("DEP", 40));
    Add(def, ShortIntField("NPROFES"));
    Add(def, FloatField("THORAS"));
    Add(def, CharField("CLAVE", 20));
    FieldTags(def, {"DEP"});
    return def;
}

// Here the repeated columns come in threes, PRn, NGRn and GRn, after 15 single ones: 15 + 30 = 45
// fields. PRn and NGRn have the same widths as in AsigProf.
TableDef AsigDepartDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("N2"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("DEPART", 40));
    Add(def, LogicalField("MARCA"));
    Add(def, CharField("ASIG", 10));
    Add(def, CharField("NIVEL", 5));
    Add(def, CharField("CURSO", 3));
    Add(def, CharField("NHORAS", 3));
    Add(def, CharField("SESI", 28));
    Add(def, CharField("TIPO", 1));
    Add(def, ShortIntField("NGRUPOS"));
    Add(def, FloatField("THORAS"));
    Add(def, CharField("GRUPOS", 40));
    Add(def, LogicalField("PROFINDET"));
    for (int i = 1; i <= 10; ++i) {
        Add(def, CharField("PR" + std::to_string(i), 10));
        Add(def, CharField("NGR" + std::to_string(i), 2));
        Add(def, CharField("GR" + std::to_string(i), 20));
    }
    FieldTags(def, {"N", "N2", "DEPART", "ASIG", "NIVEL", "CURSO"});
    return def;
}

TableDef StocupDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    Add(def, ShortIntField("ID"));
    Add(def, CharField("OCUP", 4));
    Add(def, CharField("ABREV", 10));
    Add(def, CharField("NOMBRE", 80));
    FieldTags(def, {"N", "ABREV", "NOMBRE", "OCUP"});
    return def;
}

// Without a tag the rows have no sorted order, and SetIndex has no field tag to select.
TableDef ErroresDefinition()
{
    TableDef def;
    Add(def, CharField("TEXTO", 100));
    Add(def, CharField("TABLA", 20));
    Add(def, ShortIntField("LINEA"));
    Add(def, ShortIntField("ITEM"));
    return def;
}

// HORA and SESIONES are floats with four decimals, so values such as 8.5 are kept exactly; DIA
// takes whole numbers only.
TableDef SolucDefinition()
{
    TableDef def;
    Add(def, CharField("ASIG", 10));
    Add(def, CharField("PROF", 10));
    Add(def, CharField("CODGRUPO", 10));
    Add(def, CharField("TURNO", 1));
    Add(def, CharField("NIVEL", 5));
    Add(def, CharField("CURSO", 3));
    Add(def, CharField("GRUPO", 1));
    Add(def, CharField("AULA", 10));
    Add(def, CharField("TAREA", 10));
    Add(def, ShortIntField("DIA"));
    Add(def, FloatField("HORA"));
    Add(def, FloatField("SESIONES"));
    Add(def, CharField("NALUM", 4));
    Add(def, CharField("MARCO", 1));
    FieldTags(def, {"ASIG", "PROF"});
    return def;
}

// Eight rows of the working table list share this layout, so a change here alters all eight
// tables. Each of the 16 fields has a tag, and a new column needs one as well if the lists are to
// sort by it.
TableDef SessionListDefinition()
{
    TableDef def;
    Add(def, ShortIntField("POSICION"));
    Add(def, ShortIntField("NUM"));
    for (const char* f : {"ASIG", "ASIGL", "PROF", "PROFR", "GRUP", "GRUPR", "AULA", "AULAR"})
        Add(def, CharField(f, 10));
    Add(def, CharField("SESION", 3));
    Add(def, CharField("TIPO", 1));
    Add(def, CharField("CON", 3));
    Add(def, CharField("CONFLEX", 3));
    Add(def, CharField("NIVELCON", 2));
    Add(def, CharField("DIAHORA", 15));
    // NIVELCON before CONFLEX, unlike the field order.
    FieldTags(def, {"POSICION", "NUM", "ASIG", "ASIGL", "PROF", "PROFR", "GRUP", "GRUPR", "AULA", "AULAR",
                    "SESION", "TIPO", "CON", "NIVELCON", "CONFLEX", "DIAHORA"});
    return def;
}

// Two FieldTags calls are needed because the direction holds for a whole call: the number and the
// two names ascend, the other six tags descend.
TableDef InfoprofDefinition()
{
    TableDef def;
    Add(def, ShortIntField("NUM"));
    Add(def, CharField("PROF", 10));
    Add(def, CharField("NOMPROF", 80));
    for (const char* f : {"PUESTAS", "SINPONER", "HUECOS", "PERMANEN", "HDISPEXT"})
        Add(def, FloatField(f));
    Add(def, CharField("MAXMIN", 10));
    FieldTags(def, {"NUM", "PROF", "NOMPROF"});
    // The figures sort largest first.
    FieldTags(def, {"PUESTAS", "SINPONER", "HUECOS", "PERMANEN", "HDISPEXT", "MAXMIN"}, true);
    return def;
}

// The two availability tables differ only in the names of their second and third columns, which
// also name the tags on them.
TableDef ProfdispDefinition() { return AvailabilityDefinition("PROF", "NOMPROF"); }

TableDef AulasdispDefinition() { return AvailabilityDefinition("AULA", "NOMAULA"); }

// NASIG is the only column in these layouts with the wider integer type, 11 digits instead of the
// 6 of a short integer.
TableDef IncidenDefinition()
{
    TableDef def;
    Add(def, IntegerField("NASIG"));
    Add(def, CharField("TEXTO", 200));
    FieldTags(def, {"NASIG"});
    return def;
}

// Unlike Asig, this layout has a single AULA column and carries the mark field. The mark's name
// comes from the constant that BringImportAsigToLayout looks for, so the table it creates is
// recognised on the next run and keeps its rows. Changing the constant would make existing import
// tables count as old and be replaced by empty ones.
TableDef ImportAsigDefinition()
{
    TableDef def;
    Add(def, ShortIntField("N"));
    for (const char* f : {"ASIG", "GRUP", "PROF", "AULA"})
        Add(def, CharField(f, 10));
    Add(def, CharField("NALUM", 4));
    Add(def, CharField("NHORAS", 3));
    Add(def, CharField("SESI", 28));
    Add(def, CharField("TIPO", 1));
    Add(def, CharField("NCON", 3));
    Add(def, CharField("SESICON", 28));
    Add(def, CharField(std::string(kImportLayoutMark), 1));
    Add(def, CharField("NIVELCON", 2));
    Add(def, CharField("EDIFICIO", 1));
    Add(def, CharField("PREF", 80));
    FieldTags(def, {"N", "ASIG", "GRUP", "PROF", "AULA", "NCON", "EDIFICIO"});
    return def;
}

// The names run day by day, so period p of day d, counted from 0, stands at d x 20 + p - 1: "X3"
// is at 2 x 20 + 2 = 42. AvailabilityDefinition creates its columns in this order, and the
// reserved 7 x 20 = 140 places are filled exactly.
std::vector<std::string> AvailabilityDayFields()
{
    std::vector<std::string> names;
    names.reserve(kDayLetters.size() * 20);
    for (char day : kDayLetters)
        for (int p = 1; p <= 20; ++p)
            names.push_back(std::string(1, day) + std::to_string(p));
    return names;
}

// The span and the pointers from FindWorkTable refer to static arrays, so they stay valid for the
// whole run and nobody has to free them.
std::span<const WorkTable> WorkTables() { return kWorkTables; }

std::span<const WorkTable> TwinTables() { return kTwinTables; }

// The working tables are searched before the twins, so a name in both lists would give the working
// row. The comparison is with the file base, not the created name: "nomasg" is found through its
// first column. An unknown name gives null, which callers must test unless the name is known to be
// listed.
const WorkTable* FindWorkTable(std::string_view fileBase)
{
    for (const WorkTable& t : kWorkTables)
        if (dbf::SameName(t.fileBase, fileBase))
            return &t;
    for (const WorkTable& t : kTwinTables)
        if (dbf::SameName(t.fileBase, fileBase))
            return &t;
    return nullptr;
}

} // namespace zw
