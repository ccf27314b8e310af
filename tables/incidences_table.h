#pragma once

// The incidences table inciden.dbf: at most one row per subject assignment
// (NASIG, the assignment's index) with the text of what a generation run
// could not do for it (TEXTO, Windows-1252, at most 200 characters), found
// through the tag NASIG.
//
// The generation engine writes its incidences through an interface of its
// own; `TableIncidenceSink<Interface>` implements that interface over this
// table, so that the working tables need not depend on the engine: the
// program instantiates it with the engine's interface.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;

inline constexpr std::string_view kIncidencesTable = "inciden.dbf";
inline constexpr int kIncidenceTextWidth = 200;

class IncidencesTable {
public:
    // A cursor of its own on inciden.dbf in the start folder, closed. Close
    // it before the working tables are rebuilt: an open table cannot be
    // re-created.
    explicit IncidencesTable(DataMod& dm);

    // Opens the table in NASIG order (nothing when it is open).
    dbf::Result Open();
    void Close();
    bool Active() const { return cursor_.Active(); }
    // Removes every row (before a run); the table may be open or closed.
    dbf::Result Empty();

    // Opens the table when it is closed. False too when it cannot be opened
    // (LastError says why).
    bool HasIncidence(int32_t assignment);
    // Appends a row; the text is cut to 200 characters. False with
    // LastError when the table cannot be opened or the row not stored.
    bool AddIncidence(int32_t assignment, std::string_view text);

    // Every row in NASIG order (ties in the order they were added), the
    // texts without the column's trailing blanks; the cursor stays on its
    // row. Opens the table when it is closed; empty when it cannot be
    // opened (LastError says why).
    std::vector<std::pair<int32_t, std::string>> Rows();

    const std::string& LastError() const { return lastError_; }
    dbf::Cursor& Cursor() { return cursor_; }

private:
    DataMod& dm_;
    dbf::Cursor cursor_;
    std::string lastError_;
};

// The engine's incidence interface implemented over the table. `Interface`
// declares as virtual functions `bool HasIncidence(int32_t)`, `void
// AddIncidence(int32_t, std::string_view)`, `void Clear()` and
// `ListRows()`, whose result is a container of rows that can be built as
// {assignment, text}.
template <class Interface>
class TableIncidenceSink final : public Interface {
public:
    using RowList = decltype(std::declval<Interface&>().ListRows());

    explicit TableIncidenceSink(IncidencesTable& table) : table_(table) {}
    bool HasIncidence(int32_t assignment) override { return table_.HasIncidence(assignment); }
    void AddIncidence(int32_t assignment, std::string_view text) override { table_.AddIncidence(assignment, text); }
    // Empties inciden.dbf (a run starts).
    void Clear() override { (void)table_.Empty(); }
    // The rows of inciden.dbf in ascending assignment order.
    RowList ListRows() override
    {
        RowList rows;
        for (auto& [assignment, text] : table_.Rows())
            rows.push_back({assignment, std::move(text)});
        return rows;
    }

private:
    IncidencesTable& table_;
};

} // namespace zw
