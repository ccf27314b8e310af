/*
 * Builds snapshots of files and compares them by content. Bytes already read give the size and
 * digest, and a stat made afterwards adds time, owner and inode; without bytes the stat alone
 * fills the stamp. Two further functions turn a stamp's time and owner into text.
 */
#include "platform/file_stamp.h"

#include <ctime>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace zw {

namespace {

uint64_t Digest(std::string_view bytes)
{
    uint64_t digest = 14695981039346656037ull;   // 64-bit FNV-1a
    for (const char c : bytes) {
        // Through unsigned char, so that a byte such as 0x80 is not sign-extended into the upper
        // bits of the digest.
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    return digest;
}

// The time, owner and inode of `path` into `stamp`; false when there is no
// such file (or it cannot be looked at).
bool TakeStat(const std::string& path, FileStamp& stamp)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.owner = static_cast<unsigned>(st.st_uid);
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    // A stamp with bytes keeps their count: the file may have changed size between the read and
    // this stat, and size must match digest.
    if (!stamp.readable)
        stamp.size = static_cast<uint64_t>(st.st_size);
    return true;
}

} // namespace

FileStamp StampOfBytes(std::string_view bytes, const std::string& path)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.readable = true;
    stamp.size = bytes.size();
    stamp.digest = Digest(bytes);
    // The result is ignored: with no path, or a file gone since, the stamp still exists and its
    // time stays 0.
    TakeStat(path, stamp);
    return stamp;
}

FileStamp StampOfRead(const std::string& path, const std::optional<std::string>& bytes)
{
    if (bytes)
        return StampOfBytes(*bytes, path);
    FileStamp stamp;
    stamp.exists = TakeStat(path, stamp);
    return stamp;
}

FileStamp StampOfFile(const std::string& path, size_t maxBytes)
{
    return StampOfRead(path, ReadRegularFile(path, maxBytes));
}

bool SameContent(const FileStamp& a, const FileStamp& b)
{
    if (a.exists != b.exists)
        return false;
    if (!a.exists)
        return true;
    if (a.readable != b.readable)
        return false;
    if (a.readable)
        return a.size == b.size && a.digest == b.digest;
    // Neither file was read, so both digests are 0 and only the stat data can tell them apart.
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.device == b.device && a.inode == b.inode;
}

std::string LocalTimeText(const FileStamp& stamp)
{
    if (stamp.modifiedNs == 0)
        return {};
    const std::time_t seconds = static_cast<std::time_t>(stamp.modifiedNs / 1000000000);
    std::tm local {};
    if (!::localtime_r(&seconds, &local))
        return {};
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return std::string(text, n);
}

std::optional<std::string> OtherOwnerOf(const FileStamp& stamp)
{
    if (!stamp.exists || !stamp.owner || *stamp.owner == static_cast<unsigned>(::geteuid()))
        return std::nullopt;
    // Holds the strings that `entry` points into, so the name is copied out before returning.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(*stamp.owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name);
    return std::to_string(*stamp.owner);
}

} // namespace zw
