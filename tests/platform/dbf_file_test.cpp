// The .dbf files themselves: what the layer writes is read by an independent
// reader, what other programs write opens here, and damaged files fail
// cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <random>

#include "dbf_test_util.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"

using namespace zw::dbf;
using namespace zw::dbf::testing;

namespace {

// The common table shape of these tests. No name is longer than ten characters, so the table stays
// in the dBase III layout, and the memo field makes a .dbt file part of it. The index is named
// after its field, which lets a test call `FindKey` with an ABREV value.
TableDef SubjectDef()
{
    TableDef def;
    def.fields = {CharField("NOMBRE", 12), CharField("ABREV", 6), ShortIntField("N"), FloatField("THORAS"),
                  LogicalField("MARCA"),   DateField("DIA"),      MemoField("NOTA")};
    def.indexes = {{"ABREV", "ABREV", false}};
    return def;
}

// One row as the texts handed to `SetAsString`. An empty string stands for a blank value: the
// independent reader shows it as None for a number, a logical or a date, and as an empty text for
// a memo.
struct Row {
    std::string nombre, abrev, n, thoras, marca, dia, nota;
};

// Adds one row by setting each field as text and posting it. The ASSERT macros return from this
// helper only, so a failed `Append` or `Post` marks the test as failed but the caller runs on.
void AppendRow(Cursor& c, const Row& r)
{
    ASSERT_TRUE(c.Append());
    EXPECT_TRUE(c.FieldByName("NOMBRE").SetAsString(r.nombre));
    EXPECT_TRUE(c.FieldByName("ABREV").SetAsString(r.abrev));
    EXPECT_TRUE(c.FieldByName("N").SetAsString(r.n));
    EXPECT_TRUE(c.FieldByName("THORAS").SetAsString(r.thoras));
    EXPECT_TRUE(c.FieldByName("MARCA").SetAsString(r.marca));
    EXPECT_TRUE(c.FieldByName("DIA").SetAsString(r.dia));
    EXPECT_TRUE(c.FieldByName("NOTA").SetAsString(r.nota));
    ASSERT_TRUE(c.Post()) << c.LastError();
}

// A subject table `name` of the given rows.
void CreateSubjects(Engine& engine, const TempDir& dir, const std::string& name, const std::vector<Row>& rows)
{
    // As in `AppendRow`, a failing ASSERT leaves only this helper. The test that called it carries
    // on, and its own checks on the table then fail too.
    ASSERT_TRUE(engine.CreateTable(dir.path(), name, SubjectDef()));
    Cursor c(engine, dir.path(), name);
    ASSERT_TRUE(c.Open());
    for (const Row& r : rows)
        AppendRow(c, r);
}

// The memo of the last row of a table opened again by a fresh engine.
std::string LastMemoAfterReopen(const TempDir& dir, const std::string& table, const std::string& field)
{
    // A new engine and cursor must take the table from disk, so nothing held by the engine that
    // wrote the memo can answer for it. The marker returned on failure differs from the texts the
    // tests expect, so a table that does not open shows up as a failed comparison.
    Engine fresh;
    Cursor again(fresh, dir.path(), table);
    if (!again.Open() || !again.Last())
        return "<not opened>";
    return again.FieldByName(field).AsString();
}

// Prints the field names and then one line for each record that is not deleted. Texts lose their
// trailing padding and `%r` shows None, quotes and line ends plainly. The output goes out as UTF-8
// bytes through the buffer, so the console's own encoding cannot change it.
const char* kPythonReader = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp1252')
t.open(dbf.READ_ONLY)
out = ['FIELDS ' + ' '.join(t.field_names)]
for rec in t:
    if dbf.is_deleted(rec):
        continue
    parts = []
    for name in t.field_names:
        v = rec[name]
        if isinstance(v, str):
            v = v.rstrip()
        parts.append('%s=%r' % (name, v))
    out.append(' | '.join(parts))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

// Reads a level 7 table with nothing but the struct module.
const char* kLevel7Reader = R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
n = struct.unpack('<I', b[4:8])[0]
hl, rl = struct.unpack('<HH', b[8:12])
fields = []
off = 68
while b[off] != 0x0D:
    d = b[off:off + 48]
    fields.append((d[:32].split(b'\0')[0].decode('ascii'), chr(d[32]), d[33], d[34]))
    off += 48
out = ['VERSION %02X CODEPAGE %02X MDX %d' % (b[0], b[29], b[28])]
out.append('FIELDS ' + ' '.join('%s:%s:%d:%d' % f for f in fields))
for i in range(n):
    r = b[hl + i * rl:hl + (i + 1) * rl]
    p = 1
    vals = []
    for (name, typ, w, dec) in fields:
        vals.append(r[p:p + w].decode('cp1252').strip())
        p += w
    out.append(('*' if r[0:1] == b'*' else ' ') + '|'.join(vals))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

} // namespace

// Writes four rows, deletes one, and compares what a Python library makes of the file with an
// exact text. The cases cover accented letters, both kinds of quote, a negative number, blank
// values and a memo of two lines.
TEST(DbfFile, WrittenTableReadsBackInAnIndependentReader)
{
    const std::string py = PythonWithDbf();
    if (py.empty())
        GTEST_SKIP() << "python3-dbf is not installed";
    TempDir dir;
    Engine engine;
    engine.SetAlias("Zentas", dir.path());
    ASSERT_TRUE(engine.CreateTable("Zentas", "NomAsg.dbf", SubjectDef()));
    // The table was created as NomAsg.dbf and is opened as nomasg.DBF, so names must match
    // whatever their case. The last argument selects the ABREV index, which `FindKey` needs
    // further down.
    Cursor c(engine, "Zentas", "nomasg.DBF", "ABREV");
    ASSERT_TRUE(c.Open());
    // The accented letters are single Windows-1252 bytes, as the file stores them. Each escape is
    // followed by a letter that is not a hexadecimal digit, which is what ends it.
    AppendRow(c, {"Matem\xE1ticas", "MAT", "4", "7.5", "T", "20240916", "primera l\xEDnea\r\nsegunda"});
    AppendRow(c, {"Borrada", "DEL", "1", "1", "F", "", ""});
    AppendRow(c, {"Lengua", "LEN", "-3", "2.25", "F", "", ""});
    AppendRow(c, {"Espa\xF1ol \"B\"", "O'N", "0", "", "", "19991231", "x"});
    // The deleted row stands between two others, so the reader must step over it and still find
    // the next row at the right place.
    ASSERT_TRUE(c.FindKey("DEL"));
    ASSERT_TRUE(c.Delete());
    c.Close();

    // The first 32 bytes are the fixed part of the header, before the field descriptors. The casts
    // to unsigned matter because 0x83 would compare as a negative number where `char` is signed.
    const std::string header = ReadAll(dir.File("NomAsg.dbf")).substr(0, 32);
    EXPECT_EQ(static_cast<unsigned char>(header[0]), 0x83); // dBase III+ with memo
    EXPECT_EQ(static_cast<unsigned char>(header[28]), 0);   // no production index
    EXPECT_EQ(static_cast<unsigned char>(header[29]), 0x57); // Windows ANSI

    WriteAll(dir.File("read.py"), kPythonReader);
    int status = 0;
    const std::string out = RunCapture(py + " " + dir.File("read.py") + " " + dir.File("NomAsg.dbf"), &status);
    ASSERT_EQ(status, 0) << out;
    // The expected text is UTF-8, as the script prints it, while the rows were given in
    // Windows-1252. The line end inside the memo appears as visible escapes because of `%r`, and
    // the deleted row has no line.
    EXPECT_EQ(out,
              "FIELDS nombre abrev n thoras marca dia nota\n"
              "nombre='Matemáticas' | abrev='MAT' | n=4 | thoras=7.5 | marca=True | "
              "dia=datetime.date(2024, 9, 16) | nota='primera línea\\r\\nsegunda'\n"
              "nombre='Lengua' | abrev='LEN' | n=-3 | thoras=2.25 | marca=False | dia=None | nota=''\n"
              "nombre='Español \"B\"' | abrev=\"O'N\" | n=0 | thoras=None | marca=None | "
              "dia=datetime.date(1999, 12, 31) | nota='x'\n");
}

