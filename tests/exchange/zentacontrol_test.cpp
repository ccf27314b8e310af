// The export to the attendance product: session times, the XML of the
// marked teachers and of the placed sessions, and the upload and import
// request against loopback FTP and web servers.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "exchange/zentacontrol.h"
#include "exchange_fixture.h"
#include "loopback_settings.h"
#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "net/loopback.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::ReadAll;
using dbf::testing::WriteAll;
using testing::LoopbackServers;
using testing::TempDir;

TEST(AttendanceXml, SessionTimesUseHalfPeriodsAndAPoint)
{
    struct Case {
        int32_t cell;
        int periods;
        int dia;
        const char* hora;
    };
    const Case cases[] = {{17, 6, 2, "3.5"}, {0, 6, 1, "1"}, {11, 6, 1, "6.5"}, {12, 6, 2, "1"}, {13, 6, 2, "1.5"},
                          {279, 20, 7, "20.5"}};
    for (const Case& c : cases) {
        const SessionTime t = SessionTimeOf(c.cell, c.periods);
        EXPECT_EQ(t.dia, c.dia) << c.cell;
        EXPECT_EQ(t.hora, c.hora) << c.cell;
    }
    EXPECT_EQ(HalfPeriodsText(3), "1.5");
    EXPECT_EQ(HalfPeriodsText(2), "1");
    EXPECT_EQ(HalfPeriodsText(1), "0.5");
}

TEST(AttendanceXml, TextsAreEscapedInTheDeclaredEncoding)
{
    EXPECT_EQ(XmlText("Luis & C\xED" "a <\"jefe\"> 'x'"), "Luis &amp; C\xED" "a &lt;&quot;jefe&quot;&gt; &apos;x&apos;");
    EXPECT_EQ(XmlText("\x80uro \x93" "a\x94"), "&#8364;uro &#8220;a&#8221;");
    EXPECT_EQ(XmlText(std::string("a\x01\x81" "b\tc", 6)), "ab\tc");
}

struct AttendanceModel : ::testing::Test {
    Model m;
    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        const std::string bytes = test::SmallSchool().Bytes();
        ASSERT_EQ(ReadDataFileBytes(m, bytes, "centro.dat"), 1);
    }
};

