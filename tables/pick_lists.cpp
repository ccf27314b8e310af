/*
 * Adds texts to two lookup tables, leaving out those already present. Both public adders pass
 * through Add, which opens the table, selects the tag, cuts the text to the column and searches
 * before it appends. Failures are not returned; their message waits in LastError.
 */
#include "tables/pick_lists.h"

#include "tables/data_module.h"

namespace zw {

void TablePickLists::Add(dbf::Cursor& table, std::string_view field, std::string_view value)
{
    if (value.empty())
        return;
    if (dbf::Result r = table.Open(); !r) {
        lastError_ = r.message();
        return;
    }
    // One string names both the field and its tag. A cursor already on that tag is not switched
    // again, and FindKey below searches through it.
    if (table.IndexName().empty() || !dbf::SameName(table.IndexName(), field))
        if (dbf::Result r = table.SetIndex(field); !r) {
            lastError_ = r.message();
            return;
        }
    dbf::Field f = table.FieldByName(field);
    if (!f) {
        lastError_ = "the table " + table.Path() + " has no field " + std::string(field);
        return;
    }
    // Searched as it would be stored: cut to the column.
    const std::string key(value.substr(0, static_cast<size_t>(f.Size())));
    if (table.FindKey(key))
        return;
    if (!table.Append() || !table.FieldByName(field).SetAsString(key) || !table.Post()) {
        lastError_ = table.LastError();
        table.Cancel();
    }
}

void TablePickLists::AddDepartment(std::string_view department) { Add(dm_.TablaDepart, "DEP", department); }

bool TablePickLists::DepartmentsEmpty()
{
    if (dbf::Result r = dm_.TablaDepart.Open(); !r) {
        lastError_ = r.message();
        return true;
    }
    return dm_.TablaDepart.TableRowCount() == 0;
}

void TablePickLists::AddCellTextLine(std::string_view line) { Add(dm_.TablaTextosCelda, "TEXTO", line); }

} // namespace zw
