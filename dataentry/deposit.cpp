/*
 * Fills and reads back a scratch table whose columns mirror, position by position, those of the
 * table the rows come from. Prepare must succeed before a new set of rows is added with Append: it
 * keeps a file of the right shape or creates one, then empties it. Matches only opens and
 * compares, so rows left earlier stay for Rows to list. These methods share the one cursor in
 * table_, which is replaced when the database changes.
 */
#include "dataentry/deposit.h"

#include "platform/dbf/dbf_types.h"

namespace zw {

namespace {

bool SameField(const dbf::FieldLayout& a, const dbf::FieldLayout& b)
{
    return a.type == b.type && a.width == b.width && a.decimals == b.decimals && a.typeChar == b.typeChar;
}

} // namespace

bool SameShape(const dbf::Cursor& a, const dbf::Cursor& b)
{
    // Two closed cursors do not match either; the field counts are compared first so that the loop
    // never asks b for a field it lacks.
    if (!a.Active() || !b.Active() || a.FieldCount() != b.FieldCount())
        return false;
    for (int i = 0; i < a.FieldCount(); ++i)
        if (!SameField(a.FieldDefAt(i), b.FieldDefAt(i)))
            return false;
    return true;
}

dbf::Result CopyRowValues(dbf::Cursor& source, dbf::Cursor& target)
{
    const int fields = source.FieldCount();
    // A wider target is accepted: with 4 source fields and 6 target fields, the last 2 are left
    // untouched.
    if (fields > target.FieldCount())
        return dbf::Result::Fail("the row has more fields than the table it goes into");
    for (int i = 0; i < fields; ++i) {
        const dbf::Field from = source.FieldAt(i);
        const dbf::Field to = target.FieldAt(i);
        // Values travel as text. A failure leaves the earlier fields already written, so the
        // caller has to cancel the row, as Append does.
        if (!to.SetAsString(from.AsString()))
            return dbf::Result::Fail("the value of " + from.Name() + " does not fit " + to.Name() + ": " +
                                     target.LastError());
    }
    return {};
}

DepositTable::~DepositTable() { Close(); }

void DepositTable::Close()
{
    if (table_)
        table_->Close();
    table_.reset();
}

dbf::Result DepositTable::OpenIn(const std::string& database)
{
    if (table_ && table_->Active() && table_->DatabaseName() == database)
        return {};
    Close();
    auto t = std::make_unique<dbf::Cursor>(engine_, database, kDepositTableName);
    if (dbf::Result r = t->Open(); !r)
        return r;
    table_ = std::move(t);
    return {};
}

bool DepositTable::Matches(dbf::Cursor& current)
{
    if (!current.Active())
        return false;
    if (!table_ || !table_->Active() || table_->DatabaseName() != current.DatabaseName()) {
        if (!engine_.TableExists(current.DatabaseName(), kDepositTableName))
            return false;
        if (!OpenIn(current.DatabaseName()))
            return false;
    }
    return SameShape(*table_, current);
}

dbf::Result DepositTable::Prepare(dbf::Cursor& current)
{
    if (!current.Active())
        return dbf::Result::Fail("the table the rows come from is not open");
    const std::string database = current.DatabaseName();
    if (!Matches(current)) {
        // Matches may have left the unsuitable file open; it is released before a table of the
        // same name is created.
        Close();
        dbf::TableDef def;
        for (int i = 0; i < current.FieldCount(); ++i)
            def.fields.push_back(current.FieldDefAt(i));
        if (dbf::Result r = engine_.CreateTable(database, kDepositTableName, def); !r)
            return r;
    }
    if (dbf::Result r = OpenIn(database); !r)
        return r;
    if (dbf::Result r = engine_.EmptyTable(database, kDepositTableName); !r)
        return r;
    // A file that another program changed in between is not trusted.
    if (!SameShape(*table_, current))
        return dbf::Result::Fail(std::string(kDepositTableName) + " could not be given the table's structure");
    table_->First();
    return {};
}

dbf::Result DepositTable::Append(dbf::Cursor& source)
{
    if (!table_ || !table_->Active())
        return dbf::Result::Fail(std::string(kDepositTableName) + " is not open");
    if (!table_->Append())
        return table_->LastResult().ok() ? dbf::Result::Fail("a row could not be added to the deposit")
                                         : table_->LastResult();
    if (dbf::Result r = CopyRowValues(source, *table_); !r) {
        table_->Cancel();
        return r;
    }
    if (!table_->Post()) {
        // The reason is copied before Cancel, which could replace it; a result that reads ok is
        // exchanged for a failure so that the lost row is still reported.
        const dbf::Result failure = table_->LastResult();
        table_->Cancel();
        return failure.ok() ? dbf::Result::Fail("a row could not be stored in the deposit") : failure;
    }
    return {};
}

std::vector<uint32_t> DepositTable::Rows()
{
    if (!table_ || !table_->Active())
        return {};
    return table_->VisibleRecords();
}

} // namespace zw