TEST(DbfFile, TableWrittenByAnIndependentWriterOpens)
{
    // Works on a copy of a table and memo file made elsewhere, because the test edits and empties
    // them. It goes through reading, appending a memo, and emptying, with a fresh engine after
    // each writing step so that the files themselves are checked.
    TempDir dir;
    for (const char* f : {"pyfix.dbf", "pyfix.dbt"})
        std::filesystem::copy_file(std::string(ZW_TEST_DATA_DIR) + "/dbf/" + f, dir.File(f));
    Engine engine;
    Cursor c(engine, dir.path(), "PYFIX");
    ASSERT_TRUE(c.Open()) << c.LastError();
    // This differs from the 0x57 that the layer writes in its own tables. Both marks must lead to
    // the same reading of the accented bytes checked below.
    EXPECT_EQ(c.CodePageMark(), 0x03); // Windows ANSI in that writer's numbering
    EXPECT_EQ(c.RecordCount(), 3);
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("nombre").AsString(), "Matem\xE1ticas");
    EXPECT_EQ(c.FieldByName("NHORAS").AsInteger(), 4);
    EXPECT_DOUBLE_EQ(c.FieldByName("THORAS").AsFloat(), 7.5);
    EXPECT_EQ(c.FieldByName("THORAS").AsString(), "7.5");
    EXPECT_TRUE(c.FieldByName("MARCA").AsBoolean());
    EXPECT_EQ(c.FieldByName("DIA").AsString(), "20240916");
    EXPECT_EQ(c.FieldByName("NOTA").AsString(), "primera l\xEDnea\r\nsegunda");
    ASSERT_TRUE(c.Next());
    EXPECT_FALSE(c.FieldByName("MARCA").AsBoolean());
    EXPECT_TRUE(c.FieldByName("DIA").IsNull());
    // The cursor is now on the third and last row. The edit below changes this row's memo, which
    // is why the reopened table is checked with `Last`.
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "O'N");
    EXPECT_EQ(c.FieldByName("NHORAS").AsInteger(), -2);
    EXPECT_TRUE(c.FieldByName("THORAS").IsNull());
    EXPECT_TRUE(c.FieldByName("MARCA").IsNull());
    EXPECT_EQ(c.FieldByName("NOTA").AsString(), "x");

    // A memo written here is appended to the other writer's memo file.
    ASSERT_TRUE(c.Edit());
    ASSERT_TRUE(c.FieldByName("NOTA").SetAsString("nueva nota"));
    ASSERT_TRUE(c.Post()) << c.LastError();
    c.Close();
    Engine fresh;
    Cursor again(fresh, dir.path(), "pyfix.dbf");
    ASSERT_TRUE(again.Open());
    ASSERT_TRUE(again.Last());
    EXPECT_EQ(again.FieldByName("NOTA").AsString(), "nueva nota");
    // The first row's memo must be unchanged, which shows that the new text went into space of its
    // own and not over an older block.
    ASSERT_TRUE(again.First());
    EXPECT_EQ(again.FieldByName("NOTA").AsString(), "primera l\xEDnea\r\nsegunda");

    // Emptying keeps the structure and starts the memo file afresh.
    ASSERT_TRUE(fresh.EmptyTable(dir.path(), "PyFix"));
    // `again` was open on the same engine while the table was emptied. It has to see the empty
    // table at once and still accept a new row without being reopened.
    EXPECT_TRUE(again.IsEmpty());
    // One block is the header alone, so no old memo text is left behind in the file.
    EXPECT_EQ(ReadAll(dir.File("pyfix.dbt")).size(), kMemoBlockSize);
    ASSERT_TRUE(again.Append());
    again.FieldByName("NOTA").SetAsString("otra");
    ASSERT_TRUE(again.Post());
    Engine third;
    Cursor last(third, dir.path(), "pyfix");
    ASSERT_TRUE(last.Open());
    EXPECT_EQ(last.RecordCount(), 1);
    ASSERT_TRUE(last.First());
    EXPECT_EQ(last.FieldByName("NOTA").AsString(), "otra");
}

// A table whose .dbt is absent still opens, and its other fields stay usable.
TEST(DbfFile, MemoFieldsReadEmptyWhenTheMemoFileIsMissing)
{
    TempDir dir;
    std::filesystem::copy_file(std::string(ZW_TEST_DATA_DIR) + "/dbf/pyfix.dbf", dir.File("pyfix.dbf"));
    Engine engine;
    Cursor c(engine, dir.path(), "pyfix");
    ASSERT_TRUE(c.Open()) << c.LastError();
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("NOTA").AsString(), "");
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "MAT");
    // Refusing the memo must not spoil the edit as a whole: the other field is accepted and the
    // row is still posted.
    ASSERT_TRUE(c.Edit());
    EXPECT_FALSE(c.FieldByName("NOTA").SetAsString("lost")); // nowhere to keep it
    EXPECT_TRUE(c.FieldByName("ABREV").SetAsString("MAT2"));
    EXPECT_TRUE(c.Post()) << c.LastError();
}

