/*
 * Stores and reads back the incidence rows through one cursor that the object keeps for itself.
 * HasIncidence, AddIncidence and Rows each call Open first, so callers need no set order, but the
 * table then stays open until Close. AddIncidence does not look for an existing row; a caller that
 * wants one row per assignment asks HasIncidence first. A failure leaves its message in
 * lastError_, which a later success does not clear.
 */
#include "tables/incidences_table.h"

#include <cmath>
#include <optional>

#include "platform/dbf/dbf_format.h"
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
    // The half-filled row is dropped here, so the cursor is not left in an insert.
    if (!ok) {
        cursor_.Cancel();
        lastError_ = "the incidence of line " + std::to_string(assignment) + " does not fit the table";
        return false;
    }
    if (!cursor_.Post()) {
        // The message is copied before Cancel, which works on the same cursor.
        lastError_ = cursor_.LastError();
        cursor_.Cancel();
        return false;
    }
    return true;
}

std::vector<std::pair<int32_t, std::string>> IncidencesTable::Rows()
{
    std::vector<std::pair<int32_t, std::string>> rows;
    if (!Open())
        return rows;
    const dbf::Field nasig = cursor_.FieldByName("NASIG");
    const dbf::Field texto = cursor_.FieldByName("TEXTO");
    if (!nasig || !texto) {
        lastError_ = "the incidences table has no NASIG or TEXTO field";
        return rows;
    }
    cursor_.Refresh();
    for (const std::uint32_t recno : cursor_.VisibleRecords()) {
        // The range test comes before the rounding, so the cast to int32_t cannot overflow; 3.6
        // would become 4.
        const std::optional<double> n = dbf::ParseNumber(cursor_.ValueAt(recno, nasig.Index()));
        // A row whose NASIG is blank or out of range names no assignment.
        if (!n || !std::isfinite(*n) || *n < -2147483648.0 || *n > 2147483647.0)
            continue;
        std::string text = cursor_.ValueAt(recno, texto.Index());
        // A text of blanks only ends up empty, but its row is still returned.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        rows.emplace_back(static_cast<int32_t>(std::lround(*n)), std::move(text));
    }
    return rows;
}

} // namespace zw
