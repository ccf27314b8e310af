#pragma once

// File helpers for the engine: whole-file reads, atomic writes, and path
// lookup that ignores the case of each name, as the files the program works
// with were named on a case-insensitive file system.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace zw {

// Reads a whole file as bytes; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. False when any step failed; the old file is then
// left whole and the temporary file removed. The path is taken as it is: use
// ResolvePathForWriting first to replace a file whose name differs in case.
bool AtomicWriteFile(const std::string& path, std::string_view bytes);
// The same, and the file gets the `permissions` given (for example 0600 for
// a file that holds a password), whatever the file it replaces had.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions);

// The existing file or folder that `path` names, whatever the case of each of
// its components; the exact path wins when it exists. Empty when there is
// none. An empty path gives empty; a relative path stays relative.
std::string FindPathNoCase(const std::string& path);

// `path` with its folders resolved without regard to case and its last
// component as found (any case) or, when there is no such file yet, as given.
// Empty when a folder of it does not exist. For files about to be written.
std::string ResolvePathForWriting(const std::string& path);

// A path taken apart the way the original's file-name functions do:
// drive ("C:" or empty), folder (with its trailing separator, may be empty),
// name without extension, and extension (with its dot, may be empty).
// Both '\\' and '/' separate folders.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string ext;
};
PathParts SplitPath(std::string_view path);

// The folder of `path` with its trailing separator ("" when it has none).
std::string ExtractFilePath(std::string_view path);
// The last component of `path` (name and extension).
std::string ExtractFileName(std::string_view path);
// The extension of `path` with its dot, "" when the name has none.
std::string ExtractFileExt(std::string_view path);
// `path` with its extension replaced by `ext` (which carries its dot, or is
// empty to remove it).
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// A Windows-style path with backslashes turned into slashes and a drive
// letter dropped, for use on this system.
std::string ToNativePath(std::string_view path);

} // namespace zw
