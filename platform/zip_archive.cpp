#include "platform/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "platform/ascii.h"

namespace zw::zip {

namespace {

std::string ErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

struct ArchiveDeleter {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDeleter>;

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// True when the member was stored as a file: an archive made on a Unix
// system keeps the member's file type, and a symbolic link (whose bytes are
// the path it points to), a folder or a device is not one. Other systems
// store no type: their members are files.
bool StoredAsFile(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return true;
    constexpr zip_uint32_t kTypeMask = 0170000, kRegular = 0100000;
    const zip_uint32_t type = (attributes >> 16) & kTypeMask;
    return type == 0 || type == kRegular;
}

// The most members libzip will read the directory of when it opens the
// archive at `path`; nothing when the file has no end record. libzip looks
// for the end record among the last 65535 + 42 bytes (a comment of at most
// 65535 bytes, the record and a Zip64 locator before it), tries every one
// it finds there, a false one in a comment too, and makes room for the
// members each announces: the announced count of a record with a Zip64
// locator just before it is the Zip64 record's (the classic one then
// holds 0xFFFF), else its own. The largest of them is what opening can
// cost; a Zip64 record that cannot be read counts as more than any limit.
std::optional<uint64_t> AnnouncedMembers(const std::string& path)
{
    constexpr size_t kEndRecord = 22, kLocator = 20, kZip64Record = 56;
    constexpr size_t kSearched = 65535 + kEndRecord + kLocator;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = std::ftell(f.get());
    if (size < static_cast<long>(kEndRecord))
        return std::nullopt;
    const long tail = std::min<long>(size, static_cast<long>(kSearched));
    std::string bytes(static_cast<size_t>(tail), '\0');
    if (std::fseek(f.get(), size - tail, SEEK_SET) != 0 || std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return std::nullopt;
    const auto u16 = [](const std::string& b, size_t at) {
        return static_cast<uint64_t>(static_cast<unsigned char>(b[at])) | static_cast<uint64_t>(static_cast<unsigned char>(b[at + 1])) << 8;
    };
    const auto u32 = [&](const std::string& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; };
    const auto u64 = [&](const std::string& b, size_t at) { return u32(b, at) | u32(b, at + 4) << 32; };
    const std::string endMagic("PK\x05\x06", 4), locatorMagic("PK\x06\x07", 4), zip64Magic("PK\x06\x06", 4);
    std::optional<uint64_t> most;
    for (size_t end = bytes.find(endMagic); end != std::string::npos && end + kEndRecord <= bytes.size();
         end = bytes.find(endMagic, end + 1)) {
        uint64_t members = std::max(u16(bytes, end + 8), u16(bytes, end + 10));
        if (end >= kLocator && bytes.compare(end - kLocator, 4, locatorMagic) == 0) {
            const uint64_t at = u64(bytes, end - kLocator + 8);
            std::string record(kZip64Record, '\0');
            if (static_cast<uint64_t>(size) < kZip64Record || at > static_cast<uint64_t>(size) - kZip64Record
                || std::fseek(f.get(), static_cast<long>(at), SEEK_SET) != 0
                || std::fread(record.data(), 1, record.size(), f.get()) != record.size()
                || record.compare(0, 4, zip64Magic) != 0)
                return std::numeric_limits<uint64_t>::max();
            members = std::max(u64(record, 24), u64(record, 32));
        }
        most = std::max(most.value_or(0), members);
    }
    return most;
}

} // namespace

bool SafeMemberName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t i = 0;
    while (i <= name.size()) {
        const size_t j = std::min(name.find('/', i), name.size());
        const std::string_view part = name.substr(i, j - i);
        if (part == "..")
            return false;
        i = j + 1;
    }
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    }
    return true;
}

bool WriteArchive(const std::string& path, const std::vector<Member>& members, std::string& error)
{
    int code = 0;
    zip_t* raw = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!raw) {
        error = ErrorText(code);
        return false;
    }
    Archive archive(raw);
    for (const Member& m : members) {
        if (!SafeMemberName(m.name)) {
            error = "member name " + m.name;
            return false;
        }
        zip_source_t* source = zip_source_buffer(archive.get(), m.bytes.data(), m.bytes.size(), 0);
        if (!source) {
            error = zip_strerror(archive.get());
            return false;
        }
        if (zip_file_add(archive.get(), m.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            error = zip_strerror(archive.get());
            return false;
        }
    }
    // libzip writes the archive beside the target and renames it over the
    // target only when the whole archive was written.
    if (zip_close(archive.get()) != 0) {
        error = zip_strerror(archive.get());
        return false;
    }
    (void)archive.release();
    return true;
}

ReadResult ReadExpectedMembers(const std::string& path, const std::vector<Expected>& expected,
                               std::vector<Member>& out, const ReadOptions& options)
{
    ReadResult r;
    const auto fail = [&r](ReadProblem problem, std::string name, std::string detail = {},
                           Damage damage = Damage::None) {
        r.problem = problem;
        r.name = std::move(name);
        r.detail = std::move(detail);
        r.damage = damage;
        return r;
    };
    // The member count first: libzip reads the whole directory it announces.
    if (const std::optional<uint64_t> announced = AnnouncedMembers(path); announced && *announced > options.maxMembers)
        return fail(ReadProblem::TooManyMembers, {}, std::to_string(*announced));
    int code = 0;
    zip_t* raw = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!raw)
        return fail(ReadProblem::CannotOpen, {}, ErrorText(code));
    Archive archive(raw);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<uint64_t>(count) > options.maxMembers)
        return fail(ReadProblem::TooManyMembers, {}, std::to_string(count));
    std::vector<std::optional<zip_uint64_t>> found(expected.size());
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name)
            return fail(ReadProblem::CannotOpen, {}, zip_strerror(archive.get()));
        if (!SafeMemberName(name))
            return fail(ReadProblem::UnsafeName, name);
        for (size_t k = 0; k < expected.size(); ++k) {
            if (!found[k] && EqualNoCase(name, expected[k].name))
                found[k] = static_cast<zip_uint64_t>(i);
        }
    }
    // Every member checked before any is read.
    std::vector<zip_uint64_t> declared(expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        const std::string& name = expected[k].name;
        if (!found[k])
            return fail(ReadProblem::Missing, name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), *found[k], 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail(ReadProblem::Damaged, name, zip_strerror(archive.get()), Damage::Unreadable);
        if (!StoredAsFile(archive.get(), *found[k]))
            return fail(ReadProblem::NotAFile, name);
        if (st.size > expected[k].maxBytes)
            return fail(ReadProblem::TooLarge, name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail(ReadProblem::Damaged, name, "encrypted", Damage::Encrypted);
        declared[k] = st.size;
    }
    std::vector<Member> read;
    for (size_t k = 0; k < expected.size(); ++k) {
        const std::string& name = expected[k].name;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), *found[k], 0));
        if (!file)
            return fail(ReadProblem::Damaged, name, zip_strerror(archive.get()), Damage::Unreadable);
        // The member grows with what really inflates; one byte past the
        // declared size is asked for, so that a member holding more is
        // seen, and reaching the end makes libzip check its CRC. A member
        // whose first bytes say how large it is stops at what they say.
        Member m;
        m.name = name;
        const size_t want = static_cast<size_t>(declared[k]) + 1;
        const ExtentOf& extent = expected[k].extent;
        bool decided = !extent;
        size_t stop = decided ? want : std::min<size_t>(want, 4096);
        char chunk[64 * 1024];
        bool ended = false, broken = false;
        for (;;) {
            while (m.bytes.size() < stop) {
                const zip_int64_t n = zip_fread(file.get(), chunk, std::min<size_t>(stop - m.bytes.size(), sizeof chunk));
                if (n < 0) {
                    broken = true;
                    break;
                }
                if (n == 0) {
                    ended = true;
                    break;
                }
                m.bytes.append(chunk, static_cast<size_t>(n));
                if (options.progress && !options.progress())
                    return fail(ReadProblem::Cancelled, name);
            }
            if (broken || decided)
                break;
            const Extent e = extent(m.bytes, ended);
            if (e.kind == Extent::Kind::Refused)
                return fail(ReadProblem::NotAccepted, name);
            if (e.kind == Extent::Kind::More) {
                // More than the member declares, or nothing more to read:
                // not what it should be.
                if (ended || e.bytes > declared[k] || e.bytes <= m.bytes.size())
                    return fail(ReadProblem::NotAccepted, name);
                stop = e.bytes;
                continue;
            }
            if (declared[k] > e.most)
                return fail(ReadProblem::TooLarge, name);
            if (declared[k] < e.bytes)
                return fail(ReadProblem::NotAccepted, name);
            decided = true;
            stop = want;
            if (ended)
                break;
        }
        if (broken) {
            zip_error_t* error = zip_file_get_error(file.get());
            const bool checksum = error && zip_error_code_zip(error) == ZIP_ER_CRC;
            return fail(ReadProblem::Damaged, name, zip_file_strerror(file.get()),
                        checksum ? Damage::Checksum : Damage::Unreadable);
        }
        if (!ended || m.bytes.size() > declared[k])
            return fail(ReadProblem::Damaged, name, "holds more bytes than the archive declares", Damage::Longer);
        if (m.bytes.size() < declared[k])
            return fail(ReadProblem::Damaged, name, "ends before the size the archive declares", Damage::Shorter);
        read.push_back(std::move(m));
    }
    out = std::move(read);
    return r;
}

ReadResult ReadExpectedMembers(const std::string& path, const std::vector<std::string>& expected,
                               size_t maxBytesEach, std::vector<Member>& out)
{
    std::vector<Expected> limits;
    for (const std::string& name : expected)
        limits.push_back({name, maxBytesEach});
    return ReadExpectedMembers(path, limits, out);
}

} // namespace zw::zip
