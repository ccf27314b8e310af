// Zip archives: written from memory, read back by the names expected, and
// refused whole when a member name would leave the folder.

#include <gtest/gtest.h>

#include <zip.h>

#include <atomic>
#include <cstring>

#include "platform/dbf_test_util.h"
#include "platform/largest_allocation.h"
#include "platform/zip_archive.h"

namespace zw {
namespace {

using testing::LargestAllocation;
using dbf::testing::ReadAll;
using dbf::testing::TempDir;
using dbf::testing::WriteAll;

// An archive with members of any names, as another program may write it.
void RawArchive(const std::string& path, const std::vector<zip::Member>& members)
{
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const zip::Member& m : members) {
        zip_source_t* s = zip_source_buffer(z, m.bytes.data(), m.bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, m.name.c_str(), s, ZIP_FL_ENC_RAW), 0) << m.name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST(ZipArchive, MembersWrittenAreReadBackByTheirExpectedNames)
{
    TempDir dir;
    const std::string path = dir.File("horario.zip");
    std::string data(300000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    std::string error;
    ASSERT_TRUE(zip::WriteArchive(path, {{"horario.dat", data}, {"horario.CFG", "ajustes"}, {"otro.txt", "x"}}, error)) << error;

    std::vector<zip::Member> read;
    const zip::ReadResult r = zip::ReadExpectedMembers(path, {"horario.cfg", "HORARIO.dat"}, 1 << 20, read);
    ASSERT_TRUE(r.ok()) << r.detail;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "horario.cfg");
    EXPECT_EQ(read[0].bytes, "ajustes");
    EXPECT_EQ(read[1].name, "HORARIO.dat");
    EXPECT_EQ(read[1].bytes, data);

    // At the limit and one past it.
    EXPECT_TRUE(zip::ReadExpectedMembers(path, {"horario.CFG"}, 7, read).ok());
    read.clear();
    const zip::ReadResult big = zip::ReadExpectedMembers(path, {"horario.CFG"}, 6, read);
    EXPECT_EQ(big.problem, zip::ReadProblem::TooLarge);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(zip::ReadExpectedMembers(path, {"horario.dat", "falta.CFG"}, 1 << 20, read).problem,
              zip::ReadProblem::Missing);
    EXPECT_TRUE(read.empty());
}

TEST(ZipArchive, AMemberNameOutsideTheFolderRefusesTheArchive)
{
    TempDir dir;
    for (const char* evil : {"../horario.dat", "nube/../../x.dat", "/etc/horario.dat", "a\\..\\horario.dat",
                             "C:horario.dat", "dir/..", "ho\nrario.dat"}) {
        const std::string path = dir.File("malo.zip");
        RawArchive(path, {{"horario.dat", "bueno"}, {evil, "malo"}});
        std::vector<zip::Member> read;
        const zip::ReadResult r = zip::ReadExpectedMembers(path, {"horario.dat"}, 1000, read);
        EXPECT_EQ(r.problem, zip::ReadProblem::UnsafeName) << evil;
        EXPECT_EQ(r.name, evil);
        EXPECT_TRUE(read.empty());
        EXPECT_FALSE(zip::SafeMemberName(evil)) << evil;
    }
    for (const char* fine : {"horario.dat", "nube/horario.dat", "a..b.dat", "..x"})
        EXPECT_TRUE(zip::SafeMemberName(fine)) << fine;
    std::string error;
    EXPECT_FALSE(zip::WriteArchive(dir.File("w.zip"), {{"../x", "x"}}, error));
}

TEST(ZipArchive, DamagedArchivesAreRefused)
{
    TempDir dir;
    const std::string path = dir.File("h.zip");
    std::string error;
    const std::string data(5000, 'q');
    ASSERT_TRUE(zip::WriteArchive(path, {{"h.dat", data}}, error));
    const std::string whole = ReadAll(path);
    std::vector<zip::Member> read;

    // Cut short: the directory at the end is gone.
    WriteAll(path, whole.substr(0, whole.size() / 2));
    EXPECT_EQ(zip::ReadExpectedMembers(path, {"h.dat"}, 1 << 20, read).problem, zip::ReadProblem::CannotOpen);
    WriteAll(path, "not a zip at all");
    EXPECT_EQ(zip::ReadExpectedMembers(path, {"h.dat"}, 1 << 20, read).problem, zip::ReadProblem::CannotOpen);
    EXPECT_EQ(zip::ReadExpectedMembers(dir.File("none.zip"), {"h.dat"}, 1 << 20, read).problem,
              zip::ReadProblem::CannotOpen);

    // A stored member whose bytes changed: its CRC no longer matches.
    RawArchive(path, {{"h.dat", data}});
    int code = 0;
    zip_t* z = zip_open(path.c_str(), 0, &code);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_set_file_compression(z, 0, ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    std::string stored = ReadAll(path);
    const size_t at = stored.find(std::string(100, 'q'));
    ASSERT_NE(at, std::string::npos);
    stored[at + 10] = 'r';
    WriteAll(path, stored);
    const zip::ReadResult r = zip::ReadExpectedMembers(path, {"h.dat"}, 1 << 20, read);
    EXPECT_EQ(r.problem, zip::ReadProblem::Damaged);
    EXPECT_TRUE(read.empty());
}

TEST(ZipArchive, AnExpectedMemberStoredAsALinkIsRefused)
{
    TempDir dir;
    const std::string path = dir.File("enlace.zip");
    struct Case {
        const char* what;
        zip_uint8_t opsys;
        zip_uint32_t mode;
        bool read;
    };
    const Case cases[] = {
        {"symbolic link", ZIP_OPSYS_UNIX, 0120777, false},
        {"folder", ZIP_OPSYS_UNIX, 040755, false},
        {"device", ZIP_OPSYS_UNIX, 020644, false},
        {"file", ZIP_OPSYS_UNIX, 0100644, true},
        {"permissions without a type", ZIP_OPSYS_UNIX, 0644, true},
        {"another system's attributes", ZIP_OPSYS_DOS, 0120777, true},
    };
    for (const Case& c : cases) {
        RawArchive(path, {{"h.dat", "../../etc/passwd"}, {"h.CFG", "ajustes"}, {"otro", "/etc"}});
        int code = 0;
        zip_t* z = zip_open(path.c_str(), 0, &code);
        ASSERT_NE(z, nullptr);
        ASSERT_EQ(zip_file_set_external_attributes(z, 0, 0, c.opsys, c.mode << 16), 0);
        // A link among the members passed over does not matter.
        ASSERT_EQ(zip_file_set_external_attributes(z, 2, 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
        ASSERT_EQ(zip_close(z), 0);

        std::vector<zip::Member> read;
        const zip::ReadResult r = zip::ReadExpectedMembers(path, {"h.CFG", "h.dat"}, 1000, read);
        if (c.read) {
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.detail;
            ASSERT_EQ(read.size(), 2u);
            EXPECT_EQ(read[1].bytes, "../../etc/passwd") << c.what;
        } else {
            EXPECT_EQ(r.problem, zip::ReadProblem::NotAFile) << c.what;
            EXPECT_EQ(r.name, "h.dat") << c.what;
            EXPECT_TRUE(read.empty()) << c.what;
        }
    }
}

// Sets the uncompressed size that the local and central headers of the
// archive's only member declare.
void DeclareSize(const std::string& path, uint32_t size)
{
    std::string bytes = ReadAll(path);
    const auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    const size_t local = bytes.find("PK\x03\x04");
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_EQ(local, 0u);
    ASSERT_NE(central, std::string::npos);
    put(local + 22);
    put(central + 24);
    WriteAll(path, bytes);
}

// Crafted archives: a member is refused by its declared size before
// anything is read, and read by what it really holds, so that memory
// follows the real member and never the size an archive claims.
TEST(ZipArchive, MembersAreReadByWhatTheyHoldNeverByWhatTheyClaim)
{
    TempDir dir;
    const std::string path = dir.File("h.zip");
    constexpr size_t kMB = 1 << 20;
    std::string honest(3 * kMB, '\0');
    for (size_t i = 0; i < honest.size(); ++i)
        honest[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* what;
        std::vector<zip::Member> members;
        uint32_t declared;   // 0: as written
        zip::ReadProblem problem;
        const char* name;
        size_t largest;      // the largest allocation allowed
    };
    const Case cases[] = {
        {"declared far larger than its content", {{"h.dat", std::string(1000, 'x')}}, 600'000'000u,
         zip::ReadProblem::Damaged, "h.dat", kMB},
        {"declared smaller than its content", {{"h.dat", std::string(200000, 'x')}}, 1000u, zip::ReadProblem::Damaged,
         "h.dat", kMB},
        {"honest and one byte over its limit", {{"h.dat", "x"}, {"h.CFG", std::string(kMB + 1, '\0')}}, 0,
         zip::ReadProblem::TooLarge, "h.CFG", kMB / 4},
        {"both members large", {{"h.dat", std::string(40 * kMB, '\0')}, {"h.CFG", std::string(2 * kMB, '\0')}}, 0,
         zip::ReadProblem::TooLarge, "h.CFG", kMB / 4},
        {"honest and exactly at its limit", {{"h.dat", honest}, {"h.CFG", std::string(kMB, 'c')}}, 0,
         zip::ReadProblem::None, "", 4 * honest.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawArchive(path, c.members);
        if (c.declared)
            DeclareSize(path, c.declared);
        // The data file may be large, the settings file not.
        std::vector<zip::Expected> expected;
        for (const zip::Member& m : c.members)
            expected.push_back({m.name, m.name == "h.dat" ? 700 * kMB : kMB});
        std::vector<zip::Member> read;
        LargestAllocation watch;
        const zip::ReadResult r = zip::ReadExpectedMembers(path, expected, read);
        const size_t largest = watch.Largest();
        EXPECT_EQ(r.problem, c.problem) << r.detail;
        EXPECT_EQ(r.name, c.name);
        if (watch.Watched()) {
            EXPECT_LE(largest, c.largest);
        }
        if (r.ok()) {
            ASSERT_EQ(read.size(), 2u);
            EXPECT_TRUE(read[0].bytes == honest);
            EXPECT_EQ(read[1].bytes, std::string(kMB, 'c'));
        } else {
            EXPECT_TRUE(read.empty());
        }
    }
}

// A member whose first bytes say how large it is (a data file's header)
// stops at what they say: refused by its head, by a size past what it
// holds, or cut short; taken when it matches. The members are counted
// before libzip reads them, and inflating reports progress, which may
// cancel.
TEST(ZipArchive, AMembersOwnHeadBoundsItAndProgressIsReported)
{
    TempDir dir;
    const std::string path = dir.File("c.zip");
    constexpr size_t kMB = 1 << 20;
    // A toy format: "SIZE <n>\n" and then the rest of n bytes.
    const zip::ExtentOf extent = [](std::string_view head, bool whole) {
        zip::Extent e;
        if (head.size() < 16 && !whole) {
            e.kind = zip::Extent::Kind::More;
            e.bytes = 16;
        } else if (head.starts_with("SIZE ")) {
            e.kind = zip::Extent::Kind::Size;
            e.bytes = e.most = std::stoul(std::string(head.substr(5, 10)));
        }
        return e;
    };
    const auto sized = [](size_t n) {
        std::string text = "SIZE " + std::to_string(n);
        text.resize(16, ' ');
        text.resize(n, 'z');
        return text;
    };
    struct Case {
        const char* what;
        std::string bytes;
        zip::ReadProblem problem;
    };
    std::string padded = sized(2000);
    padded.resize(30 * kMB, '\0');
    std::string cut = sized(5000);
    cut.resize(3000);
    const Case cases[] = {
        {"its size exactly", sized(3 * kMB), zip::ReadProblem::None},
        {"no header", std::string(30 * kMB, '\0'), zip::ReadProblem::NotAccepted},
        {"padded past its size", padded, zip::ReadProblem::TooLarge},
        {"shorter than its header says", cut, zip::ReadProblem::NotAccepted},
        {"shorter than a header", "SIZE", zip::ReadProblem::NotAccepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawArchive(path, {{"c.dat", c.bytes}});
        std::vector<zip::Member> read;
        LargestAllocation watch;
        const zip::ReadResult r = zip::ReadExpectedMembers(path, {{"c.dat", 700 * kMB, extent}}, read);
        const size_t largest = watch.Largest();
        EXPECT_EQ(r.problem, c.problem) << r.detail;
        if (watch.Watched()) {
            EXPECT_LE(largest, 4 * kMB + kMB);
        }
        EXPECT_EQ(read.size(), r.ok() ? 1u : 0u);
    }

    // Progress while inflating, and a cancel.
    RawArchive(path, {{"c.dat", sized(3 * kMB)}});
    std::vector<zip::Member> read;
    int calls = 0;
    zip::ReadOptions options;
    options.progress = [&calls] { return ++calls < 1000; };
    ASSERT_TRUE(zip::ReadExpectedMembers(path, {{"c.dat", 700 * kMB, extent}}, read, options).ok());
    EXPECT_GE(calls, 3);
    options.progress = [] { return false; };
    EXPECT_EQ(zip::ReadExpectedMembers(path, {{"c.dat", 700 * kMB, extent}}, read, options).problem,
              zip::ReadProblem::Cancelled);

    // More members than allowed: refused by the count; at the count, read.
    std::vector<zip::Member> many = {{"c.dat", sized(100)}};
    for (int i = 0; i < 7; ++i)
        many.push_back({"vacio" + std::to_string(i), ""});
    RawArchive(path, many);
    options = {};
    options.maxMembers = 8;
    EXPECT_TRUE(zip::ReadExpectedMembers(path, {{"c.dat", kMB, extent}}, read, options).ok());
    options.maxMembers = 7;
    EXPECT_EQ(zip::ReadExpectedMembers(path, {{"c.dat", kMB, extent}}, read, options).problem,
              zip::ReadProblem::TooManyMembers);
}

// Little-endian fields of a zip record.
void Le(std::string& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
}

// A Zip64 end record for `entries` members and its locator, appended to
// `out` right after the central directory.
void Zip64EndAndLocator(std::string& out, uint64_t entries, uint64_t cdSize, uint64_t cdOffset)
{
    const uint64_t recordAt = out.size();
    Le(out, 0x06064b50, 4);
    Le(out, 44, 8);
    Le(out, 45, 2);
    Le(out, 45, 2);
    Le(out, 0, 8);   // this disk, the directory's disk
    Le(out, entries, 8);
    Le(out, entries, 8);
    Le(out, cdSize, 8);
    Le(out, cdOffset, 8);
    Le(out, 0x07064b50, 4);
    Le(out, 0, 4);
    Le(out, recordAt, 8);
    Le(out, 1, 4);
}

// The member count is the one libzip will read: an honest Zip64 archive
// (0xFFFF in its classic end record, the count in its Zip64 one) is read;
// an archive of a million members whose comment holds a false end record
// of two is refused before libzip makes room for the million.
TEST(ZipArchive, TheMembersCountedAreThoseLibzipWillRead)
{
    TempDir dir;
    const std::string path = dir.File("z.zip");
    constexpr size_t kMB = 1 << 20;
    zip::ReadOptions options;
    options.maxMembers = 8;
    std::vector<zip::Member> read;

    // Zip64: the classic end record replaced by a Zip64 record, its locator
    // and a classic record that sends to them.
    RawArchive(path, {{"z.dat", "datos"}, {"z.CFG", "ajustes"}});
    std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.compare(bytes.size() - 22, 4, std::string("PK\x05\x06", 4)), 0);
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    const uint64_t cdSize = u32(bytes.size() - 22 + 12), cdOffset = u32(bytes.size() - 22 + 16);
    std::string zip64 = bytes.substr(0, bytes.size() - 22);
    Zip64EndAndLocator(zip64, 2, cdSize, cdOffset);
    Le(zip64, 0x06054b50, 4);
    Le(zip64, 0, 4);
    Le(zip64, 0xFFFF, 2);
    Le(zip64, 0xFFFF, 2);
    Le(zip64, 0xFFFFFFFF, 4);
    Le(zip64, 0xFFFFFFFF, 4);
    Le(zip64, 0, 2);
    WriteAll(path, zip64);
    zip::ReadResult r = zip::ReadExpectedMembers(path, {{"z.dat", kMB}, {"z.CFG", kMB}}, read, options);
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(read[1].bytes, "ajustes");

    // A classic end record counts the members twice, on this disk and in
    // all: either count past the limit refuses the archive.
    const struct {
        uint64_t onThisDisk, total;
    } counts[] = {{9, 2}, {2, 9}};
    for (const auto& c : counts) {
        SCOPED_TRACE(std::to_string(c.onThisDisk) + " on this disk, " + std::to_string(c.total) + " in all");
        std::string patched = bytes.substr(0, bytes.size() - 22 + 8);
        Le(patched, c.onThisDisk, 2);
        Le(patched, c.total, 2);
        patched += bytes.substr(bytes.size() - 22 + 12);
        WriteAll(path, patched);
        read.clear();
        r = zip::ReadExpectedMembers(path, {{"z.dat", kMB}, {"z.CFG", kMB}}, read, options);
        EXPECT_EQ(r.problem, zip::ReadProblem::TooManyMembers) << r.detail;
        EXPECT_EQ(r.detail, "9");
        EXPECT_TRUE(read.empty());
    }

    // A million directory entries (one local header shared by all), and a
    // comment that ends in a false end record of two members.
    constexpr uint64_t kMillion = 1'000'000;
    std::string big;
    Le(big, 0x04034b50, 4);
    Le(big, 20, 2);
    Le(big, 0, 2 * 4);   // flags, method, time, date
    Le(big, 0, 4 * 3);   // crc, sizes
    Le(big, 1, 2);
    Le(big, 0, 2);
    big += "a";
    const uint64_t cdAt = big.size();
    for (uint64_t i = 0; i < kMillion; ++i) {
        Le(big, 0x02014b50, 4);
        Le(big, 20, 2);
        Le(big, 20, 2);
        Le(big, 0, 2 * 4);
        Le(big, 0, 4 * 3);
        Le(big, 1, 2);
        Le(big, 0, 2 * 3);
        Le(big, 0, 2);
        Le(big, 0, 4);
        Le(big, 0, 4);
        big += static_cast<char>('a' + i % 26);
    }
    const uint64_t cdLength = big.size() - cdAt;
    std::string comment = "comentario ";
    Le(comment, 0x06054b50, 4);
    Le(comment, 0, 4);
    Le(comment, 2, 2);
    Le(comment, 2, 2);
    Le(comment, 47 * 2, 4);
    Le(comment, 0, 4);
    Le(comment, 0, 2);
    Le(big, 0x06054b50, 4);
    Le(big, 0, 4);
    Le(big, 0xFFFF, 2);   // more than 65535: the classic fields are full
    Le(big, 0xFFFF, 2);
    Le(big, cdLength, 4);
    Le(big, cdAt, 4);
    Le(big, comment.size(), 2);
    big += comment;
    // The real count in a Zip64 record the classic one sends to.
    std::string withZip64 = big.substr(0, cdAt + cdLength);
    Zip64EndAndLocator(withZip64, kMillion, cdLength, cdAt);
    withZip64 += big.substr(cdAt + cdLength);
    WriteAll(path, withZip64);
    {
        LargestAllocation watch;
        r = zip::ReadExpectedMembers(path, {{"z.dat", kMB}}, read, options);
        const size_t largest = watch.Largest();
        EXPECT_EQ(r.problem, zip::ReadProblem::TooManyMembers) << r.detail;
        if (watch.Watched()) {
            EXPECT_LE(largest, 16 * kMB);
        }
    }
}

} // namespace
} // namespace zw