// Builds a dBase IV table and its memo file byte by byte, reads the memo, then appends a second
// one and checks that it was stored in the same block format and not in that of dBase III.
TEST(DbfFile, DbaseIvMemoBlocksAreReadAndWrittenInTheirOwnFormat)
{
    TempDir dir;
    std::vector<FieldDef> fields = {CharField("ABREV", 4), MemoField("TEXTO")};
    bool level7 = false;
    ASSERT_TRUE(NormaliseDefinition(fields, &level7));
    TableImage img = BuildImage(fields, false);
    std::string dbf = img.header;
    // The first byte tells which memo format goes with the table. `BuildImage` made a dBase III
    // header, so the byte is changed to 0x8B, dBase IV with memo. The record count at offset 4 is
    // then set to 1 to match the row added next.
    dbf[0] = static_cast<char>(0x8B);
    WriteLe32(dbf, 4, 1);
    // The row is one blank for "not deleted", four characters of ABREV and ten for the memo's
    // block number, right-aligned: 1 + 4 + 10 = 15 bytes. The block number is 1, and the byte 0x1A
    // ends the file.
    dbf += std::string(" UNO          1") + '\x1A';
    WriteAll(dir.File("iv.dbf"), dbf);
    // Two blocks of 512 bytes: block 0 is the header and block 1 holds the memo. The first four
    // bytes give 2 as the next free block.
    std::string dbt(1024, '\0');
    WriteLe32(dbt, 0, 2);
    dbt[20] = 0x00;
    dbt[21] = 0x02; // block size 512
    // A dBase IV memo begins with an eight-byte head: this mark and then a length. The explicit
    // count of 4 is needed because the mark contains a zero byte, which would otherwise end the
    // string early.
    dbt.replace(512, 4, "\xFF\xFF\x08\x00", 4);
    // The length counts the eight bytes of the head as well as the text, so "hello" is stored as
    // 13. The text itself begins at 512 + 8 = 520.
    WriteLe32(dbt, 516, 8 + 5);
    dbt.replace(520, 5, "hello");
    // The extension and name are in capitals while the table is iv.dbf, so the memo file must be
    // found without regard to case.
    WriteAll(dir.File("IV.DBT"), dbt);

    Engine engine;
    Cursor c(engine, dir.path(), "iv");
    ASSERT_TRUE(c.Open()) << c.LastError();
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("TEXTO").AsString(), "hello");
    ASSERT_TRUE(c.Append());
    c.FieldByName("ABREV").SetAsString("DOS");
    c.FieldByName("TEXTO").SetAsString("world");
    ASSERT_TRUE(c.Post()) << c.LastError();
    c.Close();

    // The second memo belongs in block 2, at byte 2 * 512 = 1024, and the file is filled up to a
    // whole block, 1536 bytes. Reading IV.DBT here also shows that the existing file was extended
    // and no second one was started.
    const std::string memo = ReadAll(dir.File("IV.DBT"));
    ASSERT_GE(memo.size(), 1536u);
    EXPECT_EQ(memo.substr(1024, 4), std::string("\xFF\xFF\x08\x00", 4));
    EXPECT_EQ(LastMemoAfterReopen(dir, "IV.dbf", "TEXTO"), "world");
}

// A bounded read of a memo reads no further than asked, in both memo
// formats, and a text cut there is not taken for damage.
TEST(DbfFile, BoundedMemoReadsStopAtTheLimit)
{
    TempDir dir;
    Engine engine;
    ASSERT_TRUE(engine.CreateTable(dir.path(), "largo", TableDef{{CharField("ABREV", 4), MemoField("TEXTO")}, {}}));
    // The text is far longer than one block. With "fin" at the end it has 200003 characters, so a
    // read that loses its tail is noticed.
    const std::string text(200000, 'x');
    {
        Cursor c(engine, dir.path(), "largo");
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Append());
        c.FieldByName("TEXTO").SetAsString(text + "fin");
        ASSERT_TRUE(c.Post()) << c.LastError();
    }
    Engine fresh;
    Cursor c(fresh, dir.path(), "largo");
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.First());
    // Three limits are tried: one well inside the text, one exactly as long as the text, which
    // must return all of it, and zero, which gives an empty string for a character field.
    EXPECT_EQ(c.FieldByName("TEXTO").AsString(11), std::string(11, 'x'));
    EXPECT_EQ(c.FieldByName("TEXTO").AsString(200003), text + "fin");
    EXPECT_EQ(c.FieldByName("ABREV").AsString(0), "");

    // The dBase IV case is checked on `MemoFile` alone, with a string standing in for the file.
    // Block 1 declares 508 bytes, 8 of head and 500 of text, and these fit because 1024 - 520
    // leaves 504.
    MemoFile iv;
    iv.format = MemoFormat::Dbase4;
    std::string bytes(1024, '\0');
    bytes.replace(512, 4, "\xFF\xFF\x08\x00", 4);
    WriteLe32(bytes, 516, 8 + 500);
    bytes.replace(520, 5, "hello");
    iv.size = bytes.size();
    // The reader receives its data through the context pointer, so the lambda captures nothing.
    // `substr` shortens a read that would run past the end of the string.
    auto readAt = [](void* context, std::uint64_t offset, std::size_t n, std::string* out) {
        const std::string& b = *static_cast<const std::string*>(context);
        *out = b.substr(static_cast<std::size_t>(offset), n);
        return true;
    };
    // With a limit of 4 the declared length of 500 does not count as damage and the first four
    // characters come back. Without a limit all 500 are returned, including the zero bytes after
    // "hello".
    EXPECT_EQ(iv.Read(1, readAt, &bytes, 4), "hell");
    EXPECT_EQ(iv.Read(1, readAt, &bytes).size(), 500u);
}

// A folder, a pipe or a device under a table's name is no table: it is said
// so (a pipe would otherwise be opened and waited on), and a missing table
// is said to be missing.
TEST(DbfFile, OnlyRegularFilesOpenAsTables)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("tuberia.dbf").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("carpeta.dbf"));
    // The link leads to a device, so the check has to look at what the name finally points to and
    // not at the link itself.
    std::filesystem::create_symlink("/dev/null", dir.File("disp.dbf"));
    Engine engine;
    struct Case {
        std::string database, table;
        ErrorCode code;
    };
    const Case cases[] = {
        {dir.path(), "tuberia", ErrorCode::NotRegular},
        {dir.path(), "carpeta", ErrorCode::NotRegular},
        {dir.path(), "disp", ErrorCode::NotRegular},
        {dir.path(), "ninguna", ErrorCode::NotFound},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        Cursor c(engine, k.database, k.table);
        const Result r = c.Open();
        EXPECT_FALSE(r);
        EXPECT_EQ(r.code(), k.code);
        // `EmptyTable` must refuse with the same code as `Open`, so emptying cannot turn a folder,
        // pipe or device into a table, nor create one that was missing.
        EXPECT_EQ(engine.EmptyTable(k.database, k.table).code(), k.code);
    }
}

// The field name of thirteen characters does not fit the ten of dBase III, and this alone makes
// the table level 7. The test checks the bytes of both files and then reads the memo back.
TEST(DbfFile, Level7MemoFilesUseTheirOwnFormat)
{
    TempDir dir;
    Engine engine;
    TableDef def{{CharField("NGRUPOSUSADOS", 4), MemoField("TEXTO")}, {}};
    ASSERT_TRUE(engine.CreateTable(dir.path(), "l7memo", def));
    {
        Cursor c(engine, dir.path(), "l7memo");
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Append());
        c.FieldByName("TEXTO").SetAsString("hola");
        ASSERT_TRUE(c.Post()) << c.LastError();
    }
    const std::string dbf = ReadAll(dir.File("l7memo.dbf"));
    const std::string dbt = ReadAll(dir.File("l7memo.dbt"));
    EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x8C);
    // At least a header block and one memo block must exist before the bytes below are looked at,
    // otherwise `substr` and `ReadLe32` would reach past the end.
    ASSERT_GE(dbt.size(), 2 * kMemoBlockSize);
    EXPECT_NE(dbt[16], 0x03);                                  // not a dBase III memo file
    EXPECT_EQ(ReadLe32(dbt, 20) & 0xFFFF, kMemoBlockSize);    // the block size in the header
    EXPECT_EQ(dbt.substr(kMemoBlockSize, 4), std::string("\xFF\xFF\x08\x00", 4));
    // The stored length includes the eight-byte head: 8 + 4 for "hola", 12 in all.
    EXPECT_EQ(ReadLe32(dbt, kMemoBlockSize + 4), 8u + 4u);
    EXPECT_EQ(LastMemoAfterReopen(dir, "l7memo", "TEXTO"), "hola");
}

