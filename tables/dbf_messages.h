#pragma once

// The failures of the dBase layer as the user reads them: each code has its
// message key with a Spanish default, so that the language file translates
// it; the file or table it names and the system's reason are put in.

#include <string>

#include "model/host.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

// The text of a failure (Windows-1252); a failure without a code shows its
// own message.
std::string DbfErrorText(Host& host, const dbf::Result& failure);

} // namespace zw
