#pragma once

// The weights table over the dBase file confgen.DBF, read and written through
// a cursor of the table layer (the data module's cursor on the file, opened by
// its owner).

#include "generation/weights_table.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

// The definition of confgen.DBF, for whoever creates the file.
dbf::TableDef WeightsTableDefinition();

class DbfWeightsTable : public WeightsTable {
public:
    // `cursor` must outlive this object; a closed cursor reads as an empty
    // table and takes no rows.
    explicit DbfWeightsTable(dbf::Cursor& cursor) : cursor_(cursor) {}

    int RowCount() const override;
    WeightsRow Row(int i) const override;
    int CurrentIndex() const override;
    bool MoveTo(int i) override;
    bool Append(const WeightsRow& row) override;
    bool Update(int i, const WeightsRow& row) override;
    bool Remove(int i) override;

private:
    dbf::Cursor& cursor_;
};

} // namespace zw
