#pragma once

// Windows-1252 texts of records and language files as the widgets show them,
// and back.

#include <string>
#include <string_view>

#include <QString>

#include "platform/codepage.h"

namespace zw {

inline QString FromCp1252(std::string_view text)
{
    return QString::fromStdString(Cp1252ToUtf8(text));
}

inline std::string ToCp1252(const QString& text)
{
    return Utf8ToCp1252(text.toStdString());
}

// Whether `text` comes back whole from Windows-1252 (a character it lacks
// would be kept as "?").
inline bool KeptInCp1252(const QString& text)
{
    return FromCp1252(ToCp1252(text)) == text;
}

} // namespace zw