// After a memo is written, the memo file's header names the next free block,
// the end of the file, in both memo formats and for texts of several
// blocks: another program that appends its memo where the header says
// leaves the texts written here whole.
TEST(DbfFile, AfterAMemoIsWrittenTheHeaderNamesTheNextFreeBlock)
{
    // The text fills three blocks exactly, so whatever the format adds around it, a head before or
    // an end mark after, spills into a fourth block. A next free block worked out from the text
    // length alone would be one too low.
    const std::string several(3 * kMemoBlockSize, 'x');
    for (const bool level7 : {false, true}) {
        for (const std::string& text : {std::string("corta"), several}) {
            SCOPED_TRACE(std::string(level7 ? "level 7" : "dBase III") + ", " + std::to_string(text.size()) + " bytes");
            TempDir dir;
            Engine engine;
            // The length of the first field's name decides the format: the long one gives level 7
            // and the short one dBase III.
            const TableDef def{{CharField(level7 ? "NGRUPOSUSADOS" : "ABREV", 4), MemoField("TEXTO")}, {}};
            ASSERT_TRUE(engine.CreateTable(dir.path(), "memos", def));
            {
                Cursor c(engine, dir.path(), "memos");
                ASSERT_TRUE(c.Open());
                // The short memo goes first, so that the test can tell whether writing the second
                // one, or the foreign one added later, harms a neighbour.
                for (const std::string& memo : {std::string("primera"), text}) {
                    ASSERT_TRUE(c.Append());
                    ASSERT_TRUE(c.FieldByName("TEXTO").SetAsString(memo));
                    ASSERT_TRUE(c.Post()) << c.LastError();
                }
            }
            std::string dbt = ReadAll(dir.File("memos.dbt"));
            ASSERT_EQ(dbt.size() % kMemoBlockSize, 0u);
            // The file is made of whole blocks, so its size divided by the block size is the
            // number of the first block after the end.
            EXPECT_EQ(ReadLe32(dbt, 0), dbt.size() / kMemoBlockSize);

            // Plays the other program: it reads the format and block size from the header, builds
            // the blocks for its own text and puts them where the header points. If the header
            // named a block already in use, `replace` would overwrite that text and the reads
            // below would fail.
            const MemoFile file = MemoFile::FromHeader(dbt, dbt.size());
            const std::size_t at = std::size_t{ReadLe32(dbt, 0)} * file.blockSize;
            const std::string theirs = file.BlocksFor("ajena");
            dbt.resize(std::max(dbt.size(), at + theirs.size()), '\0');
            dbt.replace(at, theirs.size(), theirs);
            WriteAll(dir.File("memos.dbt"), dbt);
            Engine fresh;
            Cursor c(fresh, dir.path(), "memos");
            ASSERT_TRUE(c.Open()) << c.LastError();
            ASSERT_TRUE(c.First());
            EXPECT_EQ(c.FieldByName("TEXTO").AsString(), "primera");
            ASSERT_TRUE(c.Next());
            EXPECT_EQ(c.FieldByName("TEXTO").AsString(), text);
        }
    }
}

// A damaged "next free block" in the memo header must not send the next memo
// far past the end of the file.
TEST(DbfFile, NextMemoGoesAtTheEndOfTheFileWhateverTheHeaderSays)
{
    // Blocks 0 and 1 would put the new memo on the header or right behind it, over existing text.
    // The two large numbers would put it gigabytes past the end.
    for (std::uint32_t damaged : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        TempDir dir;
        Engine engine;
        CreateSubjects(engine, dir, "m", {{"Uno", "A", "1", "1", "T", "", "primera nota"}});
        std::string dbt = ReadAll(dir.File("m.dbt"));
        const std::size_t before = dbt.size();
        WriteLe32(dbt, 0, damaged);
        WriteAll(dir.File("m.dbt"), dbt);

        // A new engine has to read the damaged header from disk and cannot go by what the first
        // engine knew.
        Engine second;
        {
            Cursor c(second, dir.path(), "m");
            ASSERT_TRUE(c.Open());
            AppendRow(c, {"Dos", "B", "2", "2", "F", "", "segunda nota"});
        }
        // Growth by exactly one block shows that the memo was put at the end of the file. The next
        // check shows that the damaged number in the header was replaced by the right one.
        EXPECT_EQ(ReadAll(dir.File("m.dbt")).size(), before + kMemoBlockSize) << damaged;
        EXPECT_EQ(ReadLe32(ReadAll(dir.File("m.dbt")), 0), (before + kMemoBlockSize) / kMemoBlockSize) << damaged;
        Engine third;
        Cursor c(third, dir.path(), "m");
        ASSERT_TRUE(c.Open()) << c.LastError();
        ASSERT_TRUE(c.First());
        EXPECT_EQ(c.FieldByName("NOTA").AsString(), "primera nota") << damaged;
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.FieldByName("NOTA").AsString(), "segunda nota") << damaged;
    }
}

// Tries the largest allowed number of fields and one more. Both images are well formed, with no
// rows, so the count is the only thing that can make `ParseTable` refuse the second.
TEST(DbfFile, FieldListsBeyondTheLimitDoNotOpen)
{
    TempDir dir;
    for (std::size_t count : {kMaxFields, kMaxFields + 1}) {
        std::vector<FieldDef> fields;
        for (std::size_t i = 0; i < count; ++i)
            fields.push_back(CharField("F" + std::to_string(i), 1));
        TableImage img = BuildImage(fields, false);
        std::string bytes = img.header + '\x1A';
        TableImage back;
        EXPECT_EQ(static_cast<bool>(ParseTable(bytes, &back)), count <= kMaxFields) << count;
    }
}

