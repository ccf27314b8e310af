#pragma once

// The working tables: the layout of every dBase table the program keeps in
// its start folder (fields in creation order, index tags in order), the
// order in which the rebuild re-creates them, their empty twins and the
// import layout of Import/Asig. Everything that creates or checks one of
// these files takes its definition from here.
//
// Logical column types and the dBase columns that hold them: short integer
// N(6,0), integer N(11,0), float N(20,4), boolean L, character C(width).
// The engine keeps index tags in memory; no .mdx file is written.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_types.h"

namespace zw {

// ---- Model tables --------------------------------------------------------------
dbf::TableDef NomAsgDefinition();     // subject names
dbf::TableDef AsigDefinition();       // subject lines (and asigtemp)
dbf::TableDef ProfDefinition();       // teachers (and proftemp)
dbf::TableDef GrupDefinition();       // groups (and gruptemp)
dbf::TableDef AulaDefinition();       // rooms (and aulatemp)
dbf::TableDef AsigProfDefinition();   // subject-teacher rows
dbf::TableDef ConexDefinition();      // connection colours
dbf::TableDef TextocelDefinition();   // cell-text lines
dbf::TableDef DepartDefinition();     // departments
dbf::TableDef AsigDepartDefinition(); // department lines

// ---- Solution, check and report tables ----------------------------------------
dbf::TableDef StocupDefinition();      // room list of the free-room lookup
dbf::TableDef ErroresDefinition();     // data-check findings (no index)
dbf::TableDef SolucDefinition();       // solution export table
dbf::TableDef SessionListDefinition(); // the eight solution lists
dbf::TableDef InfoprofDefinition();    // teacher report
dbf::TableDef ProfdispDefinition();    // teacher availability
dbf::TableDef AulasdispDefinition();   // room availability
dbf::TableDef IncidenDefinition();     // generation incidences
dbf::TableDef ImportAsigDefinition();  // Import/Asig in the import layout

// The 140 day fields of the availability tables: "L1".."L20", "M1" ...
// "D20" (day letters L M X J V S D, periods 1 to 20).
std::vector<std::string> AvailabilityDayFields();

// The field whose presence marks Import/Asig as being in the import layout.
inline constexpr std::string_view kImportLayoutMark = "TIPOCON";

// ---- The rebuild's table list ------------------------------------------------------

// One working table of the start folder: the base name of the files the
// rebuild deletes, the table name it is created under, its layout, and the
// base name of its empty twin ("" when it has none).
struct WorkTable {
    std::string_view fileBase;
    std::string_view createdAs;
    dbf::TableDef (*definition)();
    std::string_view twin;
};

// The 25 working tables in the order the rebuild re-creates them.
std::span<const WorkTable> WorkTables();

// The four twins in the order the rebuild makes them.
std::span<const WorkTable> TwinTables();

// The working table whose file base is `fileBase` (any case), or null.
const WorkTable* FindWorkTable(std::string_view fileBase);

// The subject names, teachers, groups, rooms and subject lines: the tables
// whose files seed the Import folder.
inline constexpr std::string_view kImportSeedTables[] = {"nomasg", "prof", "grup", "aula", "asig"};

// Folders and files named by the working tables.
inline constexpr std::string_view kImportFolderName = "Import";
inline constexpr std::string_view kImportAsigTable = "Asig";
inline constexpr std::string_view kWeightsTableFile = "confgen.DBF";

} // namespace zw
