/*
 * Holds two kinds of shared state behind function-local statics, the overview rows and the last
 * sort key with its filling flag, and the table logic around them. The list helpers read a cursor
 * through its ID and ABREV fields, where an abbreviation of "*" marks the pseudo-row. The report
 * helpers all start from one constant table that ties a report key to a component name and a
 * DataMod cursor. A title sort passes through that table, is checked for sortability, sets the
 * index and then records the key that ReportTitleSorted later compares.
 */
#include "solution/frame_state.h"

#include <cstdlib>
#include <cstring>

#include "tables/data_module.h"

namespace zw {

OverviewRows& OverviewRowList()
{
    static OverviewRows rows;
    return rows;
}

namespace {

// Only trailing spaces are cut, so a padded "*  " compares equal to "*" while leading spaces still
// count.
std::string TrimmedAbrev(dbf::Cursor& table)
{
    std::string s = table.FieldByName("ABREV").AsString();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Changes the letters a to z only, whatever the locale; accented bytes pass through unchanged.
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The member pointer lets the constant table name a cursor before there is a DataMod;
// ReportTableOf applies it to the instance it is given.
struct ReportEntry {
    std::string_view key;
    std::string_view table;
    dbf::Cursor DataMod::*member;
};

constexpr ReportEntry kReports[] = {
    {"sincolocar", "TablaSinColocar", &DataMod::TablaSinColocar},
    {"colocadas", "TablaColocadas", &DataMod::TablaColocadas},
    {"fijas", "TablaFijas", &DataMod::TablaFijas},
    {"libres", "TablaReasig", &DataMod::TablaReasig},
    {"marcadas", "TablaMarcadas", &DataMod::TablaMarcadas},
    {"nopref", "TablaNoPref", &DataMod::TablaNoPref},
    {"noprohib", "TablaNoProhib", &DataMod::TablaNoProhib},
    {"noalter", "TablaNoAlter", &DataMod::TablaNoAlter},
    {"infoprof", "TablaInfoProf", &DataMod::TablaInfoProf},
    {"profdisp", "TablaProfDisp", &DataMod::TablaProfDisp},
    {"aulasdisp", "TablaAulasDisp", &DataMod::TablaAulasDisp},
};

// The match is exact and case-sensitive. The pointer refers to a static array, so it stays valid
// for the whole run.
const ReportEntry* FindReport(std::string_view key)
{
    for (const ReportEntry& e : kReports) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

} // namespace

// With `limit` 3 and the IDs 2, 0, 5 in list order, `rows` starts 2, 0, -1 and `count` is 2: the 5
// is dropped without leaving a gap. An inactive table gives an empty result.
void BuildOverviewRows(dbf::Cursor& table, int32_t limit, bool skipStar, OverviewRows& out)
{
    out.rows.fill(-1);
    out.count = 0;
    if (!table.Active())
        return;
    const dbf::Bookmark mark = table.GetBookmark();
    table.DisableControls();
    for (bool ok = table.First(); ok && !table.Eof(); ok = table.Next()) {
        if (skipStar && TrimmedAbrev(table) == "*")
            continue;
        const int64_t id = table.FieldByName("ID").AsInteger();
        if (id >= 0 && id < limit && out.count < kOverviewRowLimit)
            out.rows[static_cast<size_t>(out.count++)] = static_cast<int32_t>(id);
    }
    // The old position is restored while the controls are still disabled, so they do not follow
    // the walk through the table.
    if (table.BookmarkValid(mark))
        table.GotoBookmark(mark);
    table.EnableControls();
}

void SkipPseudoRow(dbf::Cursor& table, bool backward)
{
    if (!table.Active() || table.RecordCount() <= 1 || TrimmedAbrev(table) != "*")
        return;
    if (backward) {
        table.Prior();
        if (table.Bof() || TrimmedAbrev(table) == "*")
            table.Next();
        // The step back can land on the pseudo-row itself, so it is tested again and left in the
        // same direction; the forward branch below does the mirror image.
        if (TrimmedAbrev(table) == "*")
            table.Next();
        return;
    }
    table.Next();
    if (table.Eof() || TrimmedAbrev(table) == "*")
        table.Prior();
    if (TrimmedAbrev(table) == "*")
        table.Prior();
}

bool MoveListToId(dbf::Cursor& table, int32_t id)
{
    if (!table.Active() || id < 0)
        return false;
    const dbf::Field current = table.FieldByName("ID");
    if (!current)
        return false;
    // An empty table has no current row to compare, hence the test before the field is read. A
    // match here saves the scan.
    if (!table.IsEmpty() && current.AsInteger() == id)
        return true;
    const int field = current.Index();
    for (const uint32_t recno : table.VisibleRecords()) {
        const std::string value = table.ValueAt(recno, field);
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        // When strtol consumes nothing, `end` equals the start; without that test a blank ID would
        // read as 0 and match resource 0.
        if (end != value.c_str() && v == id)
            return table.GotoRecNo(recno);
    }
    return false;
}

int32_t ResourceIndexOfAbbrev(const ResourceTable& table, std::string_view abbrev)
{
    for (int32_t i = 0; i < table.Count; ++i) {
        const Resource* r = table.At(i);
        // The length is bounded by the array size, so an abbreviation that fills the array without
        // a terminator is still read correctly.
        if (r && std::string_view(r->ABREV, strnlen(r->ABREV, sizeof r->ABREV)) == abbrev)
            return i;
    }
    return 0;
}

dbf::Cursor* ReportTableOf(DataMod& dm, std::string_view reportName)
{
    const ReportEntry* e = FindReport(reportName);
    return e ? &(dm.*(e->member)) : nullptr;
}

std::string_view ReportTableName(std::string_view reportName)
{
    const ReportEntry* e = FindReport(reportName);
    return e ? e->table : std::string_view();
}

std::string& ReportSortKey()
{
    static std::string key;
    return key;
}

// For "profdisp", "L8" passes, while "L9" and "S1" do not. A name that is not a day letter
// followed by digits counts as an ordinary column and passes.
bool ReportFieldSortable(std::string_view reportName, std::string_view field)
{
    if (!FindReport(reportName))
        return false;
    if (reportName != "profdisp" && reportName != "aulasdisp")
        return true;
    static constexpr std::string_view kDays = "LMXJVSD";
    if (field.size() < 2 || kDays.find(field[0]) == std::string_view::npos)
        return true;   // NUM, PROF, NOMPROF, AULA, NOMAULA
    int period = 0;
    for (char c : field.substr(1)) {
        if (c < '0' || c > '9')
            return true;
        period = period * 10 + (c - '0');
    }
    return field[0] != 'S' && field[0] != 'D' && period <= 8;
}

bool SortReportByTitle(DataMod& dm, std::string_view reportName, std::string_view field)
{
    dbf::Cursor* table = ReportTableOf(dm, reportName);
    if (!table || !ReportFieldSortable(reportName, field))
        return false;
    if (table->Active())
        table->SetIndex(field);
    else
        table->SetIndexName(std::string(field));
    // The key joins component name and field, as in "TablaProfDispL3", so equal field names in two
    // reports stay distinct.
    ReportSortKey() = std::string(ReportTableName(reportName)) + std::string(field);
    return true;
}

bool ReportTitleSorted(std::string_view reportName, std::string_view field)
{
    const std::string_view table = ReportTableName(reportName);
    // Without this test an unknown report with an empty field would equal the key's initial empty
    // value and look sorted.
    if (table.empty())
        return false;
    return Upper(std::string(table) + std::string(field)) == Upper(ReportSortKey());
}

int& ReportFilling()
{
    static int filling = 0;
    return filling;
}

bool SolutionItemsEnabled(const Model& m)
{
    return m.SolutionExists && !m.DataErrors;
}

} // namespace zw
