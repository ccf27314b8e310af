/*
 * Fills the same row type from two sources: the working tables, through the data module's engine,
 * or the model's own records. The table readers open a cursor of their own, walk or search it and
 * close it before returning; a failed open gives an empty result, not an error. The model readers
 * go by record position and bound the count by the table's limit.
 */
#include "printing/report_rows.h"

#include <algorithm>
#include <span>

#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_resources.h"
#include "tables/data_module.h"

namespace zw {

namespace {

std::string Value(dbf::Cursor& c, std::string_view field)
{
    // A table without the column yields empty text, so ReadReportRows can ask a table of whichever
    // kind for the same eight fields.
    const dbf::Field f = c.FieldByName(field);
    if (!f)
        return {};
    std::string s = f.AsString();
    return TrimRight(s);
}

} // namespace

std::vector<ReportRow> ReadReportRows(DataMod& dm, ResourceKind kind)
{
    std::vector<ReportRow> rows;
    // Only the database, table and index names are taken from this cursor; First and Next move c
    // instead.
    const dbf::Cursor& source = ResourceCursor(dm, kind);
    dbf::Cursor c(dm.Engine(), source.DatabaseName(), source.TableName(), source.IndexName());
    if (!c.Open())
        return rows;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
        ReportRow r;
        const dbf::Field id = c.FieldByName("ID");
        r.id = id ? static_cast<int32_t>(id.AsInteger()) : kNone;
        r.ABREV = Value(c, "ABREV");
        r.NOMBRE = Value(c, "NOMBRE");
        r.DEPART = Value(c, "DEPART");
        r.TUTOR = Value(c, "TUTOR");
        r.TURNO = Value(c, "TURNO");
        r.NIVEL = Value(c, "NIVEL");
        r.CURSO = Value(c, "CURSO");
        r.GRUPO = Value(c, "GRUPO");
        rows.push_back(std::move(r));
    }
    c.Close();
    return rows;
}

std::vector<ReportRow> ReportRowsFromModel(const Model& m, ResourceKind kind)
{
    const ResourceTable& t = kind == ResourceKind::Teacher ? m.Teachers
                             : kind == ResourceKind::Group ? m.Groups
                                                           : m.Rooms;
    std::vector<ReportRow> rows;
    // A Count beyond the table's limit is cut to it, and a negative one gives no rows.
    const int32_t count = std::min(t.Count, t.Limit());
    for (int32_t i = 0; i < count; ++i) {
        const Resource& r = t[static_cast<size_t>(i)];
        ReportRow row;
        row.id = r.id;
        row.ABREV = std::string(TextOf(r.ABREV));
        // A group's NOMBRE stays empty here, as do the group fields of teachers and rooms.
        if (kind == ResourceKind::Group) {
            row.TURNO = std::string(TextOf(r.TURNO(), kTurnoSize));
            row.NIVEL = std::string(TextOf(r.NIVEL(), kNivelSize));
            row.CURSO = std::string(TextOf(r.CURSO(), kCursoSize));
            row.GRUPO = std::string(TextOf(r.GRUPO(), kGrupoSize));
            row.TUTOR = std::string(TextOf(r.TUTOR(), kTutorSize));
        } else {
            row.NOMBRE = std::string(TextOf(r.names));
            if (kind == ResourceKind::Teacher)
                row.DEPART = std::string(TextOf(r.DEPART(), kDepartSize));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string TutorNameFromTable(DataMod& dm, const std::string& abbreviation)
{
    dbf::Cursor c(dm.Engine(), dm.TablaProf.DatabaseName(), dm.TablaProf.TableName(), "ABREV");
    if (!c.Open())
        return {};
    std::string name;
    // An abbreviation that is not found and a table that does not open both come back as empty
    // text.
    if (c.FindKey(abbreviation))
        name = Value(c, "NOMBRE");
    c.Close();
    return name;
}

std::string TutorNameFromModel(const Model& m, const std::string& abbreviation)
{
    std::string_view wanted = abbreviation;
    while (!wanted.empty() && wanted.back() == ' ')
        wanted.remove_suffix(1);
    // A blank abbreviation ends here; otherwise it would match a teacher whose own abbreviation is
    // blank.
    if (wanted.empty())
        return {};
    const std::span<const Resource> records = m.Teachers.Records();
    // Clamped before the cast, since a negative Count would become a huge size_t.
    const size_t count = std::min(records.size(), static_cast<size_t>(std::clamp(m.Teachers.Count, 0, m.Teachers.Limit())));
    for (size_t i = 0; i < count; ++i) {
        std::string_view abbrev = TextOf(records[i].ABREV);
        while (!abbrev.empty() && abbrev.back() == ' ')
            abbrev.remove_suffix(1);
        // Case counts, and of teachers with the same abbreviation the first record wins.
        if (abbrev == wanted) {
            std::string name(TextOf(records[i].names));
            return TrimRight(name);
        }
    }
    return {};
}

std::vector<std::string> DepartmentNames(DataMod& dm)
{
    std::vector<std::string> names;
    dbf::Cursor c(dm.Engine(), dm.TablaDepart.DatabaseName(), dm.TablaDepart.TableName(), "DEP");
    if (!c.Open())
        return names;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
        std::string name = Value(c, "DEP");
        // Only empty names are dropped; a name that stands in two records is listed twice.
        if (!name.empty())
            names.push_back(std::move(name));
    }
    c.Close();
    return names;
}

} // namespace zw
