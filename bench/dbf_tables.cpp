// Figures of the dBase table layer on the largest data set: 10,000 subject
// lines of 29 fields with 20 index tags are written row by row through a
// cursor, the file is opened again by a fresh engine, and the rows are walked
// in the order of every tag. Then files that other programs or damage could
// leave: a wide table with a memo field, a table of millions of one-byte
// rows, a memo file whose header names a far "next free block", a header of
// 2,000 fields of width 0, and an INI file of 20 MB of blank lines. Each
// shows its open time and the memory it took against its size.
//
// Usage: bench_dbf_tables [rows] [folder]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fstream>
#include <malloc.h>
#include <sstream>

#include "bench/bench_args.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_format.h"
#include "platform/ini.h"

using namespace zw::dbf;

namespace {

// Uses the steady clock, so a change of the system time during a run cannot bend a figure.
double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The table has text, number and logical fields, among them two of 200 characters, so a row is
// wide compared with its keys.
TableDef AsigDef()
{
    TableDef def;
    def.fields = {ShortIntField("N"),      ShortIntField("N2"),     ShortIntField("ID"),       CharField("ASIG", 10),
                  CharField("NOMASIG", 80), CharField("GRUP", 10),  CharField("PROF", 10),     CharField("AULA0", 10),
                  CharField("AULA1", 10),  CharField("AULA2", 10),  CharField("AULA3", 10),    CharField("AULA4", 10),
                  CharField("ACTIV", 10),  CharField("NALUM", 4),   CharField("NHORAS", 3),    CharField("SESI", 28),
                  CharField("TIPO", 1),    CharField("NCON", 3),    CharField("SESICON", 28),  CharField("NCONFLEX", 3),
                  CharField("NIVELCON", 2), CharField("EDIFICIO", 1), CharField("PREF", 80),   ShortIntField("PROFN"),
                  ShortIntField("GRUPN"),  ShortIntField("AULAN"),  CharField("CUAD1", 200),   CharField("CUAD2", 200),
                  LogicalField("MARCA")};
    // Each tag carries the name of the field it is built on. The walks in main rely on this: they
    // pass the tag's name to FieldByName to read the key, so a tag named differently from its
    // field would break them.
    for (const char* tag : {"N", "N2", "ID", "ASIG", "NOMASIG", "GRUP", "PROF", "AULA0", "AULA1", "AULA2", "AULA3",
                            "AULA4", "ACTIV", "NCON", "NCONFLEX", "NIVELCON", "EDIFICIO", "PROFN", "GRUPN", "AULAN"})
        def.indexes.push_back({tag, tag, false});
    return def;
}

// The heap memory in use, in MB.
double HeapMb()
{
    // glibc counts heap blocks (uordblks) apart from large blocks mapped on their own (hblkhd).
    // Buffers of many megabytes usually land in the second figure, so both are needed to see a
    // loaded file.
    const struct mallinfo2 mi = ::mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd) / (1 << 20);
}

double FileMb(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)) / (1 << 20); }

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are handed to
    // the system before the caller opens the file. An existing file is replaced.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A table file of `rows` blank rows of the given fields.
std::string TableFile(const std::vector<FieldDef>& fields, bool level7, std::uint32_t rows)
{
    TableImage img = BuildImage(fields, level7);
    // The count stamped here must equal the number of records appended below, or the header would
    // disagree with the file's length.
    StampHeader(img.header, rows);
    std::string bytes = img.header;
    const std::string blank = BlankRecord(img);
    // The cast keeps the product out of 32-bit arithmetic, and the extra byte is for the end
    // marker. Reserving once spares the repeated regrowth of a string that reaches 20 MB for the
    // narrow table.
    bytes.reserve(bytes.size() + static_cast<std::size_t>(rows) * blank.size() + 1);
    for (std::uint32_t i = 0; i < rows; ++i)
        bytes += blank;
    // 0x1A is the end-of-file mark that dBase puts after the last record.
    bytes += '\x1A';
    return bytes;
}

