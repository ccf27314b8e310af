#pragma once

// The two pick lists the data file readers fill, over the working tables:
// the departments (Depart.dbf, column DEP, tag DEP) and the cell-text lines
// (textocel.dbf, column TEXTO, tag TEXTO). A value is added unless a row
// already holds it (texts are compared as stored, cut to the column width).
//
// `TablePickListServices<Services>` implements the pick-list part of the
// data file's services interface with it; the main window derives from that
// for the rest. The data module's cursors on the two tables
// are opened on first use and left open, so that a data file with thousands
// of cell texts does not reload the table for each line.

#include <string>
#include <string_view>

#include "platform/dbf/dbf_cursor.h"

namespace zw {

class DataMod;

class TablePickLists {
public:
    explicit TablePickLists(DataMod& dm) : dm_(dm) {}

    // `department` and `line` are Windows-1252 texts.
    void AddDepartment(std::string_view department);
    // True when the departments table holds no row (or cannot be opened).
    bool DepartmentsEmpty();
    void AddCellTextLine(std::string_view line);

    // The last failure to open a table or store a row ("" when none).
    const std::string& LastError() const { return lastError_; }

private:
    void Add(dbf::Cursor& table, std::string_view field, std::string_view value);

    DataMod& dm_;
    std::string lastError_;
};

// The data file's services with their pick lists over the tables. `Services`
// declares the three functions below as virtual.
template <class Services>
class TablePickListServices : public Services {
public:
    explicit TablePickListServices(DataMod& dm) : lists_(dm) {}
    void AddDepartment(std::string_view department) override { lists_.AddDepartment(department); }
    bool DepartmentsEmpty() override { return lists_.DepartmentsEmpty(); }
    void AddCellTextLine(std::string_view line) override { lists_.AddCellTextLine(line); }
    TablePickLists& PickLists() { return lists_; }

private:
    TablePickLists lists_;
};

} // namespace zw
