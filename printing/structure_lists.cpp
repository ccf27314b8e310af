/*
 * Builds the layouts and reads the contents of the lists that print an entity (a connection,
 * teacher, group or room) with its lines from asig.dbf below it. For each list, the layout
 * function and the reading function take their columns from the same function, which keeps a row's
 * texts in step with the columns they print in. Reading groups all the lines by key in one pass,
 * then makes one entry for each visible record of the entity table, with or without lines. Layout
 * and reading do not depend on each other's result.
 */
#include "printing/structure_lists.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "model/host.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "printing/weekly_report.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The columns and their titles print at the first size, the entity band in bold at the second.
constexpr int kTextPoints = 8;
constexpr int kEntityPoints = 9;

// Changes a copy, so the caller's font stays as it was; the style replaces the old one rather than
// adding to it.
FontRecord Sized(FontRecord font, int points, uint8_t style)
{
    font.size = points;
    font.style = style;
    return font;
}

// A column of a list: the field it prints, its title, its width in "O"s.
struct ColumnDef {
    // Besides a table's field this may be "ROOMS" or "SUBJECTNAME", which ReadLines fills by its
    // own rules, or "" for a column left blank.
    std::string field;
    std::string title;
    double chars = 0;
    bool right = false;
};

// The entity band of `entityLabels` over the column titles, and the line
// band; the columns side by side from x = 5, each as wide as its
// characters and at least as wide as its title.
void LayOut(EntityListLayout& layout, const std::vector<ColumnDef>& columns, TextMeasure& measure)
{
    // The font of the first entity label sets the height of the whole band, so the labels and
    // `layout.font` must be in place before this is called.
    const FontRecord entityFont = layout.entityLabels.empty() ? layout.font : layout.entityLabels.front().font;
    const double h = measure.Height(layout.font);
    const double entityLine = measure.Height(entityFont);
    const double o = measure.Width(layout.font, "O");
    const double titleTop = 4 + entityLine + 6;
    layout.entityHeight = titleTop + h + 4;
    layout.lineHeight = h + 4;
    // The callers make their labels with height 0; top and height are set here, where the font has
    // been measured.
    for (ListLabel& l : layout.entityLabels) {
        l.top = 4;
        l.height = entityLine;
    }
    double x = 5;
    for (const ColumnDef& c : columns) {
        // A column of 3 characters at 7 pixels would be 21 wide; under a title of 50 it becomes
        // 54. The 4 pixels taken off the boxes below are the gap to the next column, so the title
        // still fits whole.
        const double width = std::max(c.chars * o, measure.Width(layout.font, c.title) + 4);
        ListColumn col;
        col.field = c.field;
        col.title = MakeListLabel(c.title, layout.font, x, titleTop, width - 4, h, c.right);
        col.data = MakeListLabel({}, layout.font, x, 2, width - 4, h, c.right);
        layout.columns.push_back(std::move(col));
        x += width;
    }
}

// Field positions of a table by name; -1 for a field it lacks.
std::vector<int> FieldIndexes(const dbf::Cursor& table, const std::vector<std::string>& names)
{
    // Filled with -1 first, so names that are no fields, such as "ROOMS", simply stay unmatched.
    // Where two fields match a name, the first counts.
    std::vector<int> out(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) {
        for (int f = 0; f < table.FieldCount(); ++f) {
            if (dbf::SameName(table.FieldDefAt(f).name, names[i])) {
                out[i] = f;
                break;
            }
        }
    }
    return out;
}

// Takes the -1 of FieldIndexes and gives an empty text, so a table that lacks a field still lists,
// with that column blank.
std::string Value(const dbf::Cursor& table, std::uint32_t recno, int field)
{
    return field < 0 ? std::string() : table.ValueAt(recno, field);
}

// A working table of the start folder opened through a cursor of its own,
// in the order of `index` ("" the record order).
dbf::Result OpenOwn(dbf::Cursor& cursor, const char* table, const std::string& index = {})
{
    // Database, table and index are all set before opening. The cursor belongs to the caller, who
    // needs it open for as long as it reads records.
    cursor.SetDatabaseName(std::string(dbf::kAliasZentas));
    cursor.SetTableName(table);
    cursor.SetIndexName(index);
    return cursor.Open();
}