// NGRUPOSPROF and NGRUPOSUSADOS have more than ten characters, so the table must be written as
// level 7. It is read back by a fresh engine and then, byte by byte, by a script that uses no
// database library.
TEST(DbfFile, LongFieldNamesMakeALevel7Table)
{
    TempDir dir;
    Engine engine;
    engine.SetAlias("ZentasDepart", dir.path());
    TableDef def;
    def.fields = {CharField("PROF", 10),       CharField("ASIG", 10), ShortIntField("NGRUPOSPROF"),
                  FloatField("THORASPROF"),    ShortIntField("NGRUPOSUSADOS")};
    def.indexes = {{"PROF", "PROF", false}};
    ASSERT_TRUE(engine.CreateTable("ZentasDepart", "AsigDeProf", def));
    {
        Cursor c(engine, "ZentasDepart", "AsigDeProf");
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Append());
        // The literal is split because A is a hexadecimal digit: in one piece, the escape would
        // take it in as part of the number.
        c.FieldByName("PROF").SetAsString("P\xD1" "A");
        c.FieldByName("ASIG").SetAsString("MAT");
        c.FieldByName("NGRUPOSPROF").SetAsInteger(2);
        c.FieldByName("THORASPROF").SetAsFloat(7.5);
        c.FieldByName("NGRUPOSUSADOS").SetAsInteger(13);
        ASSERT_TRUE(c.Post()) << c.LastError();
    }
    Engine fresh;
    fresh.SetAlias("ZentasDepart", dir.path());
    TableDef back;
    ASSERT_TRUE(fresh.ReadDefinition("ZentasDepart", "asigdeprof.dbf", &back));
    ASSERT_EQ(back.fields.size(), 5u);
    EXPECT_EQ(back.fields[4].name, "NGRUPOSUSADOS");
    Cursor c(fresh, "ZentasDepart", "AsigDeProf");
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("NGRUPOSUSADOS").AsInteger(), 13);
    EXPECT_EQ(c.FieldByName("ngruposprof").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(c.FieldByName("THORASPROF").AsFloat(), 7.5);

    // The Python check comes last, so that the checks above have already run when Python is
    // missing and the rest is skipped.
    const std::string py = AnyPython();
    if (py.empty())
        GTEST_SKIP() << "python3 is not available";
    int status = 0;
    WriteAll(dir.File("l7.py"), kLevel7Reader);
    const std::string out = RunCapture(py + " " + dir.File("l7.py") + " " + dir.File("AsigDeProf.dbf"), &status);
    ASSERT_EQ(status, 0) << out;
    // Besides the values this fixes the stored layout: a short integer takes 6 characters, a float
    // 20 with 4 decimals, so 7.5 is stored as 7.5000. The script strips the padding before it
    // joins the values.
    EXPECT_EQ(out, "VERSION 04 CODEPAGE 57 MDX 0\n"
                   "FIELDS PROF:C:10:0 ASIG:C:10:0 NGRUPOSPROF:N:6:0 THORASPROF:N:20:4 NGRUPOSUSADOS:N:6:0\n"
                   " PÑA|MAT|2|7.5000|13\n");
}

// Each definition has one thing wrong and must be refused with no table left under the name. Were
// one left behind, the check for the next case would fail as well.
TEST(DbfFile, DefinitionsAreCheckedBeforeAnyFileIsWritten)
{
    TempDir dir;
    Engine engine;
    struct Case {
        const char* what;
        std::vector<FieldDef> fields;
        std::vector<IndexDef> indexes;
    };
    // The long name has 33 characters, one more than the 32 bytes of a level 7 name. The duplicate
    // differs only in case. Width 300 does not fit in the single width byte, and 3 decimals in
    // width 4 leave no room for a digit before the point.
    const Case cases[] = {
        {"no fields", {}, {}},
        {"name too long", {CharField("A23456789012345678901234567890123", 2)}, {}},
        {"bad character", {CharField("A B", 2)}, {}},
        {"duplicate", {CharField("ABREV", 2), CharField("abrev", 3)}, {}},
        {"wide character", {CharField("A", 300)}, {}},
        {"bad decimals", {NumericField("A", 4, 3)}, {}},
        {"index on a missing field", {CharField("A", 2)}, {{"B", "B", false}}},
        {"index on a memo", {MemoField("M")}, {{"M", "M", false}}},
    };
    for (const Case& c : cases) {
        TableDef def{c.fields, c.indexes};
        EXPECT_FALSE(engine.CreateTable(dir.path(), "bad", def)) << c.what;
        EXPECT_FALSE(engine.TableExists(dir.path(), "bad")) << c.what;
    }
    // A character field created without a width gets one character.
    TableDef def{{CharField("L1", 0)}, {}};
    // A width of 0 is not refused like the cases above: it is raised to 1, and the definition read
    // back must say so.
    ASSERT_TRUE(engine.CreateTable(dir.path(), "profdisp", def));
    TableDef back;
    ASSERT_TRUE(engine.ReadDefinition(dir.path(), "profdisp", &back));
    EXPECT_EQ(back.fields[0].width, 1);
}

// Starts from one good table and damages a copy in a single way for each case. `Open` and
// `ReadDefinition` must both refuse it, and `Open` must give a message and leave the cursor
// inactive.
TEST(DbfFile, DamagedFilesFailToOpenWithAMessage)
{
    TempDir dir;
    Engine engine;
    CreateSubjects(engine, dir, "good", {{"Uno", "A", "1", "1", "T", "", "nota"}, {"Dos", "B", "2", "2", "F", "", ""}});
    const std::string good = ReadAll(dir.File("good.dbf"));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // The header keeps the record count at bytes 4 to 7, its own length at 8 and 9 and the record
    // length at 10 and 11, low byte first. Descriptors of 32 bytes follow from byte 32, so a cut
    // at 100 falls in the third one. A record length of 5 is too short for NOMBRE alone, which
    // takes bytes 1 to 12.
    const Case cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }},
        {"cut inside the header", [](std::string& b) { b.resize(20); }},
        {"cut inside the field list", [](std::string& b) { b.resize(100); }},
        {"header length past the end", [](std::string& b) { b[8] = '\xFF'; b[9] = '\x7F'; }},
        {"header length too small", [](std::string& b) { b[8] = 10; b[9] = 0; }},
        {"record count past the end", [](std::string& b) { WriteLe32(b, 4, 1000); }},
        {"huge record count", [](std::string& b) { WriteLe32(b, 4, 0xFFFFFFFFu); }},
        {"field past the record", [](std::string& b) { b[10] = 5; b[11] = 0; }},
        {"zero record length", [](std::string& b) { b[10] = 0; b[11] = 0; }},
        {"no end of the field list", [](std::string& b) {
             // Puts the header length together from its two bytes. The last byte of the header is
             // the 0x0D that closes the field list, and without it the list has no end inside the
             // header.
             const std::size_t h = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
             b[h - 1] = 'X';
         }},
        {"no fields", [](std::string& b) { b[32] = '\x0D'; }},
        {"a field of width 0", [](std::string& b) { b[32 + 32 + 16] = 0; }},
        {"cut inside the rows", [](std::string& b) { b.resize(b.size() - 30); }},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        WriteAll(dir.File("bad.dbf"), bytes);
        // The same file is rewritten for each case, so each gets an engine that has not seen the
        // previous contents.
        Engine fresh;
        Cursor cur(fresh, dir.path(), "bad");
        Result r = cur.Open();
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.message().empty()) << c.what;
        EXPECT_FALSE(cur.Active()) << c.what;
        TableDef def;
        EXPECT_FALSE(fresh.ReadDefinition(dir.path(), "bad", &def)) << c.what;
    }
    // A memo block past the end of a cut memo file reads as an empty memo.
    std::string dbt = ReadAll(dir.File("good.dbt"));
    // 300 bytes is less than one 512-byte block, so the block named in the first row lies outside
    // the file. The table must open all the same, since the other fields do not depend on the memo
    // file.
    WriteAll(dir.File("good.dbt"), dbt.substr(0, 300));
    Engine fresh;
    Cursor cur(fresh, dir.path(), "good");
    ASSERT_TRUE(cur.Open());
    ASSERT_TRUE(cur.First());
    EXPECT_EQ(cur.FieldByName("NOMBRE").AsString(), "Uno");
    EXPECT_EQ(cur.FieldByName("NOTA").AsString(), "");
}

