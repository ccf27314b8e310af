#include "model/data_file_legacy.h"

#include <algorithm>
#include <cstring>

#include "model/record_io.h"

namespace zw {

SectionLayout LayoutOfLetter(char letter)
{
    SectionLayout l;
    if (letter != CurrentFormatLetter)
        return l;
    l.subjectName = SubjectNameImageSize;
    l.resource = ResourceImageSize;
    l.subjectAssignment = SubjectAssignmentImageSize;
    l.subjectTeacherRow = SubjectTeacherRowImageSize;
    l.departmentLine = DepartmentLineImageSize;
    l.session = SessionImageSize;
    l.grids = true;
    return l;
}

void ReadSubjectNameOf(Model&, char, std::span<const char> in, int32_t, SubjectName& r)
{
    ReadImage(in.first<SubjectNameImageSize>(), r);
}

void ReadResourceOf(char, std::span<const char> in, ResourceKind kind, Resource& r)
{
    ReadImage(in.first<ResourceImageSize>(), kind, r);
}

void ReadSubjectAssignmentOf(char, std::span<const char> in, SubjectAssignment& r)
{
    ReadImage(in.first<SubjectAssignmentImageSize>(), r);
}

void ReadSubjectTeacherRowOf(char, std::span<const char> in, SubjectTeacherRow& r)
{
    ReadImage(in.first<SubjectTeacherRowImageSize>(), r);
}

void ReadDepartmentLineOf(char, std::span<const char> in, DepartmentLine& r)
{
    ReadImage(in.first<DepartmentLineImageSize>(), r);
}

void ReadSessionOf(char, std::span<const char> in, Session& r)
{
    ReadImage(in.first<SessionImageSize>(), r);
}

void ReadCellTextOf(Model&, char, std::span<const char, 148> in, CellText& r)
{
    ReadImage(in, r);
}

HeaderCheck CheckOlderSections(std::span<const char>, const DataFileHeader&)
{
    return HeaderCheck::Incompatible;
}

bool ReadOlderSections(Model&, std::span<const char>, const DataFileHeader&)
{
    return false;
}

void OemNamesToAnsi(Model&) {}

} // namespace zw
