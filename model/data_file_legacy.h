#pragma once

// Data files of the older format letters. Letters 'H' to 'R' have the
// sections of the current format in the same order with other record sizes
// (some sections absent); this file gives each record's layout and turns it
// into a current record. Letters '2' to 'G' have a 15-integer header and
// fewer sections, and are read here whole. Nothing here writes: a file read
// in an older layout is saved in the current one.
//
// Also the helpers the current reader and the older ones share.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "model/data_file.h"
#include "model/model.h"

namespace zw {

// Record sizes of a file of the letters 'H' to 'S' (0: section absent).
struct SectionLayout {
    size_t subjectName = 0;
    size_t resource = 0;
    size_t subjectAssignment = 0;
    size_t subjectTeacherRow = 0;
    size_t departmentLine = 0;
    size_t session = 0;
    bool grids = false;          // connection grid images follow the headers
    bool olderCellTexts = false; // cell texts name their resources by abbreviation
};

// The layout of a letter from 'H' to 'S'; every size 0 for another letter.
SectionLayout LayoutOfLetter(char letter);

// One record of a file of `letter` ('H' to 'S'), `in` exactly the layout's
// size, into a current record (the rest of which keeps its empty values).
// `slot` is the record's table position.
void ReadSubjectNameOf(Model& m, char letter, std::span<const char> in, int32_t slot, SubjectName& r);
void ReadResourceOf(char letter, std::span<const char> in, ResourceKind kind, Resource& r);
void ReadSubjectAssignmentOf(char letter, std::span<const char> in, SubjectAssignment& r);
void ReadSubjectTeacherRowOf(char letter, std::span<const char> in, SubjectTeacherRow& r);
void ReadDepartmentLineOf(char letter, std::span<const char> in, DepartmentLine& r);
void ReadSessionOf(char letter, std::span<const char> in, Session& r);
// Letter 'H' names the resources by abbreviation; they are looked up in
// the tables already read.
void ReadCellTextOf(Model& m, char letter, std::span<const char, 148> in, CellText& r);

// Letters '2' to 'G': the size of the file the header announces (nothing
// after it is read).
size_t OlderDataFileSize(const DataFileHeader& header);
// Letters '2' to 'G': whether every section the header announces is there.
HeaderCheck CheckOlderSections(std::span<const char> bytes, const DataFileHeader& header);
// Letters '2' to 'G': reads the sections into the emptied model, whose
// parameters and counts are those of the header. False after a failure that
// was shown to the user.
bool ReadOlderSections(Model& m, std::span<const char> bytes, const DataFileHeader& header);

// Converts the model's names, abbreviations, distribution codes and the
// data comment from the OEM code page (850) to Windows-1252, in place.
void OemNamesToAnsi(Model& m);

// ---- Shared with the current reader ------------------------------------------------

// A record index of a table with `limit` slots, or one of the two
// sentinels; anything else reads as none (29999).
int32_t CheckIndex(int32_t v, int limit);
// The indices and connection numbers of a line, checked as above.
void CheckAssignmentIndices(SubjectAssignment& a);
void CheckSubjectTeacherRow(SubjectTeacherRow& r);

// Every teacher in use gives its department to the pick list; a blank one
// becomes "-" (in the teacher too). With `addDash`, an empty pick list then
// gets the row "-".
void FillDepartmentPickList(Model& m, bool addDash);

// Every non-empty line of the used cell texts among `texts` goes to the
// cell-text pick list.
void AddCellTextPickLines(Model& m, std::span<const CellText> texts);

// The options the subject lines switch on (alternative and undetermined
// rooms, undetermined teachers, flexible connections, half periods); with
// `findRooms` each line's room is first found again from its rooms.
void SettleLineOptions(Model& m, bool findRooms);

// The stored sessions 0..LastSession before they are placed (every `next`
// must lie in 0..LastSession): a cell outside the week becomes -1, a length
// running past the end of the day is cut there, a length of one half-slot
// switches half periods on, and a session whose links lead into a ring
// without coming back becomes a ring of its own. The result holds, for every
// session, the lowest index of its ring.
std::vector<int32_t> SettleStoredSessions(Model& m);
// Puts the settled sessions into the emptied occupancy grids in index order
// (the meter shows the progress). A ring that meets another one in a
// group's or a teacher's grid, or finds no room capacity left, is taken out
// whole and stays unplaced.
void PlaceStoredSessions(Model& m, const std::vector<int32_t>& ring);

} // namespace zw