// Mutated images of real tables: parsing and reading every value never reads
// outside the buffer (the sanitizers watch), whatever the bytes say.
TEST(DbfFile, FuzzedImagesNeverReadOutsideTheirBytes)
{
    TempDir dir;
    Engine engine;
    // The starting images are a dBase III table with a memo, a level 7 table and a table from
    // another writer, so the mutations reach different header layouts.
    std::vector<std::string> seeds;
    {
        ASSERT_TRUE(engine.CreateTable(dir.path(), "s1", SubjectDef()));
        Cursor c(engine, dir.path(), "s1");
        ASSERT_TRUE(c.Open());
        AppendRow(c, {"Uno", "A", "1", "1.5", "T", "20200101", "memo uno"});
        AppendRow(c, {"Dos", "B", "-2", "", "F", "", ""});
        c.Close();
        seeds.push_back(ReadAll(dir.File("s1.dbf")));
        TableDef l7{{CharField("NGRUPOSUSADOS", 3), NumericField("X", 5, 2)}, {}};
        ASSERT_TRUE(engine.CreateTable(dir.path(), "s2", l7));
        Cursor d(engine, dir.path(), "s2");
        ASSERT_TRUE(d.Open());
        ASSERT_TRUE(d.Append());
        d.FieldByName("X").SetAsFloat(-1.25);
        ASSERT_TRUE(d.Post());
        d.Close();
        std::string s2 = ReadAll(dir.File("s2.dbf"));
        // Level 7 descriptors start at byte 68 with a name of 32 bytes, so the first field's type
        // is at 68 + 32 and its width at 68 + 33.
        s2.replace(68 + 32, 1, "I"); // a binary long field of level 7
        s2[68 + 33] = 4;
        seeds.push_back(s2);
        seeds.push_back(ReadAll(std::string(ZW_TEST_DATA_DIR) + "/dbf/pyfix.dbf"));
    }
    const std::string memoSeed = ReadAll(dir.File("s1.dbt"));

    // The fixed seed repeats the same mutations on every run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(20240916);
    // Gives a number from 0 to n - 1. `n` must not be 0, because n - 1 would wrap round to the
    // largest value; this is why the loops below test for an empty string first and why some
    // callers pass the size plus one.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int opened = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string b = seeds[pick(seeds.size())];
        const int kind = static_cast<int>(pick(5));
        if (kind == 0) {
            // The new size can be anything from 0 to the full length, so the empty image is among
            // the cases.
            b.resize(pick(b.size() + 1));
        } else if (kind == 1) {
            for (std::size_t k = 1 + pick(8); k-- > 0 && !b.empty();)
                b[pick(b.size())] = static_cast<char>(pick(256));
        } else if (kind == 2) { // lengths and counts
            // The positions 4 to 11 cover the record count, the header length and the record
            // length, on which the sizes and offsets of the rows depend.
            const std::size_t at = 4 + pick(8);
            if (at < b.size())
                b[at] = static_cast<char>(pick(256));
        } else if (kind == 3 && b.size() > 40) { // a field descriptor's width or type
            // The test for more than 40 bytes keeps the argument of `pick` above zero. For images
            // over 200 bytes the position falls between 32 and 191.
            const std::size_t at = 32 + pick(b.size() > 200 ? 160 : b.size() - 40);
            b[at] = static_cast<char>(pick(256));
        } else {
            // Inserting a run of 1 to 40 equal bytes shifts everything behind it, so lengths in
            // the header no longer agree with where the data lies.
            b.insert(pick(b.size() + 1), std::string(1 + pick(40), static_cast<char>(pick(256))));
        }
        TableImage img;
        // Refusing a mutated image is a correct outcome. Only images that are accepted have
        // promises to keep, and these are checked below.
        if (!ParseTable(b, &img))
            continue;
        ++opened;
        // An accepted image holds exactly the rows it declares. `Row` and the field offsets rely
        // on this.
        ASSERT_EQ(img.rows.size(), static_cast<std::size_t>(img.rowCount) * img.recordLength);
        for (std::uint32_t r = 0; r < img.rowCount; ++r) {
            const std::string_view rec = img.Row(r);
            ASSERT_EQ(rec.size(), img.recordLength);
            for (const FieldLayout& f : img.fields) {
                // Every field must end inside its record, otherwise the slice below would be
                // shorter than the field's width. The decoders' results are ignored, because only
                // their reading within bounds matters here.
                ASSERT_LE(static_cast<std::size_t>(f.offset + f.width), rec.size());
                std::string_view raw = rec.substr(static_cast<std::size_t>(f.offset),
                                                                    static_cast<std::size_t>(f.width));
                (void)DecodeText(f, raw);
                (void)DecodeNumber(f, raw);
                (void)IsBlank(f, raw);
                (void)MemoBlockOf(raw);
            }
        }
    }
    // Makes sure that enough images got past `ParseTable`; otherwise the loop could pass without
    // having decoded anything.
    EXPECT_GT(opened, 100);

    // Memo files: mutated headers and blocks.
    for (int round = 0; round < 1000; ++round) {
        std::string m = memoSeed;
        // One to six bytes are changed, within the first 1100, so that the changes fall on the
        // header and the first memos rather than being spread over the whole file.
        for (std::size_t k = 1 + pick(6); k-- > 0;)
            m[pick(std::min<std::size_t>(m.size(), 1100))] = static_cast<char>(pick(256));
        if (pick(3) == 0)
            m.resize(pick(m.size() + 1));
        MemoBytes mf = MemoBytes::Parse(m);
        // Block 0 is the header itself. The largest number times the block size does not fit in 32
        // bits, so the position must be worked out in a wider type.
        for (std::uint32_t block : {0u, 1u, 2u, 3u, 0xFFFFFFFFu, static_cast<std::uint32_t>(pick(100000))})
            (void)mf.Read(block);
        // Wherever the header points, the next memo may start at most one block beyond the end of
        // the file, counting a shorter file as one full block. The factor is widened first so that
        // the product cannot wrap.
        EXPECT_LE(static_cast<std::uint64_t>(mf.file.NextFreeBlock()) * mf.file.blockSize,
                  std::max<std::uint64_t>(m.size(), kMemoBlockSize) + mf.file.blockSize);
    }

    // A table's rows as texts, memos included.
    auto valuesOf = [](Cursor& c) {
        std::vector<std::vector<std::string>> rows;
        // `First` returns false for a table without rows, so the result is then an empty list.
        for (bool more = c.First(); more; more = c.Next()) {
            rows.emplace_back();
            for (int g = 0; g < c.FieldCount(); ++g)
                rows.back().push_back(c.FieldAt(g).AsString());
        }
        return rows;
    };
    // Writes every row of `from` into a new table `name` of the same fields,
    // as a program re-saving what it read would; false when the fields
    // cannot be written.
    auto resave = [](Engine& engine, const std::string& folder, Cursor& from, const std::string& name) {
        TableDef def;
        for (int g = 0; g < from.FieldCount(); ++g)
            def.fields.push_back(from.FieldDefAt(g));
        // A damaged table may open with field definitions that `CreateTable` does not accept. The
        // caller takes a false here as a reason to skip the comparison, not as a failure.
        if (!engine.CreateTable(folder, name, def))
            return false;
        Cursor to(engine, folder, name);
        if (!to.Open())
            return false;
        for (bool more = from.First(); more; more = from.Next()) {
            if (!to.Append())
                return false;
            // The result is ignored on purpose: a value read from damaged bytes may not fit its
            // field. What was stored in the first copy is what the second copy is compared with.
            for (int g = 0; g < from.FieldCount(); ++g)
                (void)to.FieldAt(g).SetAsString(from.FieldAt(g).AsString());
            if (!to.Post())
                return false;
        }
        return true;
    };

    // A few hundred through the files, cursors and tags as the program uses
    // them, memo files damaged too; what opens settles after one re-save.
    int settled = 0;
    for (int round = 0; round < 300; ++round) {
        std::string b = seeds[round % 2];
        for (std::size_t k = 1 + pick(4); k-- > 0;)
            b[pick(std::min<std::size_t>(b.size(), 400))] = static_cast<char>(pick(256));
        WriteAll(dir.File("fz.dbf"), b);
        // The memo file is cut at any length, down to nothing, and then up to three bytes are
        // changed, so rows may name blocks that are missing or broken.
        std::string m = memoSeed.substr(0, pick(memoSeed.size() + 1));
        for (std::size_t k = pick(4); k-- > 0 && !m.empty();)
            m[pick(std::min<std::size_t>(m.size(), 1100))] = static_cast<char>(pick(256));
        WriteAll(dir.File("fz.dbt"), m);
        Engine fresh;
        Cursor c(fresh, dir.path(), "fz");
        if (!c.Open())
            continue;
        // The first copy may differ from the damaged table, since unreadable values are not
        // carried over. That copy is an ordinary table written by this layer, so saving it again
        // must succeed and give the same values; hence `twice` is compared with `once` and not
        // with `c`.
        if (resave(fresh, dir.path(), c, "once")) {
            Cursor once(fresh, dir.path(), "once");
            ASSERT_TRUE(once.Open());
            ASSERT_TRUE(resave(fresh, dir.path(), once, "twice"));
            Cursor twice(fresh, dir.path(), "twice");
            ASSERT_TRUE(twice.Open());
            EXPECT_EQ(valuesOf(twice), valuesOf(once)) << round;
            ++settled;
        }
        // A field name can be used as an index without being declared. Each field that allows it
        // is taken in turn, and the rows are read in that order to run the key building on damaged
        // values.
        for (int f = 0; f < c.FieldCount(); ++f) {
            if (!c.SetIndex(c.FieldDefAt(f).name))
                continue;
            for (bool more = c.First(); more; more = c.Next())
                for (int g = 0; g < c.FieldCount(); ++g)
                    (void)c.FieldAt(g).AsString();
        }
    }
    // As with `opened`, this makes sure that the comparison was really reached in a fair number of
    // rounds.
    EXPECT_GT(settled, 30);
}

