#pragma once

// The rebuild of the working tables: every table of the start folder deleted
// and created anew, empty, from its layout (tables/schema.h), with the empty
// twins of the subject lines, teachers, groups and rooms, the Import folder
// seeded with copies of the model tables it lacks, and Import/Asig brought to
// the import layout.
//
// It runs at start-up and whenever the data set is replaced, after the
// caller has closed every window that holds one of these tables; it closes
// the data module's cursors itself and opens none again.

#include <string>

#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;

// Re-creates every working table and twin, seeds Import and Import/Asig, and
// creates the weights table when it is missing. A table that cannot be
// deleted or created does not stop the others; the result then fails and
// names each table that could not be made, so that no caller takes the set
// for complete.
dbf::Result RebuildWorkTables(DataMod& dm);

// Re-creates the subject-line table asig.dbf alone, empty. Closes the data
// module's cursors on it first; any other cursor open on it makes the call
// fail.
dbf::Result CreateAsigTable(DataMod& dm);

// Copies the bytes of `source` into `destination`, creating or replacing it
// whole (the old file stays as it was when the copy fails). Both names are
// looked up without regard to case. Fails with a message when the source
// cannot be read or the destination cannot be written.
dbf::Result CopyFileBytes(const std::string& destination, const std::string& source);

} // namespace zw
