#pragma once

// The lists of entities with their subject lines, printed from the working
// tables: the connections (conex.dbf, in its record order) each with the
// lines that belong to it, and the structure lists of the teachers, groups
// or rooms (in the order the data-entry grid shows them) each with its
// lines. An entity prints as a band of its own (its texts and the titles of
// the columns, a line along its bottom), its lines as one band each.

#include <string>
#include <vector>

#include "platform/dbf/dbf_types.h"
#include "printing/list_report.h"

namespace zw {

class DataMod;
class Host;
class TextMeasure;
struct Model;

// The page of such a list: its heading, the band of an entity and the line
// band. Positions are report pixels.
struct EntityListLayout {
    std::string title;
    FontRecord font;                      // the texts' font (8 points)
    double headerHeight = 80;             // a line along its bottom
    bool dateOnly = false;                // the heading shows the date without the time
    std::vector<ListLabel> entityLabels;  // the entity's texts; their text is the entry's
    double entityHeight = 0;              // a line along its bottom
    std::vector<ListColumn> columns;      // the titles on the entity band, the data on the lines
    double lineHeight = 0;
};

// One entity: a text per entity label, and its lines (a text per column).
struct EntityListEntry {
    std::vector<std::string> texts;
    ListRows lines;
};

// ---- The connections -------------------------------------------------------------------

// "Conexiones": the band of a connection reads "Conexión nº:" (or "Conexión
// flexible nº:") and its number, bold; its lines show N (right aligned),
// ASIG, GRUP, PROF, AULA0 (the first room only), NALUM, NHORAS, SESI, TIPO,
// NCON, NCONFLEX, NIVELCON, SESICON. The heading shows the date only.
EntityListLayout ConnectionListLayout(const FontRecord& screenFont, TextMeasure& measure, Host& host);
// The connections of conex.dbf in its record order, each with the lines of
// asig.dbf (in their record order) whose NCONFLEX is its number when the
// model's connection of that number is flexible (kind 1 or 2), else whose
// NCON is. The tables are read through cursors of their own.
dbf::Result ReadConnectionList(DataMod& dm, const Model& m, Host& host, std::vector<EntityListEntry>& out);

// ---- The structure lists ----------------------------------------------------------------

enum class StructureKind { Teachers, Groups, Rooms };

// "Lista de profesores", "Lista de grupos" or "Lista de aulas": the band of
// an entity shows its ABREV and its name (a teacher's or room's NOMBRE; a
// group's shift, level, course and group letter joined by two blanks); its
// lines show the subject's name (NOMBRE of the subject names) under "Nº"
// and "Asig.", GRUP, PROF, the rooms (JoinedRooms), NHORAS, SESI, NALUM,
// TIPO, NCON, NCONFLEX, NIVELCON and SESICON. The band is laid out for a
// wide page: on an A4 upright sheet the last columns are cut off.
EntityListLayout StructureListLayout(StructureKind kind, const FontRecord& screenFont, TextMeasure& measure, Host& host);
// The entities of prof.dbf, grup.dbf or aula.dbf in the order of the index
// the data module's table of that kind uses (`index`), each with the lines
// of asig.dbf whose PROF, GRUP or first room AULA0 is its ABREV, in their
// record order. A line whose subject is not among the subject names prints
// an empty name.
dbf::Result ReadStructureList(DataMod& dm, StructureKind kind, const std::string& index,
                              std::vector<EntityListEntry>& out);

// The kind of a page of the data-entry frame ("TabProfes", "TabGrupos",
// "TabAulas"); false for another page.
bool StructureKindOfPage(const std::string& page, StructureKind& kind);

} // namespace zw
