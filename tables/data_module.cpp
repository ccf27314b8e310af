/*
 * Sets up the program's table cursors and the rules applied when their rows change. The
 * constructor fixes the start folder, points three database aliases at folders, gives the cursors
 * their files, indexes and visible fields, then attaches picture masks and handlers. Row events go
 * through hooks to the handler object current at that moment, and posts on masked tables pass
 * CheckMasks first. LoadingTables and CheckingTables switch the masks off while either is set. The
 * remaining functions find, close or empty tables and create the weights table when it is absent.
 */
#include "tables/data_module.h"

#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "tables/input_mask.h"
#include "tables/schema.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

using dbf::kAliasZentas;
using dbf::kAliasZentasDepart;
using dbf::kAliasZentasPl;

// Each row gives a cursor's name, its member, the file, the database alias and the index. Setting
// up, finding by name and closing run over this list, so a cursor missing here gets none of the
// three. Cursors may share a file under different indexes: asig.dbf serves TablaAsig by ASIG,
// TablaAsigEstruct by PROF and TablaAsigEditSes by N.
constexpr DataModTable kTables[] = {
    {"TablaAula", &DataMod::TablaAula, "aula.DBF", kAliasZentas, "N"},
    {"TablaGrup", &DataMod::TablaGrup, "grup.DBF", kAliasZentas, "N"},
    {"TablaProf", &DataMod::TablaProf, "prof.dbf", kAliasZentas, "N"},
    {"TablaNomAsg", &DataMod::TablaNomAsg, "Nomasg.dbf", kAliasZentas, "N"},
    {"TablaTextosCelda", &DataMod::TablaTextosCelda, "textocel.dbf", kAliasZentas, "TEXTO"},
    {"TablaErrores", &DataMod::TablaErrores, "errores.dbf", kAliasZentas, ""},
    {"TablaNomAsgList", &DataMod::TablaNomAsgList, "NomAsg.dbf", kAliasZentas, "ABREV"},
    {"TablaAsig", &DataMod::TablaAsig, "asig.dbf", kAliasZentas, "ASIG"},
    {"TablaAsigProf", &DataMod::TablaAsigProf, "AsigProf.DBF", kAliasZentas, "N"},
    {"TablaConex", &DataMod::TablaConex, "conex.dbf", kAliasZentas, "ABREV"},
    {"TablaAsigEstruct", &DataMod::TablaAsigEstruct, "asig.DBF", kAliasZentas, "PROF"},
    {"TablaProfList", &DataMod::TablaProfList, "prof.dbf", kAliasZentas, "ABREV"},
    {"TablaGrupList", &DataMod::TablaGrupList, "grup.DBF", kAliasZentas, "ABREV"},
    {"TablaAulaList", &DataMod::TablaAulaList, "aula.DBF", kAliasZentas, "ABREV"},
    {"TablaSoluc", &DataMod::TablaSoluc, "soluc.DBF", kAliasZentas, ""},
    {"TablaDepart", &DataMod::TablaDepart, "Depart.dbf", kAliasZentas, "DEP"},
    {"TablaAsigEditSes", &DataMod::TablaAsigEditSes, "asig.DBF", kAliasZentas, "N"},
    {"TablaSinColocar", &DataMod::TablaSinColocar, "SinColoc.DBF", kAliasZentas, "NUM"},
    {"TablaFijas", &DataMod::TablaFijas, "Fijas.DBF", kAliasZentas, "NUM"},
    {"TablaMarcadas", &DataMod::TablaMarcadas, "Marcadas.DBF", kAliasZentas, "NUM"},
    {"TablaReasig", &DataMod::TablaReasig, "Reasig.DBF", kAliasZentas, "NUM"},
    {"TablaNoPref", &DataMod::TablaNoPref, "noprefer.DBF", kAliasZentas, "NUM"},
    {"TablaNoProhib", &DataMod::TablaNoProhib, "noprohib.DBF", kAliasZentas, "NUM"},
    {"TablaNoAlter", &DataMod::TablaNoAlter, "noalter.DBF", kAliasZentas, "NUM"},
    {"TablaConfGen", &DataMod::TablaConfGen, "confgen.DBF", kAliasZentas, ""},
    {"TablaColocadas", &DataMod::TablaColocadas, "Coloc.DBF", kAliasZentas, "NUM"},
    {"TablaNomAsgPl", &DataMod::TablaNomAsgPl, "NomAsgpl.dbf", kAliasZentasPl, "N"},
    {"TablaNivCurPl", &DataMod::TablaNivCurPl, "NivCurPl.dbf", kAliasZentasPl, "NIVCUR"},
    {"TablaAsigCurPl", &DataMod::TablaAsigCurPl, "AsigCurPl.DBF", kAliasZentasPl, "NIVCUR"},
    {"TablaNomAsgPlList", &DataMod::TablaNomAsgPlList, "NomAsgpl.dbf", kAliasZentasPl, "ABREV"},
    {"TablaProfTemp", &DataMod::TablaProfTemp, "proftemp.dbf", kAliasZentas, "ABREV"},
    {"TablaGrupTemp", &DataMod::TablaGrupTemp, "gruptemp.dbf", kAliasZentas, "ABREV"},
    {"TablaAulaTemp", &DataMod::TablaAulaTemp, "aulatemp.dbf", kAliasZentas, "ABREV"},
    {"TablaAsigTemp", &DataMod::TablaAsigTemp, "asigtemp.dbf", kAliasZentas, "N"},
    {"TablaNivCurPlList", &DataMod::TablaNivCurPlList, "NivCurPl.dbf", kAliasZentasPl, "NIVCUR"},
    {"TablaInfoProf", &DataMod::TablaInfoProf, "infoprof.DBF", kAliasZentas, "NUM"},
    {"TablaProfDisp", &DataMod::TablaProfDisp, "profdisp.DBF", kAliasZentas, "NUM"},
    {"TablaAsigDepart", &DataMod::TablaAsigDepart, "AsigDepart.DBF", kAliasZentas, "N"},
    {"TablaSTOcup", &DataMod::TablaSTOcup, "stocup.DBF", kAliasZentas, "ABREV"},
    {"TablaNivCur", &DataMod::TablaNivCur, "NivCur.DBF", kAliasZentas, "NIVEL"},
    {"TablaAulasDisp", &DataMod::TablaAulasDisp, "aulasdisp.DBF", kAliasZentas, "NUM"},
};

