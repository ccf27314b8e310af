#include "platform/zip_archive.h"

#include <zip.h>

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

ReadResult ReadExpectedMembers(const std::string& path, const std::vector<std::string>& expected,
                               size_t maxBytesEach, std::vector<Member>& out)
{
    ReadResult r;
    int code = 0;
    zip_t* raw = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!raw) {
        r.problem = ReadProblem::CannotOpen;
        r.detail = ErrorText(code);
        return r;
    }
    Archive archive(raw);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<std::optional<zip_uint64_t>> found(expected.size());
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) {
            r.problem = ReadProblem::CannotOpen;
            r.detail = zip_strerror(archive.get());
            return r;
        }
        if (!SafeMemberName(name)) {
            r.problem = ReadProblem::UnsafeName;
            r.name = name;
            return r;
        }
        for (size_t k = 0; k < expected.size(); ++k) {
            if (!found[k] && EqualNoCase(name, expected[k]))
                found[k] = static_cast<zip_uint64_t>(i);
        }
    }
    std::vector<Member> read;
    for (size_t k = 0; k < expected.size(); ++k) {
        if (!found[k]) {
            r.problem = ReadProblem::Missing;
            r.name = expected[k];
            return r;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), *found[k], 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            r.problem = ReadProblem::Damaged;
            r.name = expected[k];
            r.detail = zip_strerror(archive.get());
            return r;
        }
        if (!StoredAsFile(archive.get(), *found[k])) {
            r.problem = ReadProblem::NotAFile;
            r.name = expected[k];
            return r;
        }
        if (st.size > maxBytesEach) {
            r.problem = ReadProblem::TooLarge;
            r.name = expected[k];
            return r;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            r.problem = ReadProblem::Damaged;
            r.name = expected[k];
            r.detail = "encrypted";
            return r;
        }
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), *found[k], 0));
        if (!file) {
            r.problem = ReadProblem::Damaged;
            r.name = expected[k];
            r.detail = zip_strerror(archive.get());
            return r;
        }
        Member m;
        m.name = expected[k];
        m.bytes.resize(static_cast<size_t>(st.size));
        zip_int64_t got = 0;
        while (static_cast<zip_uint64_t>(got) < st.size) {
            const zip_int64_t n = zip_fread(file.get(), m.bytes.data() + got, st.size - static_cast<zip_uint64_t>(got));
            if (n <= 0)
                break;
            got += n;
        }
        // One more read past the stated size must give nothing: it also
        // makes libzip check the member's CRC.
        char extra = 0;
        const zip_int64_t past = static_cast<zip_uint64_t>(got) == st.size ? zip_fread(file.get(), &extra, 1) : -1;
        if (static_cast<zip_uint64_t>(got) != st.size || past != 0) {
            r.problem = ReadProblem::Damaged;
            r.name = expected[k];
            r.detail = zip_file_strerror(file.get());
            return r;
        }
        read.push_back(std::move(m));
    }
    out = std::move(read);
    return r;
}

} // namespace zw::zip
