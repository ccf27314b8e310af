#pragma once

// The one-line description of a session that the run banners, the incidences
// and the manual move check show.

#include <cstdint>
#include <string>

namespace zw {

struct Model;

inline constexpr size_t kSessionDescriptionSize = 56;

// 56 Windows-1252 characters, blank-filled: subject abbreviation at 0, group
// at 11, teacher at 22, room at 33, length in placement units ("%1.1f") at
// 44, TIPO at 50, connection number at 53. Empty for a filler or an index
// that names no session.
std::string DescribeSession(const Model& m, int32_t session);

} // namespace zw