// Opens `table` in a fresh engine and prints time, memory and rows.
void OpenAndReport(const char* what, const std::string& folder, const std::string& table)
{
    const std::string path = folder + "/" + table + ".dbf";
    // A new engine for each file, so the open cannot profit from a table that an earlier step
    // loaded.
    Engine engine;
    // Read before the cursor exists, so the difference printed below includes the cursor and
    // whatever the engine loads for it.
    const double before = HeapMb();
    auto t = std::chrono::steady_clock::now();
    Cursor c(engine, folder, table);
    Result r = c.Open();
    const double ms = Ms(t);
    // A refusal is an expected outcome for a damaged file: it is printed with its time and
    // message, and the bench goes on.
    if (!r) {
        std::printf("  %-34s %7.1f MB file: refused in %.1f ms (%s)\n", what, FileMb(path), ms, r.message().c_str());
        return;
    }
    long memoBytes = 0;
    auto tw = std::chrono::steady_clock::now();
    // Stays -1 when the table has no memo field, which skips the walk and leaves the memo time out
    // of the line. With several memo fields the last one would be read.
    int memo = -1;
    for (int i = 0; i < c.FieldCount(); ++i)
        if (c.FieldDefAt(i).type == FieldType::Memo)
            memo = i;
    if (memo >= 0)
        for (c.First(); !c.Eof(); c.Next())
            memoBytes += static_cast<long>(c.FieldAt(memo).AsString().size());
    // The open time was fixed before the memos were read, but the memory is measured here, so it
    // includes what reading them left allocated. The temporary string behind c_str() lives until
    // printf returns.
    std::printf("  %-34s %7.1f MB file: open %7.1f ms, +%6.1f MB memory, %d rows%s\n", what, FileMb(path), ms,
                HeapMb() - before, c.RecordCount(),
                memo >= 0 ? (", memos read in " + std::to_string(static_cast<int>(Ms(tw))) + " ms").c_str() : "");
}

