#pragma once

// The teachers, groups and rooms of the model and their working tables
// prof.dbf, grup.dbf and aula.dbf. One scheme serves the three kinds: the
// writer empties the table (the solution windows let go of it meanwhile) and
// appends one row per used slot, with the pseudo row "*" (ID 29998) of the
// undetermined teachers or rooms when that option is on; the table reader
// copies every row whose ID names a slot into it and runs the kind's checks;
// the record reader copies the current row of the kind's main cursor into
// one slot. PREF, CUAD1 and CUAD2 are written from the model and never read
// back: the distribution code and the condition grid live in the model.

#include <cstdint>

#include "model/model.h"
#include "platform/dbf/dbf_types.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"

namespace zw {

// ABREV and NOMBRE of the pseudo rows.
inline constexpr const char* kPseudoTeacherName = "***Asig. con Prof. indeterminado***";
inline constexpr const char* kPseudoRoomName = "***Asig. con Aula indeterminada***";

// The main cursor (TablaProf, TablaGrup, TablaAula) and the look-up cursor
// of a kind.
dbf::Cursor& ResourceCursor(DataMod& dm, ResourceKind kind);
dbf::Cursor& ResourceListCursor(DataMod& dm, ResourceKind kind);
ResourceTable& ResourcesOf(Model& m, ResourceKind kind);

// Fails, writing nothing, when the table cannot be emptied or opened; fails
// after writing the rest when a row could not be written whole.
dbf::Result WriteResourceTable(Model& m, DataMod& dm, DataFrameServices& frame, ResourceKind kind);
// Needs the main cursor open: fails, leaving the model as it was, when it
// is closed or its pending edit cannot be posted. An empty group table
// changes nothing; an empty teacher or room table empties the count.
dbf::Result ReadResourceTable(Model& m, DataMod& dm, DataFrameServices& frame, ResourceKind kind);
// Slot `id` (ignored unless 0 <= id < the kind's limit) from the current
// row of the main cursor.
void ReadResourceRecord(Model& m, DataMod& dm, DataFrameServices& frame, ResourceKind kind, int32_t id);

inline dbf::Result WriteProfTable(Model& m, DataMod& dm, DataFrameServices& f)
{
    return WriteResourceTable(m, dm, f, ResourceKind::Teacher);
}
inline dbf::Result WriteGrupTable(Model& m, DataMod& dm, DataFrameServices& f)
{
    return WriteResourceTable(m, dm, f, ResourceKind::Group);
}
inline dbf::Result WriteAulaTable(Model& m, DataMod& dm, DataFrameServices& f)
{
    return WriteResourceTable(m, dm, f, ResourceKind::Room);
}
inline dbf::Result ReadProfTable(Model& m, DataMod& dm, DataFrameServices& f)
{
    return ReadResourceTable(m, dm, f, ResourceKind::Teacher);
}
inline dbf::Result ReadGrupTable(Model& m, DataMod& dm, DataFrameServices& f)
{
    return ReadResourceTable(m, dm, f, ResourceKind::Group);
}
inline dbf::Result ReadAulaTable(Model& m, DataMod& dm, DataFrameServices& f)
{
    return ReadResourceTable(m, dm, f, ResourceKind::Room);
}
inline void ReadProfRecord(Model& m, DataMod& dm, DataFrameServices& f, int32_t id)
{
    ReadResourceRecord(m, dm, f, ResourceKind::Teacher, id);
}
inline void ReadGrupRecord(Model& m, DataMod& dm, DataFrameServices& f, int32_t id)
{
    ReadResourceRecord(m, dm, f, ResourceKind::Group, id);
}
inline void ReadAulaRecord(Model& m, DataMod& dm, DataFrameServices& f, int32_t id)
{
    ReadResourceRecord(m, dm, f, ResourceKind::Room, id);
}

} // namespace zw
