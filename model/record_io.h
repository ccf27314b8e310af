#pragma once

// The byte images of the records that the data file stores, written and read
// field by field at their fixed offsets (little-endian). Pointer slots of the
// images are written as 0 and ignored on reading; unused bytes are written as
// 0. Every text field read gets its terminator: the last byte of a char[n]
// is set to NUL whatever the file holds, and a written text field always
// ends with a NUL too.
//
// The readers take a span of exactly the image size, so that a caller cuts
// the record out of the file bytes (`bytes.subspan(pos).first<Size>()`) after
// checking that it is there.

#include <cstddef>
#include <span>

#include "model/model.h"
#include "model/records.h"

namespace zw {

inline constexpr size_t SubjectNameImageSize = 136;
inline constexpr size_t ResourceImageSize = 628;
inline constexpr size_t SubjectAssignmentImageSize = 524;
inline constexpr size_t SubjectTeacherRowImageSize = 204;
inline constexpr size_t DepartmentLineImageSize = 564;
inline constexpr size_t ConnectionHeaderImageSize = 32;
inline constexpr size_t ConnectionCellImageSize = 24;
inline constexpr size_t SessionImageSize = 104;
inline constexpr size_t CellTextImageSize = 148;
inline constexpr size_t ResourceNoteImageSize = 308;

void WriteImage(const SubjectName& r, std::span<char, SubjectNameImageSize> out);
void ReadImage(std::span<const char, SubjectNameImageSize> in, SubjectName& r);

// The names and description areas are laid out by kind: a group's names area
// holds TURNO, NIVEL, CURSO, GRUPO and TUTOR, each with its own terminator,
// and the rest of an area beyond the kind's fields is unused (0). The
// occupancy grid belongs to the table and is not touched.
void WriteImage(const Resource& r, ResourceKind kind, std::span<char, ResourceImageSize> out);
void ReadImage(std::span<const char, ResourceImageSize> in, ResourceKind kind, Resource& r);

void WriteImage(const SubjectAssignment& r, std::span<char, SubjectAssignmentImageSize> out);
void ReadImage(std::span<const char, SubjectAssignmentImageSize> in, SubjectAssignment& r);

void WriteImage(const SubjectTeacherRow& r, std::span<char, SubjectTeacherRowImageSize> out);
void ReadImage(std::span<const char, SubjectTeacherRowImageSize> in, SubjectTeacherRow& r);

void WriteImage(const DepartmentLine& r, std::span<char, DepartmentLineImageSize> out);
void ReadImage(std::span<const char, DepartmentLineImageSize> in, DepartmentLine& r);

// The header only: colours, fill style, kind, rows and columns. Reading
// leaves the connection's assignment list and grid as they are (the caller
// decides what to do with them); writing stores `columns` as the header
// holds it (the data-file writer stores the cut column count).
void WriteImage(const Connection& r, std::span<char, ConnectionHeaderImageSize> out);
void ReadImage(std::span<const char, ConnectionHeaderImageSize> in, Connection& r);

void WriteImage(const ConnectionCell& r, std::span<char, ConnectionCellImageSize> out);
void ReadImage(std::span<const char, ConnectionCellImageSize> in, ConnectionCell& r);

// Only the fixed and marked flags are written; the search's own flag is not.
void WriteImage(const Session& r, std::span<char, SessionImageSize> out);
void ReadImage(std::span<const char, SessionImageSize> in, Session& r);

void WriteImage(const CellText& r, std::span<char, CellTextImageSize> out);
void ReadImage(std::span<const char, CellTextImageSize> in, CellText& r);

void WriteImage(const ResourceNote& r, std::span<char, ResourceNoteImageSize> out);
void ReadImage(std::span<const char, ResourceNoteImageSize> in, ResourceNote& r);

} // namespace zw
