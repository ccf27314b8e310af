#pragma once

// Zip archives over libzip, for the online store: an archive written from
// members held in memory, and the members an archive is expected to hold
// read back, never anything else. A member name that could reach outside
// the folder it is extracted to (absolute, "..", a backslash, a drive, a
// control character) makes the whole archive refused.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zw::zip {

struct Member {
    std::string name;    // the name in the archive (a bare file name here)
    std::string bytes;
};

// Writes an archive of `members` (deflated) to `path`, replacing a file
// there only once the archive is whole. False with the reason in `error`.
bool WriteArchive(const std::string& path, const std::vector<Member>& members, std::string& error);

// True when a member name stays inside the folder it is extracted to.
bool SafeMemberName(std::string_view name);

enum class ReadProblem {
    None,
    CannotOpen,    // not a zip archive, damaged or unreadable (`detail`)
    UnsafeName,    // a member name that would leave the folder (`name`)
    Missing,       // an expected member is not there (`name`)
    NotAFile,      // an expected member stored as a symbolic link, a folder or a device (`name`)
    TooLarge,      // an expected member larger than the limit (`name`)
    Damaged,       // an expected member cannot be read whole: CRC, truncation, encryption (`name`, `detail`)
};

struct ReadResult {
    ReadProblem problem = ReadProblem::None;
    std::string name;
    std::string detail;
    bool ok() const { return problem == ReadProblem::None; }
};

// A member to read and the most bytes it may hold.
struct Expected {
    std::string name;
    size_t maxBytes = 0;
};

// Reads the members named in `expected` (matched without regard to ASCII
// case) into `out`, in the order of `expected`, with the names of
// `expected`; each must be stored as a file (a symbolic link is refused,
// never read as the path it holds). Members of other names are passed
// over. Every member's size is checked against its limit before any is
// read, and a member is read by what it really inflates to, never by the
// size the archive declares: a member that holds more or less than it
// declares is damaged. Nothing is put in `out` unless every expected
// member was read whole.
ReadResult ReadExpectedMembers(const std::string& archive, const std::vector<Expected>& expected,
                               std::vector<Member>& out);
// The same with one limit for every member.
ReadResult ReadExpectedMembers(const std::string& archive, const std::vector<std::string>& expected,
                               size_t maxBytesEach, std::vector<Member>& out);

} // namespace zw::zip
