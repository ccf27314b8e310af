#include "tables/incidences_table.h"

#include "tables/data_module.h"

namespace zw {

IncidencesTable::IncidencesTable(DataMod& dm)
    : dm_(dm), cursor_(dm.Engine(), dm.Database.name, std::string(kIncidencesTable), "NASIG")
{
}

dbf::Result IncidencesTable::Open()
{
    dbf::Result r = cursor_.Open();
    if (!r)
        lastError_ = r.message();
    return r;
}

void IncidencesTable::Close() { cursor_.Close(); }

dbf::Result IncidencesTable::Empty()
{
    dbf::Result r = dm_.EmptyTable(cursor_);
    if (!r)
        lastError_ = r.message();
    return r;
}

bool IncidencesTable::HasIncidence(int32_t assignment)
{
    if (!Open())
        return false;
    return cursor_.FindKey(std::to_string(assignment));
}

bool IncidencesTable::AddIncidence(int32_t assignment, std::string_view text)
{
    if (!Open())
        return false;
    if (!cursor_.Append()) {
        lastError_ = cursor_.LastError();
        return false;
    }
    const bool ok = cursor_.FieldByName("NASIG").SetAsInteger(assignment) &&
                    cursor_.FieldByName("TEXTO").SetAsString(text.substr(0, kIncidenceTextWidth));
    if (!ok) {
        cursor_.Cancel();
        lastError_ = "the incidence of line " + std::to_string(assignment) + " does not fit the table";
        return false;
    }
    if (!cursor_.Post()) {
        lastError_ = cursor_.LastError();
        cursor_.Cancel();
        return false;
    }
    return true;
}

} // namespace zw