// Checks the nesting limit exactly at and just over its value, then that long chains of OR and AND
// do not count as nesting but become one node with many children.
TEST(DbfFile, FilterNestingIsBoundedAndChainsJoinFlat)
{
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        std::string text;
        bool ok;
    };
    // NOT and an opening bracket each count as one level, so "NOT (" uses two and is repeated half
    // as often. The case with 200000 would exhaust the stack if the parser went down without a
    // limit.
    const Case cases[] = {
        {repeat("NOT ", kMaxFilterNesting) + "ASIG='MAT'", true},
        {repeat("NOT ", kMaxFilterNesting + 1) + "ASIG='MAT'", false},
        {repeat("NOT ", 200000) + "ASIG='MAT'", false},
        {repeat("(", kMaxFilterNesting) + "ASIG='MAT'" + repeat(")", kMaxFilterNesting), true},
        {repeat("(", kMaxFilterNesting + 1) + "ASIG='MAT'" + repeat(")", kMaxFilterNesting + 1), false},
        {repeat("NOT (", kMaxFilterNesting / 2) + "ASIG='MAT'" + repeat(")", kMaxFilterNesting / 2), true},
        {repeat("NOT (", kMaxFilterNesting / 2 + 1) + "ASIG='MAT'" + repeat(")", kMaxFilterNesting / 2 + 1), false},
    };
    for (const Case& c : cases) {
        Predicate p;
        Result r = ParseFilter(c.text, &p);
        EXPECT_EQ(static_cast<bool>(r), c.ok) << c.text.substr(0, 40) << " " << c.text.size();
        if (!c.ok) {
            // The message is checked so that a refusal for some other reason, such as a syntax
            // error, does not pass for the nesting limit.
            EXPECT_NE(r.message().find("nested too deeply"), std::string::npos) << r.message();
        }
    }
    // An even number of NOTs keeps the comparison's sense.
    std::vector<FieldLayout> fields(1);
    fields[0].name = "ASIG";
    fields[0].width = 4;
    fields[0].offset = 1;
    Predicate p;
    ASSERT_TRUE(ParseFilter(repeat("NOT ", 4) + "ASIG='MAT'", &p));
    BoundPredicate bound;
    ASSERT_TRUE(BoundPredicate::Bind(p, fields, &bound));
    EXPECT_TRUE(bound.Matches(" MAT "));
    EXPECT_FALSE(bound.Matches(" LEN "));

    // Long chains become one flat node of all their terms.
    const int terms = 50000;
    std::string chain = "ASIG='T0'";
    // The terms run from T0 to T49999. The field has four characters, so " T999" matches the term
    // for 999, while X matches none of them.
    for (int i = 1; i < terms; ++i)
        chain += " OR ASIG='T" + std::to_string(i) + "'";
    ASSERT_TRUE(ParseFilter(chain, &p));
    ASSERT_EQ(p.node()->kind, Predicate::Node::Kind::Or);
    EXPECT_EQ(p.node()->children.size(), static_cast<std::size_t>(terms));
    ASSERT_TRUE(BoundPredicate::Bind(p, fields, &bound));
    EXPECT_TRUE(bound.Matches(" T999"));
    EXPECT_FALSE(bound.Matches(" X   "));
    // The four children are ASIG='A', N=1, the bracketed OR as a single child, and N=2. This
    // filter is only parsed and never bound, so it does not matter that the layout above has no
    // field N.
    ASSERT_TRUE(ParseFilter("ASIG='A' AND N=1 AND (ASIG='B' OR ASIG='C') AND N=2", &p));
    EXPECT_EQ(p.node()->children.size(), 4u);
}

// Applies one to five random edits to a valid filter. The parser may refuse the result, but
// whatever it accepts must give a text from `ToString` that it accepts again.
TEST(DbfFile, FilterParserSurvivesMangledTexts)
{
    const std::string base = "((AULA0='A1') AND (AULA1='')) OR PROF LIKE 'M%' OR N >= 3 OR X IS NOT NULL";
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string s = base;
        const int edits = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < edits; ++k) {
            // The position may equal the length, which is valid for inserting. Erasing and
            // replacing need an existing character and therefore test it first.
            const std::size_t at = rng() % (s.size() + 1);
            switch (rng() % 3) {
            case 0: if (at < s.size()) s.erase(at, 1); break;
            // The literal has 15 characters, brackets, quotes, operators and the letters of AND
            // and OR, so the remainder of 15 picks any of them and never the closing zero.
            case 1: s.insert(at, 1, "()'\"=<>!% ANDOR"[rng() % 15]); break;
            default: if (at < s.size()) s[at] = static_cast<char>(rng() % 256); break;
            }
        }
        Predicate p;
        if (ParseFilter(s, &p)) {
            Predicate again;
            EXPECT_TRUE(ParseFilter(p.ToString(), &again)) << s << " -> " << p.ToString();
        }
    }
    Predicate p;
    EXPECT_FALSE(ParseFilter(std::string(5000, '('), &p)); // too deep, no stack overflow
}