// The fields a cursor with persistent fields sees; any other name fails.
using Names = std::vector<std::string>;

// Shared by TablaAsig and TablaAsigEstruct. Code that uses a new column of the lines through
// either cursor needs its name here as well.
Names AsigFields()
{
    return {"N",     "MARCA", "ASIG",  "NOMASIG", "GRUP",     "PROF", "AULA0",   "AULA1", "AULA2",
            "AULA3", "AULA4", "ACTIV", "EDIFICIO", "NALUM",   "NHORAS", "SESI",  "TIPO",  "NCON",
            "SESICON", "NCONFLEX", "NIVELCON", "AULAN", "N2", "ID",   "PREF",    "PROFN", "GRUPN",
            "CUAD1", "CUAD2"};
}

// One layout for the eight session lists, so a name added here becomes visible through each of
// them and must exist in their files.
Names SessionListFields()
{
    return {"NUM",  "ASIG",   "ASIGL", "PROF", "PROFR",   "GRUP",     "GRUPR",   "AULA",
            "AULAR", "SESION", "TIPO", "CON",  "CONFLEX", "NIVELCON", "DIAHORA", "POSICION"};
}

// Adds the day columns after the fixed ones. Their names come from AvailabilityDayFields, as do
// those in the width loop of SetUpTables, so the two stay in step.
Names WithDayFields(Names names)
{
    for (std::string& f : AvailabilityDayFields())
        names.push_back(std::move(f));
    return names;
}

Names NomAsgPlFields() { return {"N", "ABREV", "ABREV8", "NOMBRE", "POND", "COLORFUENT", "COLORFONDO", "ESTILOFOND"}; }

} // namespace

// One shared object stands in when no handlers are set, so handlers_ is never null and the hooks
// call through it without a test.
DataModHandlers& DataModHandlers::Null()
{
    static DataModHandlers none;
    return none;
}

std::span<const DataModTable> DataMod::Tables() { return kTables; }

