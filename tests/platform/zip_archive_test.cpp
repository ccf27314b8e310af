// Zip archives: written from memory, read back by the names expected, and
// refused whole when a member name would leave the folder.

#include <gtest/gtest.h>

#include <zip.h>

#include "platform/dbf_test_util.h"
#include "platform/zip_archive.h"

namespace zw {
namespace {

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

} // namespace
} // namespace zw