void HostileFiles(const std::string& folder)
{
    std::printf("files of other programs or damage:\n");
    // A wide table with a memo field: 1 MB of rows of 1,000 one-byte fields.
    std::vector<FieldDef> wide = {MemoField("NOTA")};
    // The memo stays field 0 and the one-byte fields F0 to F999 follow it. The damage to zero.dbf
    // further down depends on this order.
    for (int i = 0; i < 1000; ++i)
        wide.push_back(CharField("F" + std::to_string(i), 1));
    WriteBytes(folder + "/wide.dbf", TableFile(wide, false, 1000));
    // The memo file shares the table's base name, so each table with a memo field gets a .dbt of
    // its own.
    WriteBytes(folder + "/wide.dbt", EmptyMemoFile());
    OpenAndReport("1,000 fields and a memo", folder, "wide");

    // 20 MB of rows of one byte each (the delete flag and a 1-byte field).
    WriteBytes(folder + "/narrow.dbf", TableFile({CharField("X", 1)}, false, 10u << 20));
    // 10u << 20 is 10,485,760 rows; at 2 bytes each that makes 20,971,520 bytes of records.
    OpenAndReport("10 M rows of 2 bytes", folder, "narrow");

    // 2,000 fields of width 0 and a memo: refused at the header.
    {
        std::string bytes = TableFile(wide, false, 1000);
        // Field descriptors are 32 bytes each after a 32-byte header, with the width at byte 16 of
        // each. For i = 1 the byte is 32 + 32 + 16 = 80. Starting at 1 leaves the memo's own
        // descriptor intact.
        for (int i = 1; i <= 1000; ++i)
            bytes[32 + 32 * static_cast<std::size_t>(i) + 16] = 0;
        WriteBytes(folder + "/zero.dbf", bytes);
        WriteBytes(folder + "/zero.dbt", EmptyMemoFile());
        OpenAndReport("fields of width 0 and a memo", folder, "zero");
    }

    // A memo file whose header sends the next memo a terabyte out.
    {
        Engine engine;
        TableDef def{{CharField("ABREV", 10), MemoField("NOTA")}, {}};
        engine.CreateTable(folder, "memo", def);
        Cursor c(engine, folder, "memo");
        c.Open();
        c.DisableControls();
        // Memo lengths vary with i % 700: row 0 stores 6 characters, row 699 stores 8 + 699 = 707,
        // and row 700 is back to 8.
        for (int i = 0; i < 20000; ++i) {
            c.Append();
            c.FieldByName("ABREV").SetAsString(std::to_string(i));
            c.FieldByName("NOTA").SetAsString("Nota " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 700), '.'));
            c.Post();
        }
        // Closed before the memo file is read and rewritten outside the engine.
        c.Close();
        std::string dbt;
        {
            // The inner block closes this stream before WriteBytes truncates the same file.
            std::ifstream in(folder + "/memo.dbt", std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            dbt = ss.str();
        }
        // The first four bytes of a dBase memo file hold the next free block. At 512 bytes a
        // block, 2^31-1 points just short of 2^40 bytes, a terabyte.
        WriteLe32(dbt, 0, 0x7FFFFFFFu);
        WriteBytes(folder + "/memo.dbt", dbt);
        // A second engine has to take the altered header from the disk, not from anything the
        // first one may still hold.
        Engine again;
        Cursor d(again, folder, "memo");
        d.Open();
        d.Append();
        d.FieldByName("NOTA").SetAsString("after the damage");
        const bool posted = d.Post();
        d.Close();
        // Both sizes are cast to a signed type, so a file that shrank would print a negative
        // growth instead of a huge one. A growth near a terabyte would mean the header's block
        // number was followed.
        std::printf("  memo header naming block 2^31-1: append %s, memo file of %zu bytes grew by %jd bytes\n",
                    posted ? "posted" : "failed", dbt.size(),
                    static_cast<std::intmax_t>(std::filesystem::file_size(folder + "/memo.dbt")) -
                        static_cast<std::intmax_t>(dbt.size()));
        OpenAndReport("20,000 memos after the damage", folder, "memo");
    }

    // An INI file of 20 MB of blank lines with one section at its end.
    {
        std::string bytes(20u << 20, '\n');
        // The only section comes after 20,971,520 newlines, so the loader has to get past all of
        // them to find the key.
        bytes += "[Otros]\nSAtencion=Atencion\n";
        WriteBytes(folder + "/blank.ini", bytes);
        const double before = HeapMb();
        auto t = std::chrono::steady_clock::now();
        zw::IniFile ini(folder + "/blank.ini");
        const double load = Ms(t);
        auto tl = std::chrono::steady_clock::now();
        std::string found;
        // The default is empty, so empty parentheses at the end of the printed line mean the key
        // was not found.
        for (int i = 0; i < 100000; ++i)
            found = ini.ReadString("Otros", "SAtencion", "");
        std::printf("  %-34s %7.1f MB file: load %7.1f ms, +%6.1f MB memory, 100,000 lookups %.1f ms (%s)\n",
                    "INI of blank lines", FileMb(folder + "/blank.ini"), load, HeapMb() - before, Ms(tl),
                    found.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (zw::bench::AsksForHelp(argc, argv))
        return zw::bench::PrintUsage("usage: bench_dbf_tables [rows] [folder]");
    // Text that is not a number gives 0: the table is then created, reopened and walked without
    // rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string folder;
    if (argc > 2) {
        folder = argv[2];
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zw_bench_dbf_XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable buffer;
        // afterwards tmpl holds the real folder name.
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = tmpl;
    }
    const TableDef def = AsigDef();
    std::printf("table asig: %zu fields, %zu tags, %d rows, folder %s\n", def.fields.size(), def.indexes.size(), rows,
                folder.c_str());

    {
        // This block destroys the writing engine and its cursor before the reopening is timed.
        Engine engine;
        auto t0 = std::chrono::steady_clock::now();
        if (Result r = engine.CreateTable(folder, "Asig", def); !r) {
            std::fprintf(stderr, "%s\n", r.message().c_str());
            return 1;
        }
        // The table is created as "Asig", opened here as "asig" and later as "ASIG.DBF", so the
        // bench depends on names matching whatever their case or extension.
        Cursor c(engine, folder, "asig", "N");
        if (Result r = c.Open(); !r) {
            std::fprintf(stderr, "%s\n", r.message().c_str());
            return 1;
        }
        c.DisableControls();
        const std::string cuad(200, '.');
        char buf[32];
        for (int i = 0; i < rows; ++i) {
            c.Append();
            c.FieldByName("N").SetAsInteger(i + 1);
            c.FieldByName("ID").SetAsInteger(i);
            // 7919 shares no factor with 4000, so the codes come out of order and all 4,000 appear
            // before one repeats: i = 1 gives AS3919, i = 2 gives AS3838. With 10,000 rows each
            // code occurs two or three times.
            std::snprintf(buf, sizeof buf, "AS%04d", (i * 7919) % 4000);
            c.FieldByName("ASIG").SetAsString(buf);
            c.FieldByName("NOMASIG").SetAsString(std::string("Asignatura ") + buf);
            std::snprintf(buf, sizeof buf, "G%03d", (i * 31) % 1000);
            c.FieldByName("GRUP").SetAsString(buf);
            std::snprintf(buf, sizeof buf, "P%03d", (i * 17) % 1000);
            c.FieldByName("PROF").SetAsString(buf);
            std::snprintf(buf, sizeof buf, "A%03d", (i * 13) % 1000);
            c.FieldByName("AULA0").SetAsString(buf);
            c.FieldByName("NHORAS").SetAsString("4");
            c.FieldByName("SESI").SetAsString("2.2");
            std::snprintf(buf, sizeof buf, "%d", i % 500);
            c.FieldByName("NCON").SetAsString(buf);
            c.FieldByName("EDIFICIO").SetAsString(i % 2 ? "A" : "B");
            // The same formulas as for PROF, GRUP and AULA0 above, so number and code agree within
            // a row: i = 100 gives P700 and 700.
            c.FieldByName("PROFN").SetAsInteger((i * 17) % 1000);
            c.FieldByName("GRUPN").SetAsInteger((i * 31) % 1000);
            c.FieldByName("AULAN").SetAsInteger((i * 13) % 1000);
            c.FieldByName("CUAD1").SetAsString(cuad);
            c.FieldByName("MARCA").SetAsBoolean(i % 3 == 0);
            // Fields such as N2, ACTIV and AULA1 to AULA4 are not set for any row, so their tags
            // are later walked over rows that do not differ in the key.
            if (!c.Post()) {
                std::fprintf(stderr, "post failed: %s\n", c.LastError().c_str());
                return 1;
            }
        }
        c.EnableControls();
        // Counted from before CreateTable, so it covers creating and opening the table as well as
        // the rows.
        const double written = Ms(t0);
        std::printf("create and write %d rows: %.1f ms (file %ju bytes)\n", rows, written,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(c.Path())));
    }

    Engine engine;
    auto t1 = std::chrono::steady_clock::now();
    Cursor c(engine, folder, "ASIG.DBF");
    if (Result r = c.Open(); !r) {
        std::fprintf(stderr, "%s\n", r.message().c_str());
        return 1;
    }
    std::printf("reopen (read and check the file): %.1f ms, %d rows\n", Ms(t1), c.RecordCount());

    double totalWalk = 0;
    auto t2 = std::chrono::steady_clock::now();
    for (const IndexDef& tag : def.indexes) {
        auto t = std::chrono::steady_clock::now();
        // Inside the timed part on purpose, so the cost of building a tag falls on that tag's
        // line.
        c.SetIndex(tag.name);
        long count = 0;
        std::size_t bytes = 0;
        for (c.First(); !c.Eof(); c.Next()) {
            // Reading the key makes the walk fetch a value from each row instead of only stepping
            // the cursor.
            bytes += c.FieldByName(tag.name).AsString().size();
            ++count;
        }
        const double ms = Ms(t);
        totalWalk += ms;
        std::printf("  walk by %-9s %6ld rows %7.2f ms\n", tag.name.c_str(), count, ms);
        (void)bytes;
    }
    std::printf("walk in all %zu orders (first use builds each tag): %.1f ms\n", def.indexes.size(), Ms(t2));

    auto t3 = std::chrono::steady_clock::now();
    c.SetIndex("PROF");
    long edited = 0;
    // Only N2 changes while PROF is the active order, so a posted row keeps its place. Editing the
    // key of the active tag could move rows during the walk and make it skip or repeat some.
    for (c.First(); !c.Eof(); c.Next()) {
        c.Edit();
        c.FieldByName("N2").SetAsInteger(++edited);
        c.Post();
    }
    std::printf("renumber N2 of every row in PROF order (edit and post each): %.1f ms\n", Ms(t3));
    c.Close();
    HostileFiles(folder);
    // Only a folder made by this run is deleted; one given on the command line keeps its files.
    if (argc <= 2)
        std::filesystem::remove_all(folder);
    return 0;
}
