#pragma once

// File helpers for the engine: whole-file reads, atomic writes, and path
// lookup that ignores the case of each name, as the files the program works
// with were named on a case-insensitive file system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace zw {

// Why a file could not be read or written.
struct FileError {
    enum class Kind {
        None,
        Missing,       // the file (reading) or its folder (writing) does not exist
        NotRegular,    // a folder, a device, a pipe or a socket
        TooLarge,      // larger than the caller's limit
        ReadOnly,      // a file that may not be written
        System,        // see `code`
    };
    Kind kind = Kind::None;
    int code = 0;      // the errno of the step that failed (System; also set for the others when known)
};

// Reads a whole regular file as bytes; nothing when it cannot be opened or
// read, or names a folder, a device, a pipe or a socket (which are never
// read, so that a device that never ends or a pipe nobody writes to cannot
// hold the program).
std::optional<std::string> ReadWholeFile(const std::string& path);
// The same, refusing a file of more than `maxBytes` bytes; `error` (when
// given) says why nothing was read.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, FileError* error = nullptr);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. False when any step failed; the old file is then
// left whole, the temporary file removed and errno names the failure. The
// path is taken as it is: use ResolvePathForWriting first to replace a file
// whose name differs in case.
// - A file that is replaced keeps its permissions; a new file gets those of
//   a new document under the user's umask.
// - A symbolic link is followed: its target is replaced and the link stays.
// - A file that may not be written (no write permission) is refused, and so
//   is anything but a regular file.
// - Temporary files of this naming ("<name>.tmp" and six letters or digits)
//   that an interrupted save left beside the file are removed once the file
//   has been replaced.
bool AtomicWriteFile(const std::string& path, std::string_view bytes);
// True when `entry` is the name of such a temporary file of `name`.
bool IsTempFileOf(std::string_view entry, std::string_view name);
bool AtomicWriteFile(const std::string& path, std::string_view bytes, FileError& error);
// The same, and the file gets the `permissions` given (for example 0600 for
// a file that holds a password), whatever the file it replaces had.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions);
bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions, FileError& error);

// True when the two paths name the same file: the same existing file (also
// through links), or, when a file does not exist yet, the same path once its
// folders are resolved.
bool SameFile(const std::string& a, const std::string& b);

// The existing file or folder that `path` names, whatever the case of each of
// its components; the exact path wins when it exists. Empty when there is
// none. An empty path gives empty; a relative path stays relative.
std::string FindPathNoCase(const std::string& path);

// `path` with its folders resolved without regard to case and its last
// component as found (any case) or, when there is no such file yet, as given.
// Empty when a folder of it does not exist. For files about to be written.
std::string ResolvePathForWriting(const std::string& path);

// A path taken apart into the four parts the program names files by:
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
