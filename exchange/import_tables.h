#pragma once

// The imports of the exchange tables into the working tables: the catalogue
// (subject names, groups, teachers, rooms), the subject lines and day and
// period texts that a converter leaves in the exchange folder, the lines of
// the group organiser, and the tables of the Import folder.
//
// Each import reads every source table it uses and checks every value
// before it writes anything; the target tables are built aside and replace
// the working tables together at the end (the data module's cursors are
// closed first). A failure is shown through the model's host and leaves the
// working tables and the model as they were; so does a cancelled
// general-parameters dialog. After a completed import the model is empty
// but for the parameters, with the flags of a freshly imported data set:
// the data-entry frame reads the working tables into it next.

#include "exchange/exchange_tables.h"
#include "model/model.h"

namespace zw {

class DataMod;

// The catalogue tables of the exchange folder into NOMASG, GRUP, PROF and
// AULA; a missing source table leaves its target as it is.
ExchangeResult ImportCatalogTables(Model& m, DataMod& dm);

// Catalogue, ASIGT into ASIG and DIASHORAST into the day names, the period
// count and the period texts; then the general parameters.
ExchangeResult ImportardatosGestion(Model& m, DataMod& dm, ImportSteps& steps);

// The general parameters first (their days decide the session lengths);
// then the catalogue, CONEX renumbered and the lines of TIPGRUP x GRUPOST.
ExchangeResult ImportarDatosGrupos(Model& m, DataMod& dm, ImportSteps& steps);

// The general parameters, then the five tables of the Import folder.
ExchangeResult ImportarDatosGestionP10(Model& m, DataMod& dm, ImportSteps& steps);

// The SESI of a group-organiser line of `hours` weekly hours in a week of
// `days` days: pairs of periods when the hours exceed the days (and a single
// period for an odd hour), else single periods; at most 14 sessions.
std::string OrganiserSessions(double hours, int days);

// Widest text a line's SESI keeps from a source.
inline constexpr size_t kSourceSessionsWidth = 14;
// The text of a grid without conditions (CUAD1, CUAD2).
inline constexpr size_t kFreeGridWidth = 200;

} // namespace zw
