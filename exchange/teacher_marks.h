#pragma once

// The working-table rows the attendance export and the e-mail read: the
// teachers as their dialogs list them, in record order, each with a mark,
// and the subject assignments. Marks are kept by record number (record number - 1 into
// 1000 marks, the teacher capacity), so that they follow the rows whatever
// order a grid shows them in; every mark is set when a dialog opens.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace zw {

class DataMod;

struct TeacherRow {
    int64_t recno = 0;       // 1-based record number in the table
    std::string ABREV, NOMBRE, DEPART, EMAIL;   // Windows-1252, trailing blanks removed
};

// The rows of the teachers' working table in record order; empty when it
// cannot be opened.
std::vector<TeacherRow> ReadTeacherRows(DataMod& dm);

struct AssignmentRow {
    std::string PROF, GRUP, ASIG;   // Windows-1252, trailing blanks removed
};

// The rows of the subject assignments' working table in record order.
std::vector<AssignmentRow> ReadAssignmentRows(DataMod& dm);

class TeacherMarks {
public:
    TeacherMarks() { SetAll(true); }

    // A record number outside 1..1000 is never marked.
    bool Marked(int64_t recno) const;
    void Toggle(int64_t recno);
    void SetAll(bool marked);

private:
    std::array<uint8_t, MaxTeachers> marks_{};
};

} // namespace zw
