#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zw {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// `name` inside `folder` ("" for the current folder).
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder == "/")
        return "/" + name;
    return folder + "/" + name;
}

// The entry of `folder` whose name equals `name` without regard to case; the
// exact name first, then the first match in name order (so the answer does
// not depend on the order the file system lists entries in).
std::string MatchEntry(const std::string& folder, const std::string& name)
{
    if (Exists(Join(folder, name)))
        return name;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    if (ec)
        return {};
    std::vector<std::string> found;
    for (const fs::directory_entry& e : it) {
        std::string entry = e.path().filename().string();
        if (EqualNoCase(entry, name))
            found.push_back(std::move(entry));
    }
    if (found.empty())
        return {};
    return *std::min_element(found.begin(), found.end());
}

std::vector<std::string> Components(std::string_view path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        const size_t j = path.find('/', i);
        const size_t end = j == std::string_view::npos ? path.size() : j;
        if (end > i)
            parts.emplace_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

// Resolves every component of `path`; with `lastMayBeMissing` the last one is
// kept as given when no entry matches it.
std::string Resolve(const std::string& path, bool lastMayBeMissing)
{
    if (path.empty())
        return {};
    if (Exists(path))
        return path;
    const bool absolute = path.front() == '/';
    std::string current = absolute ? "/" : "";
    const std::vector<std::string> parts = Components(path);
    if (parts.empty())
        return absolute ? "/" : std::string();
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        const bool last = k + 1 == parts.size();
        if (part == "." || part == "..") {
            current = Join(current, part);
            continue;
        }
        std::string match = MatchEntry(current, part);
        if (match.empty()) {
            if (last && lastMayBeMissing)
                match = part;
            else
                return {};
        }
        current = Join(current, match);
    }
    if (!path.empty() && path.back() == '/' && current != "/")
        current += '/';
    return current;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return std::nullopt;
    std::string bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    return bytes;
}

namespace {

bool WriteAtomically(const std::string& path, std::string_view bytes, const unsigned* permissions);

} // namespace

bool AtomicWriteFile(const std::string& path, std::string_view bytes)
{
    return WriteAtomically(path, bytes, nullptr);
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, unsigned permissions)
{
    return WriteAtomically(path, bytes, &permissions);
}

namespace {

bool WriteAtomically(const std::string& path, std::string_view bytes, const unsigned* permissions)
{
    if (path.empty())
        return false;
    std::string temp = path + ".tmpXXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    // Keep the permissions of the file being replaced; a new file gets the
    // usual ones for a document (the temporary file starts as 0600).
    struct stat old {};
    if (permissions)
        ok = fchmod(fd, static_cast<mode_t>(*permissions & 07777)) == 0;
    else if (stat(path.c_str(), &old) == 0)
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    else {
        const mode_t mask = umask(0);
        umask(mask);
        ok = fchmod(fd, 0666 & ~mask) == 0;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    // Make the rename itself durable (best effort: some file systems refuse).
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

} // namespace

std::string FindPathNoCase(const std::string& path)
{
    return Resolve(path, false);
}

std::string ResolvePathForWriting(const std::string& path)
{
    return Resolve(path, true);
}

// ---- Windows-style path parts --------------------------------------------------

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t NameStart(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]) || path[i - 1] == ':')
            return i;
    }
    return 0;
}

size_t ExtStart(std::string_view path)
{
    const size_t name = NameStart(path);
    for (size_t i = path.size(); i > name; --i) {
        if (path[i - 1] == '.')
            return i - 1;
    }
    return path.size();
}

} // namespace

PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        parts.drive = std::string(path.substr(0, 2));
        pos = 2;
    }
    const size_t name = std::max(NameStart(path), pos);
    const size_t ext = std::max(ExtStart(path), name);
    parts.folder = std::string(path.substr(pos, name - pos));
    parts.name = std::string(path.substr(name, ext - name));
    parts.ext = std::string(path.substr(ext));
    return parts;
}

std::string ExtractFilePath(std::string_view path)
{
    return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileName(std::string_view path)
{
    return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path)
{
    return std::string(path.substr(ExtStart(path)));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    std::string out(path.substr(0, ExtStart(path)));
    out += ext;
    return out;
}

std::string ToNativePath(std::string_view path)
{
    std::string out;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        pos = 2;
    out.reserve(path.size() - pos);
    for (size_t i = pos; i < path.size(); ++i)
        out += path[i] == '\\' ? '/' : path[i];
    return out;
}

} // namespace zw
