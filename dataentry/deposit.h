#pragma once

// The deposit table Deposito.dbf: the scratch table in the folder of the
// working tables that holds the rows of the last cut, copy, suppress or
// replicate, with the structure of the table they came from. It stays in
// the folder between commands and between runs; the next command that fills
// it makes it again when the structure it needs differs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"

namespace zw {

inline constexpr const char* kDepositTableName = "Deposito.dbf";

// Two tables have the same shape when they have as many fields and, at every
// position, the same type, width and decimals; names are not compared, so a
// row passes from one to the other by position.
bool SameShape(const dbf::Cursor& a, const dbf::Cursor& b);

// Copies every field value of the current row of `source` into the row
// `target` is editing or inserting, by position (as many fields as the
// source has). Fails naming the field when a value does not fit.
dbf::Result CopyRowValues(dbf::Cursor& source, dbf::Cursor& target);

class DepositTable {
public:
    explicit DepositTable(dbf::Engine& engine) : engine_(engine) {}
    ~DepositTable();
    DepositTable(const DepositTable&) = delete;
    DepositTable& operator=(const DepositTable&) = delete;

    // Prepares the deposit for filling from `current`: in the database of
    // `current`, made anew with its fields (no index) unless the file there
    // already has its shape, emptied and opened.
    dbf::Result Prepare(dbf::Cursor& current);
    // Whether the deposit (the file left by an earlier command, opened when
    // it is not) has the shape of `current` (DepositMatchesTable).
    bool Matches(dbf::Cursor& current);
    // Adds a copy of the current row of `source` at the end, posted.
    dbf::Result Append(dbf::Cursor& source);
    // The rows it holds, in the order they were put in.
    std::vector<uint32_t> Rows();
    // The open deposit (Prepare or a successful Matches opens it).
    dbf::Cursor* Table() { return table_.get(); }
    void Close();

private:
    dbf::Result OpenIn(const std::string& database);

    dbf::Engine& engine_;
    std::unique_ptr<dbf::Cursor> table_;
};

} // namespace zw
