#pragma once

// Zip archives over libzip, for the online store: an archive written from
// members held in memory, and the members an archive is expected to hold
// read back, never anything else. A member name that could reach outside
// the folder it is extracted to (absolute, "..", a backslash, a drive, a
// control character) makes the whole archive refused.

#include <cstddef>
#include <functional>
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
    TooManyMembers,// the archive holds more members than the caller allows
    NotAccepted,   // an expected member's own first bytes refuse it (`Expected::extent`, `name`)
    Cancelled,     // the caller's progress callback asked to stop
};

// Why a member is damaged, for the message.
enum class Damage {
    None,
    Unreadable,    // libzip could not read it (`detail` holds its words)
    Checksum,      // its bytes do not match their checksum
    Longer,        // it holds more bytes than the archive declares
    Shorter,       // it ends before the size the archive declares
    Encrypted,     // it is encrypted
};

struct ReadResult {
    ReadProblem problem = ReadProblem::None;
    std::string name;
    std::string detail;
    Damage damage = Damage::None;
    bool ok() const { return problem == ReadProblem::None; }
};

// The size a member's own first bytes give it (a data file's header):
// More (read up to `bytes` and ask again; `whole` when the member ended),
// Size (it holds from `bytes` to `most` bytes), Refused (not what it
// should be).
struct Extent {
    enum class Kind { More, Size, Refused };
    Kind kind = Kind::Refused;
    size_t bytes = 0;
    size_t most = 0;
};
using ExtentOf = std::function<Extent(std::string_view head, bool whole)>;

// A member to read and the most bytes it may hold; with `extent`, its own
// first bytes are read first and say how large it may be.
struct Expected {
    std::string name;
    size_t maxBytes = 0;
    ExtentOf extent = {};
};

struct ReadOptions {
    // The most members the archive may hold, counted from every end record
    // libzip will look at (a false one in the comment too), before libzip
    // reads a directory: an archive that announces more costs no more
    // memory than one within the limit.
    size_t maxMembers = 1000;
    // Called now and then while members inflate; false cancels.
    std::function<bool()> progress = {};
};

// Reads the members named in `expected` (matched without regard to ASCII
// case) into `out`, in the order of `expected`, with the names of
// `expected`; each must be stored as a file (a symbolic link is refused,
// never read as the path it holds). Members of other names are passed
// over. Every member's size is checked against its limit before any is
// read, and a member is read by what it really inflates to, never by the
// size the archive declares: a member that holds more or less than it
// declares is damaged. A member with an `extent` is refused as soon as its
// first bytes refuse it, or give it a size its declared one is not
// (larger: bytes that are no part of it; smaller: cut short), so that it
// never inflates past what it really is. Nothing is put in `out` unless
// every expected member was read whole.
ReadResult ReadExpectedMembers(const std::string& archive, const std::vector<Expected>& expected,
                               std::vector<Member>& out, const ReadOptions& options = {});
// The same with one limit for every member.
ReadResult ReadExpectedMembers(const std::string& archive, const std::vector<std::string>& expected,
                               size_t maxBytesEach, std::vector<Member>& out);

} // namespace zw::zip
