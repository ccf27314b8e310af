#pragma once

// What a file held when the program read or wrote it, to tell later whether
// another program has replaced it since: whether it was there, its size and
// a digest of its bytes. Its time and owner come along for the messages
// that name who changed it and when; a file only touched (a new time, the
// same bytes) has not changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zw {

struct FileStamp {
    bool exists = false;
    // The bytes were read whole (size and digest are theirs); false for a
    // file there that could not be read (no permission, larger than the
    // reader takes, not a regular file), which is then known by its size,
    // time and inode alone.
    bool readable = false;
    uint64_t size = 0;
    uint64_t digest = 0;
    int64_t modifiedNs = 0;       // last modification, nanoseconds since the epoch (0: not known)
    std::optional<unsigned> owner;   // the file's owner (uid), when known
    uint64_t device = 0, inode = 0;
};

// The stamp of a file that holds `bytes`: its size and digest; the time,
// owner and inode are those of `path` now ("" or a file that cannot be
// looked at: none).
FileStamp StampOfBytes(std::string_view bytes, const std::string& path = {});
// The stamp of `path` as it stands: read whole when it is a regular file of
// at most `maxBytes` bytes; `exists` false when there is no such file.
FileStamp StampOfFile(const std::string& path, size_t maxBytes);
// The stamp of `path` given what a read of it gave (`bytes`, nothing when
// it could not be read): no second read.
FileStamp StampOfRead(const std::string& path, const std::optional<std::string>& bytes);

// True when the two stamps are of the same content: both absent, both read
// with the same size and digest, or both unreadable and the same file
// untouched (size, time and inode).
bool SameContent(const FileStamp& a, const FileStamp& b);

// The modification time of a stamp in local time, "dd/mm/yyyy hh:mm:ss";
// "" when not known.
std::string LocalTimeText(const FileStamp& stamp);

// The owner of a stamped file by name (UTF-8; its number where the system
// has no name for it) when it is another user than this program's; nothing
// otherwise, or when not known.
std::optional<std::string> OtherOwnerOf(const FileStamp& stamp);

} // namespace zw
