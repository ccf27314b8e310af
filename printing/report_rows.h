#pragma once

// The rows of a resource kind's working table as the reports and the
// clipboard copy walk them: in the order of the index that the data
// module's table of that kind uses (the order the data-entry grid shows),
// with the fields the reports print. Texts are Windows-1252.

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace zw {

class DataMod;

struct ReportRow {
    int32_t id = kNone;
    std::string ABREV, NOMBRE, DEPART, TUTOR, TURNO, NIVEL, CURSO, GRUPO;
};

// The working table of the kind ("prof", "grup", "aula") read through a
// cursor of its own in the index order of the data module's cursor of that
// kind. Empty when the table cannot be opened.
std::vector<ReportRow> ReadReportRows(DataMod& dm, ResourceKind kind);
// The same rows from the model itself, records 0..count-1 in index order
// (for callers without working tables).
std::vector<ReportRow> ReportRowsFromModel(const Model& m, ResourceKind kind);
// The teacher's name of a tutor abbreviation through the teachers' table
// (index ABREV); empty when none.
std::string TutorNameFromTable(DataMod& dm, const std::string& abbreviation);
// The same name from the model's teachers, for a print without working
// tables: the teacher whose abbreviation is the tutor's (trailing blanks
// aside); empty when none.
std::string TutorNameFromModel(const Model& m, const std::string& abbreviation);
// The departments of the departments table (Depart.dbf, column DEP) in the
// order of its index, without trailing blanks; empty rows left out.
std::vector<std::string> DepartmentNames(DataMod& dm);

} // namespace zw
