/*
 * Copies rows of two working tables into plain structs and keeps one mark per teacher. Both
 * readers run a cursor of their own over the table, from the first record to the end, and close it
 * before they return. A teacher's row carries its 1-based record number, the number Marked and
 * Toggle take.
 */
#include "exchange/teacher_marks.h"

#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// A field's text without its trailing blanks.
std::string Value(dbf::Cursor& c, std::string_view field)
{
    // FieldText fills `s` first; TrimRight then works on that local copy.
    std::string s = FieldText(c, field);
    return TrimRight(s);
}

bool InRange(int64_t recno)
{
    // Keeps `recno - 1` within `marks_`: 1 gives index 0, MaxTeachers the last one.
    return recno >= 1 && recno <= MaxTeachers;
}

} // namespace

std::vector<TeacherRow> ReadTeacherRows(DataMod& dm)
{
    std::vector<TeacherRow> rows;
    dbf::Cursor c(dm.Engine(), dm.TablaProf.DatabaseName(), dm.TablaProf.TableName());
    if (!c.Open())
        return rows;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next()) {
        TeacherRow r;
        r.recno = c.RecNo() + 1;   // the cursor counts from 0
        r.ABREV = Value(c, "ABREV");
        r.NOMBRE = Value(c, "NOMBRE");
        r.DEPART = Value(c, "DEPART");
        r.EMAIL = Value(c, "EMAIL");
        rows.push_back(std::move(r));
    }
    c.Close();
    return rows;
}

std::vector<AssignmentRow> ReadAssignmentRows(DataMod& dm)
{
    std::vector<AssignmentRow> rows;
    dbf::Cursor c(dm.Engine(), dm.TablaAsig.DatabaseName(), dm.TablaAsig.TableName());
    // A table that cannot be opened reads as one without rows.
    if (!c.Open())
        return rows;
    for (bool more = c.First(); more && !c.Eof(); more = c.Next())
        rows.push_back({Value(c, "PROF"), Value(c, "GRUP"), Value(c, "ASIG")});
    c.Close();
    return rows;
}

bool TeacherMarks::Marked(int64_t recno) const
{
    return InRange(recno) && marks_[static_cast<size_t>(recno - 1)] != 0;
}

void TeacherMarks::Toggle(int64_t recno)
{
    // SetAll stores 1 or 0, so the XOR flips between those two.
    if (InRange(recno))
        marks_[static_cast<size_t>(recno - 1)] ^= 1;
}

void TeacherMarks::SetAll(bool marked)
{
    marks_.fill(marked ? 1 : 0);
}

} // namespace zw
