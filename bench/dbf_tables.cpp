// Figures of the dBase table layer on the largest data set: 10,000 subject
// lines of 29 fields with 20 index tags are written row by row through a
// cursor, the file is opened again by a fresh engine, and the rows are walked
// in the order of every tag.
//
// Usage: bench_dbf_tables [rows] [folder]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"

using namespace zw::dbf;

namespace {

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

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
    for (const char* tag : {"N", "N2", "ID", "ASIG", "NOMASIG", "GRUP", "PROF", "AULA0", "AULA1", "AULA2", "AULA3",
                            "AULA4", "ACTIV", "NCON", "NCONFLEX", "NIVELCON", "EDIFICIO", "PROFN", "GRUPN", "AULAN"})
        def.indexes.push_back({tag, tag, false});
    return def;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string folder;
    if (argc > 2) {
        folder = argv[2];
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zw_bench_dbf_XXXXXX").string();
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
        Engine engine;
        auto t0 = std::chrono::steady_clock::now();
        if (Result r = engine.CreateTable(folder, "Asig", def); !r) {
            std::fprintf(stderr, "%s\n", r.message().c_str());
            return 1;
        }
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
            c.FieldByName("PROFN").SetAsInteger((i * 17) % 1000);
            c.FieldByName("GRUPN").SetAsInteger((i * 31) % 1000);
            c.FieldByName("AULAN").SetAsInteger((i * 13) % 1000);
            c.FieldByName("CUAD1").SetAsString(cuad);
            c.FieldByName("MARCA").SetAsBoolean(i % 3 == 0);
            if (!c.Post()) {
                std::fprintf(stderr, "post failed: %s\n", c.LastError().c_str());
                return 1;
            }
        }
        c.EnableControls();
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
        c.SetIndex(tag.name);
        long count = 0;
        std::size_t bytes = 0;
        for (c.First(); !c.Eof(); c.Next()) {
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
    for (c.First(); !c.Eof(); c.Next()) {
        c.Edit();
        c.FieldByName("N2").SetAsInteger(++edited);
        c.Post();
    }
    std::printf("renumber N2 of every row in PROF order (edit and post each): %.1f ms\n", Ms(t3));
    c.Close();
    if (argc <= 2)
        std::filesystem::remove_all(folder);
    return 0;
}