// The order matters: StartFolder is settled before the INI file is read, because the file's path
// is built from it, and alias names are set before their folders, because SetDatabaseFolder passes
// the name on to the engine. The Null handlers stay in place until SetHandlers is called.
DataMod::DataMod(std::string startFolder) : handlers_(&DataModHandlers::Null())
{
    // The start folder: the current folder unless the caller names one.
    if (startFolder.empty()) {
        // The error_code form does not throw; on failure it yields an empty path.
        std::error_code ec;
        startFolder = fs::current_path(ec).string();
    }
    // Trailing slashes go, but a lone one stays: /data// becomes /data, while / is kept as the
    // root.
    while (startFolder.size() > 1 && startFolder.back() == '/')
        startFolder.pop_back();
    StartFolder = std::move(startFolder);

    CloseAllTables();

    Database.name = std::string(kAliasZentas);
    DatabasePlanti.name = std::string(kAliasZentasPl);
    DatabaseDepart.name = std::string(kAliasZentasDepart);
    SetDatabaseFolder(Database, StartFolder);
    SetDatabaseFolder(DatabasePlanti, InStartFolder("plantillas/general"));
    SetDatabaseFolder(DatabaseDepart, InStartFolder("Departamentos"));

    DeclareWorkTableIndexes();
    SetUpTables();
    SetUpMasks();
    WireHandlers();

    // The exchange folder, from the program-wide INI file.
    IniFile ini(InStartFolder(kProgramIniName));
    std::string folder = ini.ReadString(kExchangeFolderSection, kExchangeFolderKey, kExchangeFolderDefault);
    // An entry that is present but left empty gets the default too.
    if (folder.empty())
        folder = std::string(kExchangeFolderDefault);
    folder = ToNativePath(folder);
    // A relative folder is taken from the start folder, not from the current one; an absolute
    // folder is used as it stands.
    ExchangeFolder = fs::path(folder).is_absolute() ? folder : InStartFolder(folder);
    // A folder that cannot be made now is reported to whoever needs it.
    (void)EnsureExchangeFolder();

    LoadingTables = 0;
    CheckingTables = 0;
    Repositioning = 0;
    NewRecordSlot = -1;
}

DataMod::~DataMod() { CloseAllTables(); }

// Joining follows std::filesystem: a relative name lands under the start folder, while an absolute
// name replaces it and comes back alone.
std::string DataMod::InStartFolder(std::string_view name) const
{
    return (fs::path(StartFolder) / fs::path(std::string(name))).string();
}

// Keeps the alias record and the engine in step. db.name must already be set, since the engine is
// given the folder under that name.
void DataMod::SetDatabaseFolder(DatabaseAlias& db, std::string folder)
{
    db.folder = std::move(folder);
    engine_.SetAlias(db.name, db.folder);
}

// Looks for the folder without regard to letter case before creating one, so an existing folder
// spelt otherwise is used and ExchangeFolder takes the spelling that was found.
dbf::Result DataMod::EnsureExchangeFolder()
{
    std::error_code ec;
    const std::string found = FindPathNoCase(ExchangeFolder);
    if (!found.empty() && fs::is_directory(found, ec)) {
        ExchangeFolder = found;
        return {};
    }
    // create_directories returns false when the folder is already there, so the second test
    // decides whether that false is a failure.
    if (fs::create_directories(ExchangeFolder, ec) || fs::is_directory(ExchangeFolder, ec))
        return {};
    return dbf::Result::Fail("cannot create the exchange folder " + ExchangeFolder +
                             (ec ? ": " + ec.message() : std::string()));
}

void DataMod::DeclareWorkTableIndexes()
{
    // No index file is written, so the tags of tables made in an earlier
    // run are known from their layouts.
    for (const WorkTable& t : WorkTables())
        engine_.DeclareIndexes(kAliasZentas, t.createdAs, t.definition().indexes);
    for (const WorkTable& t : TwinTables())
        engine_.DeclareIndexes(kAliasZentas, t.createdAs, t.definition().indexes);
}

