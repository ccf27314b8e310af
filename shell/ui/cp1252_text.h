#pragma once

// Windows-1252 texts of records and language files as the widgets show them,
// and back; and the boxes that feed such texts, which refuse what the file
// could not keep.

#include <string>
#include <string_view>

#include <QString>

#include "platform/codepage.h"

class QLineEdit;

namespace zw {

class Host;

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

// Why a Windows-1252 field of `width` characters (0: no limit) cannot hold
// `text`: the message naming the characters Windows-1252 lacks, or saying
// how many characters fit; empty when it holds it whole.
QString Cp1252Refusal(Host& host, const QString& text, int width);

// Makes `edit` refuse what such a field cannot hold: a key or a paste that
// would put in a character Windows-1252 lacks, or more than `width`
// characters, leaves the text as it was, and a note at the box says why.
void RefuseTextTheFileLoses(QLineEdit& edit, int width, Host& host);

} // namespace zw
