#pragma once

// The filters of the subject lines (asig.dbf) that the data-entry frame
// applies: the lines of one teacher, group, room or connection under the
// record panels, and the combo filter of the line tab. Each is a structured
// predicate of the dBase layer, built from the values; a value is never
// pasted into filter text, so a quote in an abbreviation filters as the
// abbreviation it is.

#include <array>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/dbf/dbf_filter.h"

namespace zw {

// The lines of a teacher: PROF equal to the abbreviation ("*" gives the
// lines of the undetermined teacher).
dbf::Predicate TeacherLinesFilter(std::string_view abbreviation);
// The lines of a group: GRUP equal to the abbreviation.
dbf::Predicate GroupLinesFilter(std::string_view abbreviation);
// The lines whose only room is this one, in whichever of AULA0 to AULA4 it
// stands, the other four empty; for the pseudo room "*" the lines that name
// several rooms (AULAN 29998).
dbf::Predicate RoomLinesFilter(std::string_view abbreviation);
// The lines of a connection, by its three-digit text: NCONFLEX for a
// flexible connection, NCON for an ordinary one.
dbf::Predicate ConnectionLinesFilter(std::string_view connectionText, bool flexible);
// What the page filters with when its entity table has no row: no line.
dbf::Predicate NoLinesFilter(std::string_view field);

// The combo filter of the line tab: one equality per combo whose text,
// trimmed of blanks and control characters, is not empty, in the order
// ASIG, PROF, GRUP, AULA0 and the connection; the connection's text is read
// as a number 1 to 999 and compared with NCONFLEX when that connection is
// flexible, NCON otherwise (anything else adds nothing). `any` tells whether
// a clause was added.
struct ComboFilter {
    dbf::Predicate predicate;
    bool any = false;
};
ComboFilter BuildComboFilter(const Model& m, const std::array<std::string, 5>& texts);

// A text trimmed of blanks and control characters at both ends.
std::string TrimmedFilterText(std::string_view text);

} // namespace zw