// Exchange tables that converters write: their own widths and types, an
// index file beside them that this layer does not keep, binary numbers of
// level 7.
TEST(DbfFile, TablesOfOtherProgramsKeepTheirLayout)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/ZTEMP");
    std::vector<FieldDef> fields = {CharField("TNCCON", 7), NumericField("NCON", 9, 3), CharField("HORAS", 5)};
    // The other fields come from the helpers; this one is spelled out to get the type letter F
    // with width 12 and 5 decimals.
    fields.push_back(FieldDef{"PESO", FieldType::Float, 12, 5, 'F'});
    bool level7 = false;
    ASSERT_TRUE(NormaliseDefinition(fields, &level7));
    TableImage img = BuildImage(fields, false);
    std::string bytes = img.header;
    bytes[28] = 1; // a production index, CONEX.MDX
    WriteLe32(bytes, 4, 2);
    // Each row is 1 + 7 + 9 + 5 + 12 = 34 bytes: the deletion mark, then the fields padded to
    // their widths. MESO1B is stored before MESO1A so that file order and index order differ.
    bytes += std::string(" ") + "MESO1B " + "    2.500" + "  4.5" + "     0.25000";
    bytes += std::string(" ") + "MESO1A " + "   12.000" + "abc  " + "    -1.50000";
    bytes += '\x1A';
    ASSERT_EQ(bytes.size(), img.headerLength + 2u * img.recordLength + 1);
    WriteAll(dir.File("ZTEMP/CONEX.DBF"), bytes);
    WriteAll(dir.File("ZTEMP/CONEX.MDX"), "not ours");

    Engine engine;
    // The index is declared before opening, with a backslash and small letters in the path, and
    // the table is then opened by full path with no database name. Both must lead to the same
    // ZTEMP/CONEX.DBF.
    engine.DeclareIndexes(dir.path() + "\\ztemp", "conex", {{"BYKEY", "TNCCON+HORAS", false}});
    Cursor c(engine, "", dir.path() + "/ztemp/Conex", "TNCCON");
    ASSERT_TRUE(c.Open()) << c.Path();
    // The order is that of the TNCCON index, so MESO1A comes first although it is the second row
    // in the file.
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("TNCCON").AsString(), "MESO1A");
    EXPECT_EQ(c.FieldByName("NCON").AsInteger(), 12);
    EXPECT_FALSE(c.FieldByName("HORAS").AsNumber().has_value()); // "abc" is no number
    EXPECT_DOUBLE_EQ(c.FieldByName("PESO").AsFloat(), -1.5);
    ASSERT_TRUE(c.Next());
    EXPECT_DOUBLE_EQ(c.FieldByName("HORAS").AsFloat(), 4.5); // a text holding a number
    EXPECT_EQ(c.FieldByName("NCON").AsString(), "2.5");
    ASSERT_TRUE(c.SetIndex("BYKEY"));
    // The key is TNCCON at seven characters, "MESO1B ", followed by HORAS at five, "  4.5", which
    // gives three blanks in the middle.
    ASSERT_TRUE(c.FindKey("MESO1B   4.5")); // the two fields at their widths
    ASSERT_TRUE(c.Edit());
    ASSERT_TRUE(c.FieldByName("NCON").SetAsInteger(3));
    ASSERT_TRUE(c.Post());
    c.Close();
    const std::string after = ReadAll(dir.File("ZTEMP/CONEX.DBF"));
    EXPECT_EQ(after[28], 0); // readers are no longer sent to the stale index
    // The edited row is the first in the file. NCON begins 8 bytes into it, after the deletion
    // mark and the seven characters of TNCCON, and the number keeps the field's own width of 9 and
    // 3 decimals.
    EXPECT_EQ(after.substr(img.headerLength + 8, 9), "    3.000");
    // The row was rewritten in place: the file has neither grown nor lost its end mark.
    EXPECT_EQ(after.size(), bytes.size());

    // Level 7 binary numbers.
    std::string l7(68 + 3 * 48 + 1, '\0');
    l7[0] = 0x04;
    WriteLe32(l7, 4, 2);
    l7[8] = static_cast<char>(l7.size() & 0xFF);
    l7[9] = static_cast<char>(l7.size() >> 8);
    // The record length is the deletion mark plus the three binary fields: 1 + 4 + 8 + 4 = 17. The
    // header is 68 + 3 * 48 + 1 = 213 bytes long.
    l7[10] = 1 + 4 + 8 + 4;
    const struct { const char* name; char type; int width; } defs[] = {{"CUENTA", 'I', 4}, {"VALOR", 'O', 8}, {"AUTO", '+', 4}};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&l7[68 + 48 * i], defs[i].name, std::strlen(defs[i].name));
        l7[68 + 48 * i + 32] = defs[i].type;
        l7[68 + 48 * i + 33] = static_cast<char>(defs[i].width);
    }
    l7.back() = '\x0D';
    // Encodes a row the way level 7 stores binary numbers: high byte first, with the sign bit
    // changed so that comparing the bytes gives the numeric order. 5 becomes 80 00 00 05 and -7
    // becomes 7F FF FF F9.
    auto row = [](std::int32_t count, double value, std::int32_t autoinc) {
        std::string r = " ";
        std::uint32_t u = static_cast<std::uint32_t>(count) ^ 0x80000000u;
        for (int k = 3; k >= 0; --k) r += static_cast<char>((u >> (8 * k)) & 0xFF);
        std::uint64_t d;
        std::memcpy(&d, &value, 8);
        // A double that is not negative gets only its sign bit flipped; a negative one has all its
        // bits inverted, since larger magnitudes must sort lower. So 2.5 starts with C0 04 and
        // -0.125 with 40 3F, which sorts first.
        d = value >= 0 ? d ^ 0x8000000000000000ull : ~d;
        for (int k = 7; k >= 0; --k) r += static_cast<char>((d >> (8 * k)) & 0xFF);
        u = static_cast<std::uint32_t>(autoinc) ^ 0x80000000u;
        for (int k = 3; k >= 0; --k) r += static_cast<char>((u >> (8 * k)) & 0xFF);
        return r;
    };
    l7 += row(5, 2.5, 1) + row(-7, -0.125, 2);
    WriteAll(dir.File("bin.dbf"), l7);
    // Ordered by VALOR, the row with -0.125 comes before the one with 2.5, although it was written
    // second. This checks that the index compares the decoded numbers in the right order,
    // negatives included.
    Cursor b(engine, dir.path(), "bin", "VALOR");
    ASSERT_TRUE(b.Open()) << b.LastError();
    ASSERT_TRUE(b.First());
    EXPECT_EQ(b.FieldByName("CUENTA").AsInteger(), -7);
    EXPECT_DOUBLE_EQ(b.FieldByName("VALOR").AsFloat(), -0.125);
    ASSERT_TRUE(b.Next());
    EXPECT_EQ(b.FieldByName("CUENTA").AsString(), "5");
    EXPECT_EQ(b.FieldByName("AUTO").AsInteger(), 1);
}
