/*
 * Checks an INI file class by feeding it bytes in memory or files on disk and comparing what it
 * reads, writes and saves. Lookups follow profile-file habits: names ignore case and outer blanks,
 * and the first section or key of a name wins. Edits must leave unrelated lines byte for byte as
 * they were, so the tests compare whole ToBytes() results as well as single values. The disk tests
 * work in a temporary folder that is removed when the test ends. The rest run on random or huge
 * input and on values whose quotes and blanks must survive a round trip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/files.h"
#include "platform/ini.h"

using namespace zw;
namespace fs = std::filesystem;

namespace {

// A scratch folder that lives as long as the object. It has to be created inside a running test,
// because the folder name uses current_test_info(), which is null outside one.
struct TempDir {
    fs::path dir;
    TempDir()
    {
        dir = fs::temp_directory_path() / ("zw_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                           + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an interrupted run go first, or the tests that count the entries of the
        // folder would see extra files. A folder that doesn't exist is no error here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode stops the platform from translating line endings. The stream is a temporary, so
    // it is flushed and closed before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The result has no path, so it can be inspected through ToBytes() but Save() on it fails.
IniFile FromBytes(const std::string& bytes)
{
    IniFile ini;
    ini.LoadFromBytes(bytes);
    return ini;
}

} // namespace

TEST(IniFile, ReadsAsTheProfileFunctionsDo)
{
    // The input holds a repeated key, a line without an equals sign, unmatched quotes and a second
    // [otros] that differs from the first only in case.
    const IniFile ini = FromBytes(
        "; leading comment\r\n"
        "[Otros]\r\n"
        "SAtencion=Atenci\xF3n\r\n"
        "  Padded Key   =   value with blanks \t\r\n"
        "Quoted=\"  kept blanks  \"\r\n"
        "Single='x'\r\n"
        "Unbalanced=\"abc\r\n"
        "Empty=\r\n"
        "NoEquals\r\n"
        "Twice=first\r\n"
        "Twice=second\r\n"
        "[ Spaced Section ]\r\n"
        "k=1\r\n"
        "[otros]\r\n"
        "Later=hidden\r\n");
    struct Case { const char* section; const char* key; const char* expected; };
    const Case cases[] = {
        {"Otros", "SAtencion", "Atenci\xF3n"},          // bytes kept as they are
        {"OTROS", "satencion", "Atenci\xF3n"},          // case of both names ignored
        {" Otros ", " SAtencion ", "Atenci\xF3n"},      // blanks around asked names ignored
        {"Otros", "padded key", "value with blanks"},
        {"Otros", "Quoted", "  kept blanks  "},
        {"Otros", "Single", "x"},
        {"Otros", "Unbalanced", "\"abc"},
        {"Otros", "Empty", ""},                         // present but empty: not the default
        {"Otros", "NoEquals", ""},
        {"Otros", "Twice", "first"},
        {"Spaced Section", "K", "1"},
        {"Otros", "Later", "dflt"},                     // only the first section of a name counts
        {"Otros", "Missing", "dflt"},
        {"Nowhere", "SAtencion", "dflt"},
        {"Otros", "; leading comment", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;

    // The second [otros] isn't listed again, while KeyNames below gives a repeated key once per
    // line, although ReadString only returns its first value.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Otros", "Spaced Section"}));
    EXPECT_EQ(ini.KeyNames("otros"),
              (std::vector<std::string>{"SAtencion", "Padded Key", "Quoted", "Single", "Unbalanced", "Empty",
                                        "NoEquals", "Twice", "Twice"}));
    EXPECT_TRUE(ini.KeyExists("OTROS", "empty"));
    EXPECT_FALSE(ini.KeyExists("Otros", "Later"));
}

TEST(IniFile, ReadIntegerTakesWholeNumbersOnly)
{
    // A value with trailing letters, no digits or a decimal beyond 32 bits gives the default. Hex
    // is taken as a 32-bit pattern, so $FFFFFFFF reads as -1 while the decimal 2147483648 falls
    // back to 99.
    const IniFile ini = FromBytes(
        "[N]\n"
        "a=42\nb= -7 \nc=0x1F\nd=$FFFFFFFF\ne=12abc\nf=\ng=2147483647\nh=2147483648\n"
        "i=-2147483648\nj=+3\nk=0x\nl=abc\n");
    struct Case { const char* key; int expected; };
    // The lowest int is spelled as a subtraction because 2147483648 alone doesn't fit an int
    // literal.
    const Case cases[] = {
        {"a", 42}, {"b", -7}, {"c", 31}, {"d", -1}, {"e", 99}, {"f", 99}, {"g", 2147483647},
        {"h", 99}, {"i", -2147483647 - 1}, {"j", 3}, {"k", 99}, {"l", 99}, {"missing", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("n", c.key, 99), c.expected) << c.key;
}

TEST(IniFile, WritesKeepEveryOtherLine)
{
    const std::string original =
        "; comment\r\n"
        "[Path]\r\n"
        "Path=C:\\old\r\n"
        "junk line without equals\r\n"
        "\r\n"
        "[Transformadores]\r\n"
        "Transformado=0\r\n";
    IniFile ini = FromBytes(original);
    EXPECT_EQ(ini.ToBytes(), original);   // untouched: byte for byte

    // Existing lines keep the spelling of their key: "path" is asked for, but the line still
    // starts with "Path=".
    ini.WriteString("PATH", "path", "D:\\Datos \xC1" "reas");
    ini.WriteInteger("Path", "Count", 3);         // new key after the last non-blank line
    ini.WriteInteger("transformadores", "TRANSFORMADO", 2);
    // A line break inside a value would start a new line in the file, so CR and LF each become a
    // blank. That is why "line  break" has two blanks. The missing section is added at the end.
    ini.WriteString("Nueva", "Clave", "line\r\nbreak");
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ToBytes(),
              "; comment\r\n"
              "[Path]\r\n"
              "Path=D:\\Datos \xC1" "reas\r\n"
              "junk line without equals\r\n"
              "Count=3\r\n"
              "\r\n"
              "[Transformadores]\r\n"
              "Transformado=2\r\n"
              "[Nueva]\r\n"
              "Clave=line  break\r\n");

    ini.EraseKey("path", "COUNT");
    // The section goes with its header and keys. The blank line above it belongs to [Path] and
    // stays.
    ini.EraseSection("TRANSFORMADORES");
    EXPECT_EQ(ini.ToBytes(),
              "; comment\r\n"
              "[Path]\r\n"
              "Path=D:\\Datos \xC1" "reas\r\n"
              "junk line without equals\r\n"
              "\r\n"
              "[Nueva]\r\n"
              "Clave=line  break\r\n");
    ini.EraseKey("Nowhere", "x");     // nothing to erase: no change
    ini.EraseSection("Nowhere");
    EXPECT_EQ(ini.ReadInteger("Transformadores", "Transformado", -5), -5);
}

TEST(IniFile, NewLinesFollowTheFileAndALastLineWithoutEnding)
{
    // New lines take the LF ending already used in the file, and "x=1", which has no ending, gets
    // one before "y=2" is added. With no content to copy from, as in the empty object below, the
    // ending is CRLF.
    IniFile unix = FromBytes("[A]\nx=1");
    unix.WriteString("A", "y", "2");
    unix.WriteString("B", "z", "3");
    EXPECT_EQ(unix.ToBytes(), "[A]\nx=1\ny=2\n[B]\nz=3\n");

    IniFile empty;
    empty.WriteInteger("Path", "Path", 1);
    EXPECT_EQ(empty.ToBytes(), "[Path]\r\nPath=1\r\n");
}

TEST(IniFile, LoadAndSaveOnDisk)
{
    TempDir tmp;
    // A file that doesn't exist loads as an empty one, and the path is kept for the later Save().
    IniFile missing(tmp / "Zentawin.ini");
    EXPECT_TRUE(missing.SectionNames().empty());
    missing.WriteString("Path", "Path", "/home/school");
    ASSERT_TRUE(missing.Save());
    EXPECT_FALSE(missing.Modified());
    EXPECT_EQ(ReadWholeFile(tmp / "Zentawin.ini").value(), "[Path]\r\nPath=/home/school\r\n");

    // The file is found whatever the case of its name, and saved over itself.
    IniFile again(tmp / "ZENTAWIN.INI");
    // Path() gives the spelling found on disk, not the one asked for, so the save replaces that
    // file.
    EXPECT_EQ(again.Path(), tmp / "Zentawin.ini");
    EXPECT_EQ(again.ReadString("path", "PATH", ""), "/home/school");
    again.WriteInteger("Transformadores", "Transformado", 1);
    ASSERT_TRUE(again.Save());
    EXPECT_FALSE(fs::exists(tmp / "ZENTAWIN.INI"));
    EXPECT_EQ(IniFile(tmp / "zentawin.ini").ReadInteger("Transformadores", "Transformado", 0), 1);
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir), fs::directory_iterator()), 1);
}

TEST(IniFile, FailedSaveReportsAndKeepsTheOldFile)
{
    TempDir tmp;
    IniFile ini;
    ini.LoadFromBytes("[A]\nx=1\n");
    EXPECT_FALSE(ini.Save());   // no path

    IniFile nowhere(tmp / "no_such_folder/file.ini");
    nowhere.WriteString("A", "x", "1");
    EXPECT_FALSE(nowhere.Save());
    // A failed save leaves the changes marked as pending, so a caller can still tell that they
    // aren't on disk.
    EXPECT_TRUE(nowhere.Modified());

    // A folder in the way of the rename: the save fails and nothing is lost.
    fs::create_directories(tmp / "blocked.ini");
    WriteFile(tmp / "blocked.ini/keep", "data");
    IniFile blocked;
    blocked.LoadFromBytes("[A]\nx=1\n");
    EXPECT_FALSE(blocked.SaveAs(tmp / "blocked.ini"));
    EXPECT_EQ(ReadWholeFile(tmp / "blocked.ini/keep").value(), "data");
    // The single entry is the blocking folder: the failed saves left no temporary file and didn't
    // create no_such_folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir), fs::directory_iterator()), 1);
}

// Files of millions of lines (blank runs, many sections and keys) load in one
// pass, keep every byte, and find the first section and key of a name.
TEST(IniFile, HugeFilesKeepTheirBytesAndFindTheFirstOfEachName)
{
    std::string bytes(8 << 20, '\n');
    bytes += "[Otros]\r\nSAtencion=Hola\r\n";
    bytes += std::string(4 << 20, '\r');
    // Each section name comes up twice, 25000 rounds apart. [S7] holds K7 at i = 7 and K25007 at i
    // = 25007, so the second key must stay hidden.
    for (int i = 0; i < 50000; ++i)
        bytes += "[S" + std::to_string(i % 25000) + "]\nK" + std::to_string(i) + "=" + std::to_string(i) + "\nk0=x\n";
    IniFile ini = FromBytes(bytes);
    EXPECT_EQ(ini.ToBytes(), bytes);
    EXPECT_EQ(ini.ReadString("otros", "satencion", "-"), "Hola");
    // "S7" appears twice: only the first section counts.
    EXPECT_EQ(ini.ReadString("S7", "K7", "-"), "7");
    EXPECT_EQ(ini.ReadString("S7", "K25007", "-"), "-");
    EXPECT_EQ(ini.ReadString("s24999", "k24999", "-"), "24999");
    // 25000 different S names plus Otros.
    EXPECT_EQ(ini.SectionNames().size(), 25001u);
    ini.WriteString("S7", "K7", "siete");
    // This inserts a line in the middle of the file and shifts everything behind it. The S8 read
    // below shows that later sections are still found.
    ini.WriteString("S7", "Nueva", "1");
    EXPECT_EQ(ini.ReadString("S7", "K7", "-"), "siete");
    EXPECT_EQ(ini.KeyNames("S7"), (std::vector<std::string>{"K7", "k0", "Nueva"}));
    EXPECT_EQ(ini.ReadString("S8", "K8", "-"), "8");
}

// Mutated files: every byte survives a load, and a file written after a
// change reads back with the change and writes again the same.
TEST(IniFile, MutatedFilesRoundTripAndSettleAfterOneSave)
{
    const std::string seed =
        "; c\r\n[Otros]\r\nSAtencion=Atenci\xF3n\r\n  Key  =  'v' \r\n\r\n\r\n[Menu]\nMArchivo=&Archivo\rX\r\n"
        "[otros]\r\nLater=1\r\n";
    // The fixed seed makes each run produce the same mutations, so a failing round can be
    // repeated.
    std::mt19937 rng(1903);
    for (int round = 0; round < 3000; ++round) {
        std::string b = seed;
        for (int k = 1 + static_cast<int>(rng() % 6); k-- > 0;) {
            // The position may equal the size. That is valid for an insert at the end, but erase
            // and replace need the check against b.size().
            const size_t at = rng() % (b.size() + 1);
            switch (rng() % 3) {
            case 0: if (at < b.size()) b.erase(at, 1); break;
            // The literal has 11 characters, so the index 0 to 10 never picks its closing null.
            case 1: b.insert(at, 1, "[]=;\r\n \t'\"\x1A"[rng() % 11]); break;
            default: if (at < b.size()) b[at] = static_cast<char>(rng()); break;
            }
        }
        IniFile ini = FromBytes(b);
        ASSERT_EQ(ini.ToBytes(), b);
        // The values are dropped on purpose: this only runs the lookups over damaged content.
        for (const std::string& section : ini.SectionNames())
            for (const auto& [key, value] : ini.SectionValues(section))
                (void)ini.ReadString(section, key, "");
        // A mutation may have destroyed the section or key, in which case the write has to create
        // it again.
        ini.WriteString("Otros", "SAtencion", "cambiado");
        ini.WriteString("Nueva", "k", "v");
        const std::string saved = ini.ToBytes();
        IniFile again = FromBytes(saved);
        EXPECT_EQ(again.ReadString("Otros", "SAtencion", "-"), "cambiado");
        EXPECT_EQ(again.ReadString("Nueva", "k", "-"), "v");
        // Writing values that are already there must not alter a byte.
        again.WriteString("Otros", "SAtencion", "cambiado");
        again.WriteString("Nueva", "k", "v");
        EXPECT_EQ(again.ToBytes(), saved);
    }
}

TEST(IniFile, EveryValueWrittenReadsBackAsItWas)
{
    struct Case {
        const char* value;
        const char* line;   // as written
    };
    // Reading strips outer blanks and one pair of matching quotes, so a value that starts or ends
    // with a blank, or is itself enclosed in such a pair, is written inside an extra pair. For
    // example "q" with its quotes becomes ""q"", and reading takes off only the outer two.
    const Case cases[] = {
        {"plain", "k=plain"},
        {"with inner blanks", "k=with inner blanks"},
        {" lead", "k=\" lead\""},
        {"trail ", "k=\"trail \""},
        {"\ttab", "k=\"\ttab\""},
        {" ", "k=\" \""},
        {"\"q\"", "k=\"\"q\"\""},
        {"'q'", "k=\"'q'\""},
        {"\"\"", "k=\"\"\"\""},
        {"''", "k=\"''\""},
        {"\"", "k=\""},              // one quote is no pair
        {"\"a'", "k=\"a'"},          // unequal quotes are read as they are
        {"a\"b\"", "k=a\"b\""},
        {" \"x\" ", "k=\" \"x\" \""},
        {"", "k="},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.WriteString("Red", "k", c.value);
        const std::string bytes = ini.ToBytes();
        EXPECT_EQ(bytes, std::string("[Red]\r\n") + c.line + "\r\n") << '[' << c.value << ']';
        EXPECT_EQ(FromBytes(bytes).ReadString("Red", "k", "-"), c.value) << '[' << c.value << ']';
        // Over an existing line too, and again after that.
        IniFile over = FromBytes("[Red]\r\nk=old\r\n");
        over.WriteString("red", "K", c.value);
        EXPECT_EQ(FromBytes(over.ToBytes()).ReadString("Red", "k", "-"), c.value) << '[' << c.value << ']';
        // Writing back what was just read must give the same line, without one more layer of
        // quotes on each pass.
        over.LoadFromBytes(over.ToBytes());
        over.WriteString("Red", "k", over.ReadString("Red", "k", ""));
        EXPECT_EQ(over.ToBytes(), std::string("[Red]\r\n") + c.line + "\r\n") << '[' << c.value << ']';
    }
}

TEST(IniFile, AnErasedKeyLeavesNoLineOfItsNameInItsSection)
{
    // The name occurs three times in [Nube], once padded and in lower case. Since the first match
    // wins, erasing only one line would bring the next value, "dos", into view.
    IniFile ini = FromBytes("[Nube]\r\nPasswordFTP=uno\r\nServidor=h\r\n passwordftp = dos\r\nPasswordFTP=tres\r\n"
                            "[Otra]\r\nPasswordFTP=otra\r\n");
    ini.EraseKey("NUBE", "PasswordFTP");
    EXPECT_FALSE(ini.KeyExists("Nube", "PasswordFTP"));
    EXPECT_EQ(ini.ReadString("Nube", "PasswordFTP", "-"), "-");
    EXPECT_EQ(ini.ToBytes(), "[Nube]\r\nServidor=h\r\n[Otra]\r\nPasswordFTP=otra\r\n");
    EXPECT_TRUE(ini.Modified());
    // Nothing of the name: nothing changes.
    ini.LoadFromBytes(ini.ToBytes());
    // Loading has cleared the modified mark set by the first erase, so the check at the end tests
    // only the second one.
    const std::string before = ini.ToBytes();
    ini.EraseKey("Nube", "PasswordFTP");
    EXPECT_EQ(ini.ToBytes(), before);
    EXPECT_FALSE(ini.Modified());
}