void DataMod::SetUpTables()
{
    // The list holds pointers to members, so the same static rows serve whichever DataMod is being
    // set up.
    for (const DataModTable& t : kTables) {
        dbf::Cursor& c = this->*t.member;
        c.SetDatabaseName(std::string(t.database));
        c.SetTableName(std::string(t.table));
        c.SetIndexName(std::string(t.index));
    }

    // A column that a copy routine writes has to appear in its cursor's list. The subject-name
    // writer uses twelve of these thirteen names, leaving out N2.
    TablaNomAsg.LimitFields({"N", "N2", "ABREV", "ABREV8", "NOMBRE", "POND", "ID", "ACTIV", "COLORFUENT",
                             "COLORFONDO", "ESTILOFOND", "DENIVEL", "DECURSO"});
    TablaAsig.LimitFields(AsigFields());
    TablaAsigEstruct.LimitFields(AsigFields());
    TablaAsigEditSes.LimitFields({"ASIG", "GRUP", "PROF", "AULA0", "EDIFICIO", "NALUM", "NHORAS", "SESI", "TIPO",
                                  "NCON", "SESICON", "NCONFLEX", "NIVELCON", "N", "PREF", "ID"});
    for (dbf::Cursor* c : {&TablaSinColocar, &TablaFijas, &TablaMarcadas, &TablaReasig, &TablaNoPref,
                           &TablaNoProhib, &TablaNoAlter, &TablaColocadas})
        c->LimitFields(SessionListFields());
    TablaNomAsgPl.LimitFields(NomAsgPlFields());
    TablaNomAsgPlList.LimitFields(NomAsgPlFields());
    TablaNivCurPl.LimitFields({"NIVCUR", "NIVEL", "CURSO"});
    TablaAsigCurPl.LimitFields({"N", "NOMBRE", "ABREV", "NIVCUR", "BLOQUE", "NHORAS", "SESIONES"});
    TablaProfTemp.LimitFields({"ABREV", "NOMBRE", "DEPART", "MAXHDIA", "MINHDIA", "PREF", "CUAD1", "CUAD2", "N", "ID"});
    TablaGrupTemp.LimitFields({"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "MAXALUM"});
    TablaAulaTemp.LimitFields({"ABREV", "NOMBRE", "MAXALUM", "EDIFICIO", "PREF", "CUAD1", "CUAD2", "N"});
    TablaAsigTemp.LimitFields({"ASIG", "PROF", "NHORAS", "SESI", "N", "GRUP", "NALUM", "TIPO", "NCON", "SESICON",
                               "NCONFLEX", "NIVELCON", "EDIFICIO", "PREF", "AULA0"});
    TablaInfoProf.LimitFields(
        {"NUM", "PROF", "NOMPROF", "PUESTAS", "SINPONER", "HUECOS", "PERMANEN", "HDISPEXT", "MAXMIN"});
    TablaProfDisp.LimitFields(WithDayFields({"NUM", "PROF", "NOMPROF"}));
    TablaAulasDisp.LimitFields(WithDayFields({"NUM", "AULA", "NOMAULA"}));

    // Columns whose declared width is narrower than the file's: text written
    // through them is cut. The twins that the bulk dialogs fill, the
    // session editor's view of the lines and the teachers' names of the
    // report pages keep the widths of their files, so that an abbreviation
    // or a name is never cut (a printed name too long for its column is
    // fitted to it and ends with an ellipsis).
    for (const std::string& f : AvailabilityDayFields()) {
        TablaProfDisp.SetDeclaredWidth(f, 1);
        TablaAulasDisp.SetDeclaredWidth(f, 1);
    }
}

// Builds the picture masks that CheckMasks tests, one list per cursor. In a picture, # stands for
// a digit, square brackets for an optional part, braces for a choice and *n for a repeat count. So
// #[#][#] takes 7 or 125 but not 1234, and *3[#,½] takes up to three characters, as in 12½. The
// line tables allow 28 characters in SESI and SESICON, the session editor 14.
void DataMod::SetUpMasks()
{
    using Masks = std::vector<std::pair<std::string, std::string>>;
    auto masks = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        Masks out;
        // The pictures are converted because ½ takes two bytes in UTF-8 and one in code page 1252;
        // as one byte it can be matched as a single character of the field text.
        for (const auto& [field, picture] : list)
            out.emplace_back(field, Utf8ToCp1252(picture));
        return out;
    };
    const Masks estruct = masks({{"NALUM", "#[#][#]"}, {"NCON", "#[#][#]"}, {"NHORAS", "*3[#,½]"},
                                 {"SESI", "*28[#,½,.]"}, {"SESICON", "*28[#,(,),½,.]"}});
    Masks asig = estruct;
    // TablaAsig alone has NCONFLEX masked; TablaAsigEstruct keeps the shorter list.
    asig.emplace_back("NCONFLEX", "#[#][#]");
    const Masks editSes = masks({{"NALUM", "#[#][#]"}, {"NCON", "#[#][#]"}, {"NHORAS", "*3[#,½]"},
                                 {"SESI", "*14[#,½,.]"}, {"SESICON", "*14[#,(,),½,.]"}, {"NIVELCON", "{ ,#}"}});
    // The keys are the addresses of this object's own cursors, so the list would not fit another
    // DataMod.
    masks_ = {
        {&TablaAsig, asig},
        {&TablaAsigEstruct, estruct},
        {&TablaAsigEditSes, editSes},
        {&TablaAsigTemp, editSes},
        {&TablaAsigCurPl, masks({{"SESIONES", "*14[#,½,.]"}, {"NHORAS", "*3[#,½]"}})},
    };
}

// Matches by address, not by file name, which lets two cursors on asig.dbf have different masks. A
// cursor without masks gets an empty list.
std::vector<std::pair<std::string, std::string>> DataMod::MasksOf(const dbf::Cursor& table) const
{
    for (const auto& [cursor, list] : masks_)
        if (cursor == &table)
            return list;
    return {};
}

// Runs before a post and refuses it by returning false. MaskFailure then names the first field
// that failed: 1234 in NALUM leaves NALUM there. It is cleared at the start, so an empty value
// after a call means that the row passed or was not checked.
bool DataMod::CheckMasks(dbf::Cursor& table)
{
    MaskFailure.clear();
    // Rows posted while either flag is set are not held to the masks.
    if (LoadingTables != 0 || CheckingTables != 0)
        return true;
    for (const auto& [cursor, list] : masks_) {
        if (cursor != &table)
            continue;
        for (const auto& [field, picture] : list) {
            // A masked field that the lookup does not find is passed over rather than counted as a
            // failure.
            const dbf::Field f = table.FieldByName(field);
            if (f && !MatchesPictureMask(f.AsString(), picture)) {
                MaskFailure = field;
                return false;
            }
        }
    }
    return true;
}

void DataMod::WireHandlers()
{
    using Method = bool (DataModHandlers::*)(dbf::Cursor&);
    // The hook reads handlers_ when the event fires, not when it is wired, so SetHandlers takes
    // effect for hooks already in place. It captures this, so the object must stay at its address
    // while its cursors are in use.
    auto hook = [this](Method m) { return [this, m](dbf::Cursor& c) { return (handlers_->*m)(c); }; };
    auto masked = [this](dbf::Cursor& c) { return CheckMasks(c); };

    TablaNomAsg.OnNewRecord = hook(&DataModHandlers::TablaNomAsgNewRecord);
    TablaProf.OnNewRecord = hook(&DataModHandlers::TablaProfNewRecord);
    TablaGrup.OnNewRecord = hook(&DataModHandlers::TablaGrupNewRecord);
    TablaAula.OnNewRecord = hook(&DataModHandlers::TablaAulaNewRecord);
    TablaAsig.OnNewRecord = hook(&DataModHandlers::TablaAsigNewRecord);
    TablaAsigEstruct.OnNewRecord = hook(&DataModHandlers::TablaAsigEstructNewRecord);
    TablaAsigProf.OnNewRecord = hook(&DataModHandlers::TablaAsigProfNewRecord);
    TablaAsigDepart.OnNewRecord = hook(&DataModHandlers::TablaAsigDepartNewRecord);

    TablaNomAsg.BeforeDelete = hook(&DataModHandlers::TablaNomAsgBeforeDelete);
    TablaProf.BeforeDelete = hook(&DataModHandlers::TablaProfBeforeDelete);
    TablaGrup.BeforeDelete = hook(&DataModHandlers::TablaGrupBeforeDelete);
    TablaAula.BeforeDelete = hook(&DataModHandlers::TablaAulaBeforeDelete);
    TablaAsig.BeforeDelete = hook(&DataModHandlers::TablaAsigBeforeDelete);
    TablaAsigEstruct.BeforeDelete = hook(&DataModHandlers::TablaAsigEstructBeforeDelete);
    TablaAsigProf.BeforeDelete = hook(&DataModHandlers::TablaAsigProfBeforeDelete);
    TablaAsigDepart.BeforeDelete = hook(&DataModHandlers::TablaAsigDepartBeforeDelete);

    // For these four cursors the masks alone decide whether a row may be posted; no handler is
    // asked.
    for (dbf::Cursor* c : {&TablaAsig, &TablaAsigEstruct, &TablaAsigEditSes, &TablaAsigTemp})
        c->BeforePost = masked;

    TablaNomAsgPl.OnNewRecord = hook(&DataModHandlers::TablaNomAsgPlNewRecord);
    TablaNomAsgPl.BeforePost = hook(&DataModHandlers::TablaNomAsgPlBeforePost);
    TablaNivCurPl.BeforePost = hook(&DataModHandlers::TablaNivCurPlBeforePost);
    TablaAsigCurPl.OnNewRecord = hook(&DataModHandlers::TablaAsigCurPlNewRecord);
    // The masks come first, and when they refuse the row the handler is not called.
    TablaAsigCurPl.BeforePost = [this](dbf::Cursor& c) {
        return CheckMasks(c) && handlers_->TablaAsigCurPlBeforePost(c);
    };
}

// Stores the pointer without taking ownership, so the handler object must outlive its use here.
// Passing null goes back to the shared Null object.
void DataMod::SetHandlers(DataModHandlers* handlers)
{
    handlers_ = handlers ? handlers : &DataModHandlers::Null();
}

// Searches by cursor name, such as TablaProf, not by file name, and returns null when none
// matches. The pointer refers to a member, so it lasts as long as the DataMod.
dbf::Cursor* DataMod::TableByName(std::string_view name)
{
    for (const DataModTable& t : kTables)
        if (dbf::SameName(t.name, name))
            return &(this->*t.member);
    return nullptr;
}

void DataMod::CloseAllTables()
{
    for (const DataModTable& t : kTables)
        (this->*t.member).Close();
}

// Acts on the file behind the cursor, so emptying through TablaProf also removes the rows that
// TablaProfList shows.
dbf::Result DataMod::EmptyTable(const dbf::Cursor& table)
{
    return engine_.EmptyTable(table.DatabaseName(), table.TableName());
}

// Has to be called before EnsureWeightsTable, which does nothing and reports success while the
// definition has no fields.
void DataMod::SetWeightsTableSource(dbf::TableDef definition, std::function<bool(dbf::Cursor&)> fillDefaults)
{
    weightsDefinition_ = std::move(definition);
    weightsFill_ = std::move(fillDefaults);
}

// An existing weights table keeps its rows. When filling a new one fails, the table is removed, so
// that a later call finds it missing and tries again.
dbf::Result DataMod::EnsureWeightsTable()
{
    if (weightsDefinition_.fields.empty())
        return {};
    const std::string table(kWeightsTableFile);
    if (engine_.TableExists(kAliasZentas, table))
        return {};
    if (dbf::Result r = engine_.CreateTable(kAliasZentas, table, weightsDefinition_); !r)
        return dbf::Result::Fail("cannot create the weights table: " + r.message());
    bool filled = true;
    {
        // The inner block ends the cursor's life before the table may be deleted below.
        dbf::Cursor c(engine_, std::string(kAliasZentas), table);
        if (dbf::Result r = c.Open(); !r)
            filled = false;
        else if (weightsFill_)
            filled = weightsFill_(c);
    }
    if (!filled) {
        // An empty or half-filled table would pass for the real one.
        (void)engine_.DeleteTable(kAliasZentas, table);
        return dbf::Result::Fail("cannot write the default rows of the weights table " +
                                 engine_.TablePath(kAliasZentas, table));
    }
    return {};
}

} // namespace zw