// The lines of asig.dbf by the trimmed text of `keyField`, each in record
// order, as the texts of `columns` (a column named "" is left empty; the
// rooms' column joins AULA0 to AULA4).
using LinesByKey = std::map<std::string, ListRows, std::less<>>;
// Reads the table once and files every visible record under its key, so the callers look lines up
// per entity instead of searching the table each time. `subjectNames` may be null; a SUBJECTNAME
// column then stays empty.
LinesByKey ReadLines(const dbf::Cursor& lines, const std::string& keyField, const std::vector<ColumnDef>& columns,
                     const std::map<std::string, std::string, std::less<>>* subjectNames)
{
    LinesByKey out;
    std::vector<std::string> fields;
    for (const ColumnDef& c : columns)
        fields.push_back(c.field);
    const std::vector<int> index = FieldIndexes(lines, fields);
    const int key = FieldIndexes(lines, {keyField}).front();
    const std::vector<int> rooms = FieldIndexes(lines, {"AULA0", "AULA1", "AULA2", "AULA3", "AULA4"});
    const int subject = FieldIndexes(lines, {"ASIG"}).front();
    // Without the key field no line can be assigned to an entity, so the result is empty rather
    // than one large group.
    if (key < 0)
        return out;
    for (std::uint32_t recno : lines.VisibleRecords()) {
        std::vector<std::string> row(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].field == "ROOMS") {
                std::vector<std::string> names;
                for (int r : rooms)
                    names.push_back(Value(lines, recno, r));
                row[i] = JoinedRooms(names);
            } else if (columns[i].field == "SUBJECTNAME") {
                if (subjectNames) {
                    // Stripped of blanks like the keys of the map, or padded field texts would not
                    // match. A subject without a name leaves the column empty.
                    const auto found = subjectNames->find(StripBlanks(Value(lines, recno, subject)));
                    if (found != subjectNames->end())
                        row[i] = found->second;
                }
            } else {
                row[i] = Value(lines, recno, index[i]);
            }
        }
        // Records with a blank key gather under the empty text; ReadStructureList removes that
        // group afterwards.
        out[std::string(StripBlanks(Value(lines, recno, key)))].push_back(std::move(row));
    }
    return out;
}

// Strips the key as ReadLines does, and gives the caller a copy of its own. An unknown key gives
// no lines, and the entity is still listed.
ListRows LinesOf(const LinesByKey& lines, std::string_view key)
{
    const auto found = lines.find(StripBlanks(key));
    return found == lines.end() ? ListRows() : found->second;
}

// ---- The connections -------------------------------------------------------------------

std::vector<ColumnDef> ConnectionColumns(Host& host)
{
    // The order here is both the order on the page and the order of the texts in each row. Only
    // the first column is aligned to the right.
    return {
        {"N", host.Translate("SNum", "Nº"), 4, true},
        {"ASIG", host.Translate("SAsig", "Asig"), 8},
        {"GRUP", host.Translate("SGrup", "Grup"), 8},
        {"PROF", host.Translate("SProf", "Prof"), 8},
        {"AULA0", host.Translate("SAula", "Aula"), 8},
        {"NALUM", "NALUM", 4},
        {"NHORAS", Utf8ToCp1252("NºH"), 3},
        {"SESI", host.Translate("SSesiones", "Sesiones"), 8},
        {"TIPO", "TIPO", 3},
        {"NCON", host.Translate("SCon", "Con"), 3},
        {"NCONFLEX", host.Translate("SCon", "Con") + host.Translate("SFlex", "Flex"), 3},
        {"NIVELCON", host.Translate("SNiv", "Niv") + host.Translate("SCon", "Con"), 3},
        {"SESICON", host.Translate("SSesiones", "Sesiones"), 8},
    };
}

// The label of a connection's band.
std::string ConnectionLabel(Host& host, bool flexible)
{
    const std::string kind = flexible ? host.Translate("SConexionFlex", "Conexión flexible")
                                      : host.Translate("SConexion", "Conexión");
    // Text that does not come through the host is converted here to code page 1252.
    return kind + Utf8ToCp1252(" nº:");
}

} // namespace

EntityListLayout ConnectionListLayout(const FontRecord& screenFont, TextMeasure& measure, Host& host)
{
    EntityListLayout layout;
    layout.title = host.Translate("SConexiones", "Conexiones");
    layout.font = Sized(screenFont, kTextPoints, 0);
    layout.dateOnly = true;
    const FontRecord bold = Sized(screenFont, kEntityPoints, FontBold);
    const std::string ordinary = ConnectionLabel(host, false), flexible = ConnectionLabel(host, true);
    // Measured for both kinds of label, so the numbers start at the same place whether the
    // connection is ordinary or flexible.
    const double labelWidth = std::max(measure.Width(bold, ordinary), measure.Width(bold, flexible)) + 4;
    // Left without text: each entry brings its own two texts, the kind and the number, in the
    // order of these labels.
    layout.entityLabels = {MakeListLabel({}, bold, 5, 4, labelWidth, 0),
                         MakeListLabel({}, bold, 5 + labelWidth + 4, 4, measure.Width(bold, "OOOOOO"), 0)};
    LayOut(layout, ConnectionColumns(host), measure);
    return layout;
}