TEST_F(AttendanceModel, MarkedTeachersThenEveryPlacedSession)
{
    // Session 0 moves to cell 17 with three half-slots.
    m.Sessions[0].cell = 17;
    m.Sessions[0].length = 3;
    const std::vector<TeacherRow> teachers = {{1, "PER", "Ana Perez", "Ciencias", ""},
                                              {2, "*", "Sin determinar", "", ""},
                                              {3, "LOP", "Luis & C\xED" "a", "Letras", ""}};
    const std::vector<AssignmentRow> assignments = {{"PER", "1A", "MAT"}, {"PER", "", "MAT"},
                                                    {"LOP", "1B", "LEN"}, {"PER", "1B", "XYZ"}};
    TeacherMarks marks;
    AttendanceXml x = BuildAttendanceXml(m, teachers, marks, assignments, "2016", "12345");
    EXPECT_EQ(x.teachers, 2);
    const std::string sessions =
        "<sesion><idprof>PER</idprof><idgrup>1B</idgrup><idasig>MAT</idasig><idaula>LAB</idaula><dia>2</dia>"
        "<hora>3.5</hora><dura>1.5</dura></sesion>"
        "<sesion><idprof>PER</idprof><idgrup>1A</idgrup><idasig>MAT</idasig><idaula>A1</idaula><dia>2</dia>"
        "<hora>1</hora><dura>1</dura></sesion>"
        "<sesion><idprof>PER</idprof><idgrup>1A</idgrup><idasig>MAT</idasig><idaula>A1</idaula><dia>2</dia>"
        "<hora>2</hora><dura>1</dura></sesion>";
    EXPECT_EQ(x.bytes,
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><zcexport>"
              "<profe><idprof>PER</idprof><nombre>Ana Perez</nombre><clave>12345</clave><ndias>5</ndias>"
              "<nhoras>6</nhoras><curso>2016</curso>"
              "<asigprof><idgrup>1A</idgrup><idasig>MAT</idasig><texto>Matematicas</texto></asigprof>"
              "<asigprof><idgrup>1B</idgrup><idasig>XYZ</idasig><texto>XYZ</texto></asigprof></profe>"
              "<profe><idprof>LOP</idprof><nombre>Luis &amp; C\xED" "a</nombre><clave>12345</clave><ndias>5</ndias>"
              "<nhoras>6</nhoras><curso>2016</curso>"
              "<asigprof><idgrup>1B</idgrup><idasig>LEN</idasig><texto>Lengua</texto></asigprof></profe>"
                  + sessions + "</zcexport>");

    // No teacher marked: only the sessions, a teacher's included.
    marks.SetAll(false);
    x = BuildAttendanceXml(m, teachers, marks, assignments, "2016&borrar=si", "12345");
    EXPECT_EQ(x.teachers, 0);
    EXPECT_EQ(x.bytes, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><zcexport>" + sessions + "</zcexport>");
    EXPECT_EQ(x.bytes.find('\n'), std::string::npos);
    EXPECT_EQ(AttendanceSummaryText(x.teachers, "3 sesiones\x01"), "Se han enviado 0 profesores.\nSe han modificado 3 sesiones");
}

TEST(AttendanceExport, TheFileGoesIntoHtmlAndOnlyThenTheImportIsAsked)
{
    TempDir dir;
    LoopbackServers servers;
    std::string error;
    ASSERT_TRUE(servers.Start(dir.File("server"), dir.File("log"), testing::WebAndFtp(), error)) << error;
    const std::string start = dir.File("start");
    fs::create_directories(start);
    NetworkSettings s = testing::LoopbackSettings(servers);
    s.attendanceCode = "C-77";

    // An earlier export's file that others could read.
    WriteAll(start + "/fiexportC-77.xml", "<zcexport>viejo</zcexport>");
    ::chmod((start + "/fiexportC-77.xml").c_str(), 0644);

    // No html folder on the server: the upload fails and nothing is asked.
    AttendanceOutcome out = ExportToAttendance(s, start, "<zcexport/>", "2016", false);
    EXPECT_EQ(out.step, AttendanceOutcome::Step::Upload);
    EXPECT_EQ(ReadAll(start + "/fiexportC-77.xml"), "<zcexport/>");
    // It holds the initial password: its owner alone reads it.
    struct stat st {};
    ASSERT_EQ(::stat((start + "/fiexportC-77.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(servers.HttpRequests().empty());
    testing::RecordingHost host;
    EXPECT_NE(Cp1252ToUtf8(AttendanceFailureText(host, out)).find("No se ha pedido la importación"), std::string::npos);

    fs::create_directories(servers.Root() + "/html");
    out = ExportToAttendance(s, start, "<zcexport>2</zcexport>", "2016&borrar=si", true);
    ASSERT_TRUE(out.ok()) << out.net.detail;
    EXPECT_EQ(out.reply, "12 sesiones");
    EXPECT_EQ(ReadAll(servers.Root() + "/html/fiexportC-77.xml"), "<zcexport>2</zcexport>");
    const std::vector<std::string> requests = servers.HttpRequests();
    ASSERT_EQ(requests.size(), 2u);   // asked for the login, then logged in
    EXPECT_NE(requests[1].find("\"path\": \"/clp16/zcexporta.php\""), std::string::npos);
    EXPECT_NE(requests[1].find("\"query\": \"idcentrozc=C-77&curso=2016%26borrar%3Dsi&borrar=si\""),
              std::string::npos)
        << requests[1];

    // An earlier export stopped between its steps left its working names
    // (copies of the passwords): the next export deletes them, and nothing
    // else of the folder.
    const std::string html = servers.Root() + "/html/";
    const std::vector<std::string> working = {"fiexportC-77.xml~zentawin-0123456789abcdef.part",
                                              "fiexportC-77.xml~zentawin-fedcba9876543210.anterior"};
    const std::vector<std::string> users = {"fiexportC-77.xml.part", "fiexportC-77.xml~zentawin-0123.part",
                                            "otro.xml~zentawin-0123456789abcdef.part"};
    for (const std::string& n : working)
        WriteAll(html + n, "<zcexport>clave</zcexport>");
    for (const std::string& n : users)
        WriteAll(html + n, "del usuario");
    out = ExportToAttendance(s, start, "<zcexport>3</zcexport>", "2016", false);
    ASSERT_TRUE(out.ok()) << out.net.detail;
    EXPECT_EQ(ReadAll(html + "fiexportC-77.xml"), "<zcexport>3</zcexport>");
    for (const std::string& n : working)
        EXPECT_FALSE(fs::exists(html + n)) << n;
    for (const std::string& n : users)
        EXPECT_EQ(ReadAll(html + n), "del usuario") << n;

    s.attendanceCode = "../x";
    EXPECT_EQ(ExportToAttendance(s, start, "x", "2016", false).step, AttendanceOutcome::Step::BadCode);
    s.initialPassword.clear();
    out = ExportToAttendance(s, start, "x", "2016", false);
    EXPECT_EQ(out.step, AttendanceOutcome::Step::NotConfigured);
    EXPECT_EQ(out.detail, "[ZentaControl] ClaveInicial");
    EXPECT_FALSE(fs::exists(dir.File("x")));
}

// A server that will neither rename over a file nor delete one: every
// export replaces the file, and the server keeps one earlier copy of it
// (with the teachers' initial password) at most, however often it runs;
// the export where it begins to keep it (the second) names it, and no
// later one. One that will not store over a file either keeps every
// earlier copy: the export where they begin to pile up (the third) names
// them too, and no other.
TEST(AttendanceExport, AServerThatDeletesNothingKeepsOneEarlierCopyAtMostOrTellsOnce)
{
    testing::RecordingHost host;
    for (const bool noOverwrite : {false, true}) {
        SCOPED_TRACE(noOverwrite ? "nor store over a file" : "stores over a file");
        TempDir dir;
        LoopbackServers servers;
        testing::LoopbackOptions o = testing::WebAndFtp();
        o.ftpNoReplace = true;
        o.ftpNoOverwrite = noOverwrite;
        o.ftpPerm = "elrafmwMT";
        std::string error;
        ASSERT_TRUE(servers.Start(dir.File("server"), dir.File("log"), o, error)) << error;
        const std::string start = dir.File("start");
        fs::create_directories(start);
        fs::create_directories(servers.Root() + "/html");
        const NetworkSettings s = testing::LoopbackSettings(servers);
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const std::string xml = "<zcexport>" + std::to_string(i) + "</zcexport>";
            const AttendanceOutcome out = ExportToAttendance(s, start, xml, "2016", false);
            ASSERT_TRUE(out.ok()) << out.net.detail;
            EXPECT_EQ(ReadAll(servers.Root() + "/html/fiexport77.xml"), xml);
            std::vector<std::string> copies;
            for (const auto& f : fs::directory_iterator(servers.Root() + "/html")) {
                if (f.path().filename() != "fiexport77.xml")
                    copies.push_back(f.path().filename().string());
            }
            std::sort(copies.begin(), copies.end());
            EXPECT_EQ(copies.size(), noOverwrite ? i : std::min<size_t>(i, 1)) << ::testing::PrintToString(copies);
            const std::string text = Cp1252ToUtf8(AttendanceKeptCopiesText(host, out));
            if (i == 1 || (noOverwrite && i == 2)) {
                EXPECT_EQ(out.keptCopies, copies);
                for (const std::string& copy : copies)
                    EXPECT_NE(text.find(copy), std::string::npos) << text;
            } else {
                EXPECT_TRUE(out.keptCopies.empty()) << ::testing::PrintToString(out.keptCopies);
                EXPECT_EQ(text, "");
            }
        }
    }
}

} // namespace
} // namespace zw