// `out` is emptied first and filled only once both tables are open, so a failed opening leaves it
// empty.
dbf::Result ReadConnectionList(DataMod& dm, const Model& m, Host& host, std::vector<EntityListEntry>& out)
{
    out.clear();
    dbf::Cursor connections(dm.Engine()), lines(dm.Engine());
    if (dbf::Result r = OpenOwn(connections, "conex.dbf"); !r)
        return r;
    if (dbf::Result r = OpenOwn(lines, "asig.DBF"); !r)
        return r;
    const std::vector<ColumnDef> columns = ConnectionColumns(host);
    // Two groupings, because a line can belong to an ordinary connection and to a flexible one,
    // each in its own field; one map would mix the lines of equal numbers.
    const LinesByKey ordinary = ReadLines(lines, "NCON", columns, nullptr);
    const LinesByKey flexible = ReadLines(lines, "NCONFLEX", columns, nullptr);
    const std::string ordinaryLabel = ConnectionLabel(host, false), flexibleLabel = ConnectionLabel(host, true);
    const int abrev = FieldIndexes(connections, {"ABREV"}).front();
    for (std::uint32_t recno : connections.VisibleRecords()) {
        const std::string number(StripBlanks(Value(connections, recno, abrev)));
        int n = 0;
        // A blank or non-numeric abbreviation fails here, and the connection is then treated as
        // ordinary.
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), n);
        const bool isNumber = parsed.ec == std::errc() && n >= 0;
        // The number is the connection's place in the model. The range is tested before the
        // access, so a table with more connections than the model holds lists the extra ones as
        // ordinary.
        const bool isFlexible = isNumber && static_cast<size_t>(n) < m.Connections.size()
                                && m.Connections[static_cast<size_t>(n)].kind != 0;
        EntityListEntry e;
        e.texts = {isFlexible ? flexibleLabel : ordinaryLabel, number};
        // The lookup goes by the text and not by the parsed number, so it must be written alike in
        // both tables apart from blanks around it.
        e.lines = LinesOf(isFlexible ? flexible : ordinary, number);
        out.push_back(std::move(e));
    }
    return {};
}

// ---- The structure lists ----------------------------------------------------------------

namespace {

struct StructureInfo {
    const char* table;
    // The field of asig.dbf whose text must equal the entity's abbreviation for a line to be
    // listed under it.
    const char* lineKey;
    const char* titleKey;
    const char* titleText;
};

const StructureInfo& InfoOf(StructureKind kind)
{
    // Indexed by the value of the kind without a range check, so the rows must stand in the order
    // of StructureKind, with one row for each value.
    static const StructureInfo kInfo[] = {
        {"Prof.dbf", "PROF", "SListaProf", "Lista de profesores"},
        {"Grup.dbf", "GRUP", "SListaGrup", "Lista de grupos"},
        {"Aula.dbf", "AULA0", "SListaAulas", "Lista de aulas"},
    };
    return kInfo[static_cast<size_t>(kind)];
}

// The subject's name starts in the narrow first column and runs on under the second, whose field
// is "" so that nothing prints over it. Reading needs only the fields, which is why it can pass a
// host that is not the real one.
std::vector<ColumnDef> StructureColumns(Host& host)
{
    return {
        {"SUBJECTNAME", host.Translate("SNum", "Nº"), 4},
        {"", host.Translate("SAsig", "Asig."), 26},
        {"GRUP", host.Translate("SGrupo", "Grupo"), 8},
        {"PROF", host.Translate("SProf", "Prof."), 8},
        {"ROOMS", host.Translate("SAula", "Aula"), 20},
        {"NHORAS", Utf8ToCp1252("NºH"), 3},
        {"SESI", host.Translate("SSesiones", "Sesiones"), 8},
        {"NALUM", "NALUM", 4},
        {"TIPO", "TIPO", 3},
        {"NCON", "NCon", 3},
        {"NCONFLEX", "NConFlex", 3},
        {"NIVELCON", "NivCon", 3},
        {"SESICON", host.Translate("SSesiones", "Sesiones") + host.Translate("SCon", "Con"), 8},
    };
}

} // namespace

EntityListLayout StructureListLayout(StructureKind kind, const FontRecord& screenFont, TextMeasure& measure, Host& host)
{
    const StructureInfo& info = InfoOf(kind);
    EntityListLayout layout;
    layout.title = host.Translate(info.titleKey, info.titleText);
    layout.font = Sized(screenFont, kTextPoints, 0);
    const FontRecord bold = Sized(screenFont, kEntityPoints, FontBold);
    const double o = measure.Width(bold, "O");
    // With a bold "O" of 8 pixels the abbreviation reaches from 5 to 85, and the name starts at 95
    // with 400 pixels.
    layout.entityLabels = {MakeListLabel({}, bold, 5, 4, 10 * o, 0), MakeListLabel({}, bold, 5 + 10 * o + 10, 4, 50 * o, 0)};
    LayOut(layout, StructureColumns(host), measure);
    // The subject's name runs on under the second title.
    if (layout.columns.size() > 1)
        layout.columns[0].data.width = layout.columns[1].data.left + layout.columns[1].data.width - layout.columns[0].data.left;
    return layout;
}

dbf::Result ReadStructureList(DataMod& dm, StructureKind kind, const std::string& index,
                              std::vector<EntityListEntry>& out)
{
    out.clear();
    const StructureInfo& info = InfoOf(kind);
    dbf::Cursor entities(dm.Engine()), lines(dm.Engine()), subjects(dm.Engine());
    // When a named index fails, the table is opened once more without it; if that fails too, the
    // first error is the one returned.
    if (dbf::Result r = OpenOwn(entities, info.table, index); !r) {
        // An index the table lost is no reason not to print: the record order.
        if (index.empty() || !OpenOwn(entities, info.table))
            return r;
    }
    if (dbf::Result r = OpenOwn(lines, "asig.DBF"); !r)
        return r;
    if (dbf::Result r = OpenOwn(subjects, "NomAsg.DBF"); !r)
        return r;
    std::map<std::string, std::string, std::less<>> subjectNames;
    const std::vector<int> subjectFields = FieldIndexes(subjects, {"ABREV", "NOMBRE"});
    // Of several subjects with the same abbreviation the first in the table gives the name, as
    // emplace does not replace an entry.
    for (std::uint32_t recno : subjects.VisibleRecords())
        subjectNames.emplace(std::string(StripBlanks(Value(subjects, recno, subjectFields[0]))),
                             Value(subjects, recno, subjectFields[1]));
    // Blank rooms and keys list no line.
    LinesByKey byKey = ReadLines(lines, info.lineKey, StructureColumns(Host::Null()), &subjectNames);
    // Otherwise an entity with a blank abbreviation would list every line whose key field is
    // blank.
    byKey.erase(std::string());

    // The last four serve the groups, and NOMBRE the teachers and rooms; those a table lacks are
    // -1 and read as empty.
    const std::vector<int> fields = FieldIndexes(entities, {"ABREV", "NOMBRE", "TURNO", "NIVEL", "CURSO", "GRUPO"});
    for (std::uint32_t recno : entities.VisibleRecords()) {
        EntityListEntry e;
        const std::string abbreviation = Value(entities, recno, fields[0]);
        std::string name;
        if (kind == StructureKind::Groups) {
            // A group is named by four fields two blanks apart: "T", "2", "B" and "A" give "T  2
            // B  A". An empty field still adds its blanks.
            name = Value(entities, recno, fields[2]);
            for (int f : {fields[3], fields[4], fields[5]})
                name += "  " + Value(entities, recno, f);
        } else {
            name = Value(entities, recno, fields[1]);
        }
        // In the order of the two entity labels that StructureListLayout makes.
        e.texts = {abbreviation, name};
        e.lines = LinesOf(byKey, abbreviation);
        out.push_back(std::move(e));
    }
    return {};
}

// For a page that shows none of the three lists, `kind` keeps the value it had, so the caller must
// test the result before using it.
bool StructureKindOfPage(const std::string& page, StructureKind& kind)
{
    if (page == "TabProfes")
        kind = StructureKind::Teachers;
    else if (page == "TabGrupos")
        kind = StructureKind::Groups;
    else if (page == "TabAulas")
        kind = StructureKind::Rooms;
    else
        return false;
    return true;
}

} // namespace zw
