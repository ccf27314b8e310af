// The online store without a window: the list reply, the stored names, the
// request targets, the settings, and a save, list, open and delete cycle
// against loopback FTP and web servers, with an archive that tries to
// write outside its folder and a download cut short.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include <zip.h>
#include <zlib.h>

#include "exchange/store.h"
#include "exchange/zentacontrol.h"
#include "exchange_fixture.h"
#include "loopback_settings.h"
#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "net/loopback.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/lock_elsewhere.h"
#include "platform/largest_allocation.h"
#include "platform/zip_archive.h"
#include "shell/language.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::ReadAll;
using dbf::testing::WriteAll;
using testing::LargestAllocation;
using testing::LoopbackServers;
using testing::TempDir;

std::string Entry(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "horario%02d", i);
    return std::string("2016-05-04 10:20:") + (i < 10 ? "0" : "") + std::to_string(i) + " --- /nube/77/" + name
           + ".zip<br />";
}

TEST(StoreList, EntriesAreReadUpToTwentyAndNeverPastTheEnd)
{
    std::string reply = "LISTA_NUBE";
    for (int i = 1; i <= 25; ++i)
        reply += Entry(i);
    StoreList list = ParseStoreList(reply);
    ASSERT_EQ(list.entries.size(), 20u);
    EXPECT_EQ(list.fileCount, 21);
    EXPECT_EQ(list.entries[0].name, "horario01");
    EXPECT_EQ(list.entries[0].date, "2016-05-04 10:20:01");
    EXPECT_EQ(list.entries[19].name, "horario20");

    reply = "LISTA_NUBE";
    for (int i = 1; i <= 19; ++i)
        reply += Entry(i);
    EXPECT_EQ(ParseStoreList(reply).fileCount, 20);

    struct Case {
        std::string reply;
        size_t entries;
        const char* lastName;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"LISTA_NUBE", 0, ""},
        {"LISTA_NUBE <br />", 0, ""},                          // a blank: below '0'
        {std::string("LISTA_NUBE\xE9") + Entry(1), 0, ""},     // a byte from 0x80 on
        {"LISTA_NUBE2016-05-04", 1, ""},                       // cut inside the date
        {"LISTA_NUBE2016-05-04 10:20:30 --- /a/b/sin_br.zip", 1, "sin_br"},
        {"LISTA_NUBE2016-05-04 10:20:30 --- x.zip <br />" + std::string("Fin"), 2, ""},
        {"LISTA_NUBE" + Entry(3) + "\r\n", 1, "horario03"},
    };
    for (const Case& c : cases) {
        list = ParseStoreList(c.reply);
        EXPECT_EQ(list.entries.size(), c.entries) << c.reply;
        EXPECT_EQ(list.fileCount, static_cast<int>(c.entries) + 1) << c.reply;
        if (!list.entries.empty()) {
            EXPECT_EQ(list.entries.back().name, c.lastName) << c.reply;
        }
    }
}

TEST(StoreNames, TypedNamesBecomeSafeFileNames)
{
    EXPECT_EQ(StoreFileName(StripAccents("Horario \xD1" "and\xFA 1\xBA" "A.dat")), "horario_nandu_1-a");
    struct Case {
        const char* typed;
        const char* name;
    };
    const Case cases[] = {
        {"Curso 2016", "curso_2016"},
        {"/home/jefe/Horario.DAT", "horario"},
        {"..\\..\\etc\\passwd", "passwd"},
        {"a.b.c", "a_b"},
        {"..", "_"},
        {"x\r\nDELE y", "x__dele_y"},
        {"", ""},
        {"/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreFileName(c.typed), c.name) << c.typed;
    EXPECT_EQ(StoreFileName(std::string(300, 'a')).size(), kStoreNameLimit);
}

TEST(StoreNames, EveryQueryValueIsEncodedAndAnEmptyCentreRefused)
{
    EXPECT_EQ(StoreTarget(StoreScript::List, "77"), "/clp16/nube/lista_nube.php?cod_centro=77");
    EXPECT_EQ(StoreTarget(StoreScript::Upload, "77&borrar=si", "a b.zip"),
              "/clp16/nube/sube.php?cod_centro=77%26borrar%3Dsi&fichero=a%20b.zip");
    EXPECT_EQ(StoreTarget(StoreScript::Leave, "77", "h.zip"), "/clp16/nube/baja.php?cod_centro=77&fichero=h.zip");
    EXPECT_EQ(StoreTarget(StoreScript::Remove, "77", "h.zip"), "/clp16/nube/borra.php?cod_centro=77&fichero=h.zip");
    EXPECT_EQ(StoreTarget(StoreScript::List, ""), "");
    EXPECT_EQ(StoreTarget(StoreScript::Remove, "", "h.zip"), "");
}

TEST(StoreSettings, ReadFromTheIniFileWhichThenOnlyItsOwnerReads)
{
    TempDir dir;
    const std::string ini = dir.File("Zentawin.ini");
    WriteAll(ini, "[Nube]\r\nServidor=web.example.es\r\nUsuarioHTTP=w\r\nPasswordHTTP=pw\r\nPuertoFTP=2121\r\n"
                  "UsuarioFTP=f\r\nPasswordFTP=pf\r\nTLSFTP=2\r\n[Email]\r\nPuertoSMTP=99999\r\nTLS=0\r\n");
    ::chmod(ini.c_str(), 0644);
    NetworkSettings s = ReadNetworkSettings(dir.File("ZENTAWIN.INI"));
    EXPECT_EQ(s.webHost, "web.example.es");
    EXPECT_TRUE(s.https);                // no HTTPS key: the scripts over HTTPS
    EXPECT_EQ(s.httpPort, 443);
    EXPECT_EQ(s.ftpPort, 2121);
    EXPECT_EQ(s.ftpTls, net::Tls::Required);
    EXPECT_EQ(s.smtpPort, 25);           // out of range: the default
    EXPECT_EQ(s.smtpTls, net::Tls::Off);
    EXPECT_EQ(MissingStoreSetting(s), "[PSoft16] IdCentro");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    NetworkSettings none = ReadNetworkSettings(dir.File("missing.ini"));
    EXPECT_EQ(MissingStoreSetting(none), "[Nube] Servidor");
    CloudStore store(none, dir.path());
    StoreList list;
    const StoreOutcome o = store.List(list);
    EXPECT_EQ(o.step, StoreOutcome::Step::NotConfigured);
    testing::RecordingHost host;
    // The message names the field to fill in, and where it is.
    EXPECT_EQ(Cp1252ToUtf8(StoreFailureText(host, o)),
              "El servicio no está configurado: falta «Servidor» en la página «Horarios en la nube» de la "
              "configuración de red (menú Utilidades, «Configuración de red...»).");
    none.webHost = "web.example.es";
    none.httpUser = none.httpPassword = "w";
    none.ftpUser = "f";
    EXPECT_EQ(Cp1252ToUtf8(StoreFailureText(host, CloudStore(none, dir.path()).Save("h", "x", "y", 1))),
              "El servicio no está configurado: falta «Contraseña FTP» en la página «Horarios en la nube» de la "
              "configuración de red (menú Utilidades, «Configuración de red...»).");
}

// An FTP server that offers no secure connection: whatever the choice of
// a secure connection, the store never sends its login there, and a save
// says why in the program's words alone.
TEST(StoreSettings, APlainFtpServerIsRefusedWithTheProgramsOwnReason)
{
    TempDir dir;
    LoopbackServers servers;
    testing::LoopbackOptions o;
    o.ftp = true;
    o.http = true;
    o.httpUser = "web";
    o.httpPassword = "clave web";
    std::string error;
    ASSERT_TRUE(servers.Start(dir.File("server"), dir.File("log"), o, error)) << error;
    NetworkSettings settings = testing::LoopbackSettings(servers);
    settings.https = false;
    settings.caFile.clear();
    const struct {
        net::Tls tls;
        const char* why;
    } cases[] = {
        {net::Tls::Off, "el usuario y la contraseña no se envían por una conexión sin cifrar"},
        {net::Tls::IfOffered,
         "el servidor no ofrece una conexión cifrada, y el usuario y la contraseña no se envían sin cifrar"},
        {net::Tls::Required, "no se ha podido establecer una conexión segura con el servidor: el servidor no la ofrece"},
    };
    testing::RecordingHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tls));
        settings.ftpTls = c.tls;
        CloudStore store(settings, dir.File("start"));
        const StoreOutcome saved = store.Save("h", test::SmallSchool().Bytes(), "ajustes", 1);
        EXPECT_EQ(saved.step, StoreOutcome::Step::Upload);
        EXPECT_EQ(Cp1252ToUtf8(StoreFailureText(host, saved)),
                  std::string("No se ha podido subir el horario a la nube: ") + c.why + ".");
    }
    EXPECT_TRUE(servers.Logins(false).empty());
    EXPECT_FALSE(fs::exists(servers.Root() + "/h.zip"));
}

// A store over loopback servers in a scratch start folder.
struct StoreCycle : ::testing::Test {
    TempDir dir;
    LoopbackServers servers;
    NetworkSettings settings;
    std::string start;
    // A timetable "h" saved, then its local copy (`local`, `localSettings`)
    // holding the old pair; `uploaded`: what the server holds of it.
    std::string local, localSettings, uploaded;
    void SavedWithAnOldLocalCopy(CloudStore& store, const std::string& data)
    {
        ASSERT_TRUE(store.Save("h", data, "ajustes", 0).ok());
        local = start + "/nube/h.dat";
        localSettings = start + "/nube/h.CFG";
        WriteAll(local, "old data");
        WriteAll(localSettings, "old settings");
        uploaded = ReadAll(Server("h.zip"));
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(servers.Start(dir.File("server"), dir.File("log"), testing::WebAndFtp(), error)) << error;
        start = dir.File("start");
        fs::create_directories(start);
        settings = testing::LoopbackSettings(servers);
        settings.centreId = "77&x";
    }
    std::string Server(const std::string& name) const { return servers.Root() + "/" + name; }
};

TEST_F(StoreCycle, SaveListOpenAndDelete)
{
    const std::string data = test::SmallSchool().Bytes();
    CloudStore store(settings, start);
    StoreList list;
    ASSERT_TRUE(store.List(list).ok());
    EXPECT_TRUE(list.entries.empty());

    StoreOutcome o = store.Save("horario_1", data, "ajustes", list.fileCount);
    ASSERT_TRUE(o.ok()) << o.net.detail << o.detail;
    EXPECT_EQ(ReadAll(start + "/nube/horario_1.dat"), data);
    EXPECT_EQ(ReadAll(start + "/nube/horario_1.CFG"), "ajustes");
    ASSERT_TRUE(fs::exists(Server("horario_1.zip")));
    ASSERT_TRUE(store.Save("horario_2", data, "ajustes", 20).ok());      // 19 listed: allowed
    EXPECT_EQ(store.Save("horario_3", data, "ajustes", 21).step, StoreOutcome::Step::Full);
    EXPECT_FALSE(fs::exists(Server("horario_3.zip")));

    ASSERT_TRUE(store.List(list).ok());
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].name, "horario_1");
    EXPECT_EQ(list.fileCount, 3);

    // Open: downloaded, checked and written, and nothing leaves the server
    // until the data file has been read.
    fs::remove(start + "/nube/horario_1.dat");
    fs::remove(start + "/nube/horario_1.CFG");
    std::string dataFile;
    o = store.Fetch("horario_1", dataFile);
    ASSERT_TRUE(o.ok()) << o.net.detail << o.detail;
    EXPECT_EQ(dataFile, start + "/nube/horario_1.dat");
    EXPECT_EQ(ReadAll(dataFile), data);
    EXPECT_EQ(ReadAll(start + "/nube/horario_1.CFG"), "ajustes");
    EXPECT_TRUE(fs::exists(Server("horario_1.zip")));
    ASSERT_TRUE(store.Release("horario_1").ok());
    EXPECT_FALSE(fs::exists(Server("horario_1.zip")));

    ASSERT_TRUE(store.Delete("horario_2").ok());
    EXPECT_FALSE(fs::exists(Server("horario_2.zip")));
    ASSERT_TRUE(store.List(list).ok());
    EXPECT_TRUE(list.entries.empty());

    // What the web scripts were told, in order, with encoded values.
    std::vector<std::string> scripts;
    for (const std::string& r : servers.HttpRequests()) {
        if (r.find("\"authorized\": true") == std::string::npos)
            continue;
        const size_t at = r.find("/clp16/nube/");
        scripts.push_back(r.substr(at + 12, r.find('"', at) - at - 12));
        EXPECT_NE(r.find("cod_centro=77%26x"), std::string::npos) << r;
    }
    const std::vector<std::string> expected = {"lista_nube.php", "sube.php",       "sube.php", "lista_nube.php",
                                               "baja.php",       "borra.php", "lista_nube.php"};
    EXPECT_EQ(scripts, expected);
}

// The local copy of a timetable (its data file and settings file in the
// nube folder) is written as a save of the data set writes it: both files
// together, under the data set's lock. While another program saves or
// reads that copy, a save and an open wait, then fail and change neither
// file (nothing goes up); once it has let go, an open writes both.
TEST_F(StoreCycle, ASaveAndAnOpenTakeTurnsWithAnotherProgramOnTheLocalCopy)
{
    const std::string data = test::SmallSchool().Bytes();
    CloudStore store(settings, start);
    ASSERT_NO_FATAL_FAILURE(SavedWithAnOldLocalCopy(store, data));

    zw::testing::LockHeldElsewhere other({local});
    ASSERT_TRUE(other.Held());

    const StoreOutcome saved = store.Save("h", data, "nuevos ajustes", 1);
    EXPECT_EQ(saved.step, StoreOutcome::Step::LocalFiles);
    // Told in the program's words: the file, and what the other program does.
    testing::RecordingHost host;
    EXPECT_EQ(Cp1252ToUtf8(StoreFailureText(host, saved)),
              "No se ha podido escribir " + local + ": otro programa está guardando este horario.");
    std::string dataFile;
    EXPECT_EQ(store.Fetch("h", dataFile).step, StoreOutcome::Step::LocalFiles);
    EXPECT_TRUE(dataFile.empty());
    EXPECT_EQ(ReadAll(local), "old data");
    EXPECT_EQ(ReadAll(localSettings), "old settings");
    EXPECT_EQ(ReadAll(Server("h.zip")), uploaded);

    ASSERT_TRUE(other.Release());
    ASSERT_TRUE(store.Fetch("h", dataFile).ok());
    EXPECT_EQ(ReadAll(local), data);
    EXPECT_EQ(ReadAll(localSettings), "ajustes");
    EXPECT_TRUE(ProgramTempsOf(local).empty());
}

// A save for the store whose local copy holds a stopped save of its own
// that cannot be finished (its settings file's temporary cut short): the
// save is asked about it (the hook gets its list) before anything is
// written, and a No writes nothing there nor on the server.
TEST_F(StoreCycle, ASaveAsksAboutAStoppedSaveKeptBesideTheLocalCopy)
{
    const std::string data = test::SmallSchool().Bytes();
    CloudStore store(settings, start);
    ASSERT_NO_FATAL_FAILURE(SavedWithAnOldLocalCopy(store, data));
    // A save of the copy stopped with its data file in place.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct Stopping : FileOps {
            int renames = 0;
            bool Rename(const std::string& from, const std::string& to) override
            {
                if (++renames == 3)
                    ::_exit(0);
                return FileOps::Rename(from, to);
            }
        } stopping;
        FileError e;
        ReplaceFileSet({{local, "new data", {}}, {localSettings, "new settings", {}}}, e, nullptr, stopping);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string list, temp;
    for (const std::string& f : ProgramTempsOf(local))
        if (f.find(".lista~") != std::string::npos)
            list = f;
    for (const std::string& f : ProgramTempsOf(localSettings))
        temp = f;
    ASSERT_FALSE(list.empty());
    ASSERT_FALSE(temp.empty());
    WriteAll(temp, "cut");
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(start + "/nube"))
        before[e.path().filename().string()] = ReadAll(e.path().string());

    std::vector<std::string> asked;
    LocalCopyHooks hooks;
    hooks.mayReplace = [&](const std::vector<FileError>& kept) {
        for (const FileError& k : kept)
            asked.push_back(k.file);
        return kept.empty();
    };
    const StoreOutcome saved = store.Save("h", data, "nuevos ajustes", 1, hooks);
    EXPECT_EQ(saved.step, StoreOutcome::Step::LocalFiles);
    EXPECT_EQ(asked, std::vector<std::string>{list});
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(start + "/nube"))
        after[e.path().filename().string()] = ReadAll(e.path().string());
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadAll(Server("h.zip")), uploaded);
}

// What a wait for another program's lock shows: the status line's texts
// (UTF-8, "" when emptied), the busy cursor, and the paints of the windows,
// each telling whether it was inside the wait.
struct WaitingHost : testing::RecordingHost {
    std::vector<std::string> status;
    int busy = 0, busyShown = 0;
    std::vector<bool> paints;
    std::function<void()> onPaint;
    void ShowStatus(std::string_view text) override { status.push_back(Cp1252ToUtf8(text)); }
    void SetBusy(bool on) override
    {
        busy += on ? 1 : -1;
        busyShown += on ? 1 : 0;
    }
    void PaintWhileWaiting() override
    {
        paints.push_back(InLockWait());
        if (onPaint)
            onPaint();
    }
};

// The store's save and open wait for another program's save of the local
// copy as the program's own saves wait, through the host the store was
// given (the main window's): the busy cursor and a line naming the copy on
// the status line while it lasts, and the windows painted meanwhile, each
// time inside the wait. The other program lets go at the first paint, and
// each then goes through at once, saying nothing.
TEST_F(StoreCycle, AWaitForAnotherProgramOnTheLocalCopyIsShownAndPaints)
{
    const std::string data = test::SmallSchool().Bytes();
    CloudStore store(settings, start);
    WaitingHost host;
    store.SetHost(host);
    ASSERT_TRUE(store.Save("h", data, "ajustes", 0).ok());
    const std::string local = start + "/nube/h.dat";
    std::string dataFile;
    struct Road {
        const char* name;
        std::function<StoreOutcome()> run;
    };
    const Road roads[] = {
        {"save", [&] { return store.Save("h", data, "nuevos ajustes", 1); }},
        {"open", [&] { return store.Fetch("h", dataFile); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        host.status.clear();
        host.paints.clear();
        host.busyShown = 0;
        zw::testing::LockHeldElsewhere other(local);
        ASSERT_TRUE(other.Held());
        bool released = false;
        host.onPaint = [&] {
            if (!released) {
                released = true;
                EXPECT_TRUE(other.Release());
            }
        };
        const StoreOutcome o = road.run();
        EXPECT_TRUE(o.ok()) << Cp1252ToUtf8(StoreFailureText(host, o));
        EXPECT_TRUE(released) << "the wait did not paint";
        ASSERT_FALSE(host.paints.empty());
        EXPECT_EQ(host.paints, std::vector<bool>(host.paints.size(), true));
        const std::vector<std::string> shown = {"Esperando a que otro programa termine de guardar el horario h . . .",
                                                ""};
        EXPECT_EQ(host.status, shown);
        EXPECT_EQ(host.busyShown, 1);
        EXPECT_EQ(host.busy, 0);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    }
    EXPECT_EQ(dataFile, local);
    EXPECT_EQ(ReadAll(start + "/nube/h.CFG"), "nuevos ajustes");
}

// Only a 2xx reply of a web script is an answer: a redirect (a captive
// portal, http sent on to https) or an error fails the store's list, the
// notice of a save and the attendance export's import, and a redirect says
// where it pointed.
TEST_F(StoreCycle, OnlyA2xxReplyOfAWebScriptIsAnAnswer)
{
    const std::string data = test::SmallSchool().Bytes();
    fs::create_directories(servers.Root() + "/html");
    CloudStore store(settings, start);
    testing::RecordingHost host;
    const std::string portal = "http://127.0.0.1:9/portal?desde=nube";
    struct Case {
        int status;   // 0: the scripts as they are
        net::Failure failure;
    };
    const Case cases[] = {{0, net::Failure::None},       {301, net::Failure::Redirect}, {302, net::Failure::Redirect},
                          {307, net::Failure::Redirect}, {404, net::Failure::Server},   {503, net::Failure::Server}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        if (c.status)
            WriteAll(dir.File("log") + "/estado.txt", std::to_string(c.status) + " " + portal);
        else
            fs::remove(dir.File("log") + "/estado.txt");
        StoreList list;
        const StoreOutcome listed = store.List(list);
        const StoreOutcome saved = store.Save("horario_1", data, "ajustes", 1);
        const AttendanceOutcome sent = ExportToAttendance(settings, start, "<zcexport/>", "2016", false);
        EXPECT_EQ(listed.step, c.failure == net::Failure::None ? StoreOutcome::Step::None : StoreOutcome::Step::List);
        EXPECT_EQ(saved.step, c.failure == net::Failure::None ? StoreOutcome::Step::None : StoreOutcome::Step::Notice);
        EXPECT_EQ(sent.step,
                  c.failure == net::Failure::None ? AttendanceOutcome::Step::None : AttendanceOutcome::Step::Request);
        EXPECT_EQ(listed.net.failure, c.failure) << listed.net.detail;
        EXPECT_EQ(saved.net.failure, c.failure) << saved.net.detail;
        EXPECT_EQ(sent.net.failure, c.failure) << sent.net.detail;
        EXPECT_TRUE(list.entries.empty());
        EXPECT_EQ(sent.reply, c.failure == net::Failure::None ? "12 sesiones" : "");
        if (c.failure == net::Failure::Redirect) {
            for (const std::string& text : {StoreFailureText(host, listed), StoreFailureText(host, saved),
                                            AttendanceFailureText(host, sent)}) {
                EXPECT_NE(Cp1252ToUtf8(text).find("remite a otra dirección"), std::string::npos) << text;
                EXPECT_NE(text.find("HTTP " + std::to_string(c.status) + ": " + portal), std::string::npos) << text;
            }
        }
    }
}

// A 2xx reply of the list script that does not begin as the store's list
// (a captive portal's page, an empty body) is refused, with no entries,
// and says that the server did not answer as the store; so a portal never
// makes the store look full.
TEST_F(StoreCycle, AListReplyThatIsNotTheStoresIsRefused)
{
    CloudStore store(settings, start);
    testing::RecordingHost host;
    std::string portal = "<html><head><title>Portal</title></head><body>";
    for (int i = 0; i < 40; ++i)
        portal += "Identif\xEDquese para navegar<br />";
    struct Case {
        std::string reply;
        bool taken;
    };
    const Case cases[] = {
        {portal, false},
        {"", false},
        {"OK", false},
        {"lista_nube" + Entry(1), false},
        {"LISTA_NUBE", true},
        {"LISTA_NUBE" + Entry(1) + Entry(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 30));
        WriteAll(dir.File("log") + "/lista.txt", c.reply);
        StoreList list;
        list.fileCount = 99;
        const StoreOutcome o = store.List(list);
        if (c.taken) {
            EXPECT_TRUE(o.ok());
            EXPECT_EQ(list.fileCount, static_cast<int>(list.entries.size()) + 1);
            continue;
        }
        EXPECT_EQ(o.step, StoreOutcome::Step::NotStore);
        EXPECT_TRUE(list.entries.empty());
        EXPECT_EQ(list.fileCount, 1);
        const std::string text = Cp1252ToUtf8(StoreFailureText(host, o));
        EXPECT_NE(text.find("El servidor no ha respondido como la nube de horarios"), std::string::npos) << text;
        EXPECT_NE(text.find(Cp1252ToUtf8(c.reply.substr(0, 12))), std::string::npos) << text;
    }
}

TEST_F(StoreCycle, AnArchiveReachingOutsideTheFolderIsRefusedWhole)
{
    const std::string data = test::SmallSchool().Bytes();
    std::string error;
    // Written by hand: the writer refuses such names.
    ASSERT_TRUE(zip::WriteArchive(Server("malo.zip"), {{"malo.dat", data}, {"malo.CFG", "x"}}, error));
    std::string bytes = ReadAll(Server("malo.zip"));
    for (size_t at = bytes.find("malo.CFG"); at != std::string::npos; at = bytes.find("malo.CFG", at + 1))
        bytes.replace(at, 8, "../x.CFG");
    WriteAll(Server("malo.zip"), bytes);

    CloudStore store(settings, start);
    std::string dataFile;
    const StoreOutcome o = store.Fetch("malo", dataFile);
    EXPECT_EQ(o.step, StoreOutcome::Step::Archive);
    EXPECT_EQ(o.detail, "unsafe ../x.CFG");
    EXPECT_TRUE(dataFile.empty());
    EXPECT_FALSE(fs::exists(start + "/nube/malo.dat"));
    EXPECT_FALSE(fs::exists(start + "/x.CFG"));
    EXPECT_TRUE(fs::exists(Server("malo.zip")));
    EXPECT_FALSE(fs::exists(start + "/nube/malo.zip"));   // a refused archive is not kept
    testing::RecordingHost host;
    EXPECT_EQ(Cp1252ToUtf8(StoreFailureText(host, o)),
              "El archivo descargado de la nube no es un horario válido: contiene el nombre no permitido "
              "../x.CFG. El horario abierto no ha cambiado.");

    // An archive of the right names whose data file is no data file.
    ASSERT_TRUE(zip::WriteArchive(Server("otro.zip"), {{"otro.dat", "no soy un horario"}}, error));
    EXPECT_EQ(store.Fetch("otro", dataFile).detail, "notdata otro.dat");
    EXPECT_FALSE(fs::exists(start + "/nube/otro.dat"));
    EXPECT_FALSE(fs::exists(start + "/nube/otro.zip"));

    // A settings file over its own limit, honest about its size: refused
    // before anything is read.
    ASSERT_TRUE(zip::WriteArchive(Server("grande.zip"),
                                  {{"grande.dat", data}, {"grande.CFG", std::string((1 << 20) + 1, '\0')}}, error));
    EXPECT_EQ(store.Fetch("grande", dataFile).detail, "large grande.CFG");
    EXPECT_FALSE(fs::exists(start + "/nube/grande.dat"));
    EXPECT_FALSE(fs::exists(start + "/nube/grande.zip"));

    // A settings file stored as a symbolic link is not read as one.
    ASSERT_TRUE(zip::WriteArchive(Server("enlace.zip"), {{"enlace.dat", data}, {"enlace.CFG", "/etc/passwd"}}, error));
    int code = 0;
    zip_t* z = zip_open(Server("enlace.zip").c_str(), 0, &code);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_file_set_external_attributes(z, 1, 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
    ASSERT_EQ(zip_close(z), 0);
    const StoreOutcome link = store.Fetch("enlace", dataFile);
    EXPECT_EQ(link.detail, "notfile enlace.CFG");
    EXPECT_TRUE(dataFile.empty());
    EXPECT_FALSE(fs::exists(start + "/nube/enlace.dat"));
    EXPECT_FALSE(fs::exists(start + "/nube/enlace.CFG"));
    EXPECT_EQ(Cp1252ToUtf8(StoreFailureText(host, link)),
              "El archivo descargado de la nube no es un horario válido: enlace.CFG no es un archivo. El horario "
              "abierto no ha cambiado.");
}

// A zip archive written byte by byte, as a program that wants to hurt may
// write it: members stored as given (`method` 8: `data` is a raw deflate
// stream), their sizes and checksums as given.
struct HandMember {
    std::string name;
    int method;
    std::string data;
    uint32_t crc;
    uint32_t size;
};

std::string HandZip(const std::vector<HandMember>& members, uint16_t announced = 0)
{
    const auto le = [](std::string& out, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string out, central;
    for (const HandMember& m : members) {
        const size_t offset = out.size();
        for (std::string* h : {&out, &central}) {
            const bool local = h == &out;
            le(*h, local ? 0x04034b50 : 0x02014b50, 4);
            if (!local)
                le(*h, 20, 2);   // made by: MS-DOS, no file type
            le(*h, 20, 2);
            le(*h, 0, 2);
            le(*h, static_cast<uint64_t>(m.method), 2);
            le(*h, 0, 2);
            le(*h, 0x21, 2);
            le(*h, m.crc, 4);
            le(*h, m.data.size(), 4);
            le(*h, m.size, 4);
            le(*h, m.name.size(), 2);
            le(*h, 0, 2);
            if (!local) {
                le(*h, 0, 2);
                le(*h, 0, 2);
                le(*h, 0, 2);
                le(*h, 0, 4);
                le(*h, offset, 4);
            }
            *h += m.name;
        }
        out += m.data;
    }
    const size_t at = out.size();
    out += central;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    le(out, announced ? announced : members.size(), 2);
    le(out, announced ? announced : members.size(), 2);
    le(out, central.size(), 4);
    le(out, at, 4);
    le(out, 0, 2);
    return out;
}

// `prefix` and then `zeros` zero bytes as a raw deflate stream, made block
// by block (a megabyte of zeros deflated once and repeated), with its CRC.
HandMember DeflatedWithZeros(const std::string& name, const std::string& prefix, size_t zeros)
{
    const auto deflated = [](const std::string& in) {
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string out(deflateBound(&z, in.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        return out;
    };
    constexpr size_t kMB = 1 << 20;
    const std::string megabyte(kMB, '\0');
    const std::string block = deflated(megabyte);
    HandMember m{name, 8, prefix.empty() ? std::string() : deflated(prefix), 0, 0};
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    const uLong zerosCrc = crc32(0L, reinterpret_cast<const Bytef*>(megabyte.data()), kMB);
    for (size_t i = 0; i < zeros / kMB; ++i) {
        m.data += block;
        crc = crc32_combine(crc, zerosCrc, kMB);
    }
    m.data += std::string("\x03\x00", 2);   // the last block, empty
    m.crc = static_cast<uint32_t>(crc);
    m.size = static_cast<uint32_t>(prefix.size() + zeros / kMB * kMB);
    return m;
}

// Archives that would cost the reader far more than a data file is: a
// data file of zeros, a real one padded with zeros to hundreds of
// megabytes, and more members than a store archive holds (some announced
// only). Each is refused with little memory, and nothing is written.
TEST_F(StoreCycle, ArchivesBeyondWhatTheirDataFileHoldsAreRefusedWithBoundedMemory)
{
    const std::string data = test::SmallSchool().Bytes();
    constexpr size_t kMB = 1 << 20;
    WriteAll(Server("ceros.zip"), HandZip({DeflatedWithZeros("ceros.dat", "", 600 * kMB)}));
    WriteAll(Server("relleno.zip"), HandZip({DeflatedWithZeros("relleno.dat", data, 600 * kMB)}));
    std::vector<zip::Member> many = {{"muchos.dat", data}};
    for (int i = 0; i < 100; ++i)
        many.push_back({"vacio" + std::to_string(i), ""});
    std::string error;
    ASSERT_TRUE(zip::WriteArchive(Server("muchos.zip"), many, error)) << error;
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                                                     static_cast<uInt>(data.size())));
    WriteAll(Server("anunciados.zip"),
             HandZip({{"anunciados.dat", 0, data, crc, static_cast<uint32_t>(data.size())}}, 60000));
    // The honest twin of the last one is taken.
    WriteAll(Server("honrado.zip"), HandZip({{"honrado.dat", 0, data, crc, static_cast<uint32_t>(data.size())}}));

    CloudStore store(settings, start);
    testing::RecordingHost host;
    struct Case {
        const char* name;
        const char* detail;
        const char* message;
    };
    const Case cases[] = {
        {"ceros", "notdata ceros.dat", "ceros.dat no es un archivo de datos"},
        {"relleno", "large relleno.dat", "relleno.dat es demasiado grande"},
        {"muchos", "members", "contiene más archivos de los que guarda la nube"},
        {"anunciados", "members", "contiene más archivos de los que guarda la nube"},
        {"honrado", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dataFile;
        LargestAllocation watch;
        const StoreOutcome o = store.Fetch(c.name, dataFile);
        const size_t largest = watch.Largest();
        if (watch.Watched()) {
            EXPECT_LE(largest, 16 * kMB);
        }
        if (!*c.detail) {
            EXPECT_TRUE(o.ok()) << o.detail;
            EXPECT_EQ(ReadAll(dataFile), data);
            continue;
        }
        EXPECT_EQ(o.step, StoreOutcome::Step::Archive);
        EXPECT_EQ(o.detail, c.detail);
        EXPECT_NE(Cp1252ToUtf8(StoreFailureText(host, o)).find(c.message), std::string::npos)
            << StoreFailureText(host, o);
        EXPECT_TRUE(dataFile.empty());
        EXPECT_FALSE(fs::exists(start + "/nube/" + c.name + ".dat"));
        EXPECT_FALSE(fs::exists(start + "/nube/" + c.name + ".zip"));
    }

    // A member that holds more than it declares is damaged, and says so.
    HandMember longer = DeflatedWithZeros("largo.dat", data + "de sobra", 0);
    longer.crc = crc;
    longer.size = static_cast<uint32_t>(data.size());
    WriteAll(Server("largo.zip"), HandZip({longer}));
    std::string dataFile;
    const StoreOutcome o = store.Fetch("largo", dataFile);
    EXPECT_EQ(o.step, StoreOutcome::Step::Archive);
    const std::string text = Cp1252ToUtf8(StoreFailureText(host, o));
    EXPECT_NE(text.find("largo.dat está dañado ("), std::string::npos) << text;
    EXPECT_EQ(text.find("No error"), std::string::npos) << text;
}

TEST_F(StoreCycle, ADownloadCutShortChangesNothing)
{
    const std::string data = test::SmallSchool().Bytes();
    std::string error;
    ASSERT_TRUE(zip::WriteArchive(dir.File("corte.zip"), {{"corte.dat", data}, {"corte.CFG", std::string(50000, 'c')}},
                                  error));
    const std::string archive = ReadAll(dir.File("corte.zip"));
    WriteAll(Server("corte.zip"), archive);
    fs::create_directories(start + "/nube");
    WriteAll(start + "/nube/corte.dat", "la copia de antes");
    WriteAll(start + "/nube/corte.zip", "el archivo de otra vez");

    CloudStore store(settings, start);
    std::string dataFile;
    const StoreOutcome o = store.Fetch("corte", dataFile);
    EXPECT_EQ(o.step, StoreOutcome::Step::Download);
    EXPECT_EQ(ReadAll(start + "/nube/corte.dat"), "la copia de antes");
    EXPECT_FALSE(fs::exists(start + "/nube/corte.zip"));   // no archive but a whole one
    EXPECT_EQ(ReadAll(Server("corte.zip")), archive);
    EXPECT_EQ(servers.HttpRequests().size(), 0u);   // nothing told the server the archive left
}

// ---- Saves stopped or refused between their steps ----------------------------------

// The files in a server folder, sorted.
std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The data file a store archive holds; empty when it is no whole archive.
std::string ArchivedData(const std::string& archive, const std::string& name)
{
    std::vector<zip::Member> members;
    if (!fs::exists(archive) || !zip::ReadExpectedMembers(archive, {name + ".dat"}, 1 << 24, members).ok())
        return {};
    return members[0].bytes;
}

// Servers of their own for one kind of FTP server.
struct StoreServers {
    TempDir dir;
    LoopbackServers servers;
    NetworkSettings settings;
    std::string start;

    // The servers' certificate and key; empty: made for the run.
    std::string cert, key;

    bool Start(bool noReplace, const std::string& perm = "elradfmwMT", bool noOverwrite = false)
    {
        testing::LoopbackOptions o = testing::WebAndFtp();
        o.cert = cert;
        o.key = key;
        o.ftpNoReplace = noReplace;
        o.ftpPerm = perm;
        o.ftpNoOverwrite = noOverwrite;
        // One run of them serves a whole table of stopped saves, which
        // takes minutes on a busy machine.
        o.lifeSeconds = 280;
        std::string error;
        if (!servers.Start(dir.File("server"), dir.File("log"), o, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        start = dir.File("start");
        fs::create_directories(start);
        settings = testing::LoopbackSettings(servers);
        return true;
    }
    std::string Server(const std::string& name) const { return servers.Root() + "/" + name; }
    void Steps(const std::string& text) const
    {
        if (text.empty())
            fs::remove(servers.Log() + "/ftp-steps.txt");
        else
            WriteAll(servers.Log() + "/ftp-steps.txt", text);
    }
    // The commands that changed (or tried to change) the server's files
    // since `from` lines of the record.
    std::vector<std::string> StepsSince(size_t from) const
    {
        std::vector<std::string> lines;
        std::ifstream in(servers.Log() + "/ftp-steps.log");
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end()};
    }
    size_t StepCount() const { return StepsSince(0).size(); }
};

// A data file of the small school that tells apart by `mark`.
std::string SchoolVersion(char mark)
{
    test::SmallSchool school;
    school.solutionComment = std::string("Solucion ") + mark;
    return school.Bytes();
}

// The kinds of FTP server a save meets: one that renames over a file, one
// that will not, and one that will neither rename over a file nor delete
// one, which keeps one old copy of the timetable that its last save could
// not delete.
struct ServerKind {
    const char* name;
    const char* what;
    bool noReplace;
    const char* perm;
    bool deletes;
};
const ServerKind kServerKinds[] = {
    {"RenamesOver", "server that renames over a file", false, "elradfmwMT", true},
    {"NoRenameOver", "server that will not rename over a file", true, "elradfmwMT", true},
    {"NoRenameOverNorDelete", "server that will neither rename over a file nor delete one", true, "elrafmwMT", false},
};

// The working names on the server, of the timetable "h" and of any other.
std::vector<std::string> WorkingNames(const StoreServers& s)
{
    std::vector<std::string> names;
    for (const std::string& f : FolderFiles(s.servers.Root())) {
        if (net::UploadWorkName(f))
            names.push_back(f);
    }
    return names;
}

// The server as a save of "h" finds it: the archive `archive`, and on a
// server that deletes nothing the old copy an earlier save left.
void ResetServer(const StoreServers& s, const ServerKind& kind, const std::string& archive,
                 const std::string& oldCopy)
{
    s.Steps({});
    for (const std::string& f : FolderFiles(s.servers.Root()))
        fs::remove(s.Server(f));
    WriteAll(s.Server("h.zip"), archive);
    if (!kind.deletes)
        WriteAll(s.Server("h.zip~zentawin-0000000000000001.anterior"), oldCopy);
}

void PrintTo(const ServerKind& kind, std::ostream* out)
{
    *out << kind.name;
}

struct StoreStoppedSave : ::testing::TestWithParam<ServerKind> {};

// The archives of two versions of "h" stored one after the other on `s`
// (`first`, then `second`), and the steps (ftp-steps.log) of a save of
// `third` over them, the server set as such a save finds it before and
// after (ResetServer); no steps when a save failed.
struct StoredVersions {
    std::string archive0, archiveA;
    std::vector<std::string> steps;
};
StoredVersions StoreVersions(const StoreServers& s, const ServerKind& kind, CloudStore& store,
                             const std::string& first, const std::string& second, const std::string& third)
{
    StoredVersions v;
    EXPECT_TRUE(store.Save("h", first, "ajustes", 1).ok());
    v.archive0 = ReadAll(s.Server("h.zip"));
    EXPECT_TRUE(store.Save("h", second, "ajustes", 1).ok());
    v.archiveA = ReadAll(s.Server("h.zip"));
    ResetServer(s, kind, v.archiveA, v.archive0);
    s.Steps("count");
    const size_t before = s.StepCount();
    if (store.Save("h", third, "ajustes", 1).ok())
        v.steps = s.StepsSince(before);
    ResetServer(s, kind, v.archiveA, v.archive0);
    return v;
}

// A save replacing a stored timetable, with each of its steps refused in
// turn, stopped after each of its steps (as if the program had been
// killed there), and carried out with its reply lost (the link broken
// after the server acted), on each kind of server: the server holds the
// old or the new archive whole, or, after a stop between moving the old
// one aside and renaming the new one in, the next list finishes the save
// with the new one and leaves nothing else behind, so that the timetable
// is listed and opens whole; the next save of it leaves nothing but its
// archive where the server deletes, and no more old copies than there
// were where it does not. A save reported as a success holds the new
// archive; one reported as a failure holds the old one, unless a reply was
// lost after the server had put the new one in. A save refused after its
// upload, on a server that will not let it delete what it uploaded, names
// exactly the working copies it left there.
void SaveRefusedOrStoppedAtEachStep(const ServerKind& kind, const char* mode)
{
    const std::string data0 = SchoolVersion('0'), dataA = SchoolVersion('A'), dataB = SchoolVersion('B'),
                      dataC = SchoolVersion('C');
    SCOPED_TRACE(kind.what);
    StoreServers s;
    ASSERT_TRUE(s.Start(kind.noReplace, kind.perm));
    CloudStore store(s.settings, s.start);
    // The steps of a save over a stored timetable.
    const StoredVersions stored = StoreVersions(s, kind, store, data0, dataA, dataB);
    const std::string &archive0 = stored.archive0, &archiveA = stored.archiveA;
    const std::vector<std::string>& steps = stored.steps;
    ASSERT_EQ(ArchivedData(s.Server("h.zip"), "h"), dataA);
    const size_t expectedSteps = !kind.noReplace ? 3u : kind.deletes ? 8u : 11u;
    ASSERT_EQ(steps.size(), expectedSteps) << ::testing::PrintToString(steps);

    testing::RecordingHost host;
    const bool refusals = std::string(mode) == "fail";
    size_t copiesNamed = 0;   // failed saves that named what they left
    for (size_t k = 1; k <= steps.size(); ++k) {
        SCOPED_TRACE(std::string(mode) + " " + steps[k - 1]);
        ResetServer(s, kind, archiveA, archive0);
        const std::vector<std::string> workingBefore = WorkingNames(s);
        s.Steps(std::string(mode) + " " + std::to_string(k));
        const StoreOutcome saved = store.Save("h", dataB, "ajustes", 1);
        s.Steps({});
        // A save refused after its upload names exactly the working copies
        // it left and the server would not let it delete.
        if (refusals && !saved.ok()) {
            std::vector<std::string> left;
            for (const std::string& f : WorkingNames(s)) {
                if (std::find(workingBefore.begin(), workingBefore.end(), f) == workingBefore.end())
                    left.push_back(f);
            }
            std::vector<std::string> named = saved.keptCopies;
            std::sort(named.begin(), named.end());
            EXPECT_EQ(named, left) << "the copies named are not those the save left";
            if (!named.empty()) {
                ++copiesNamed;
                EXPECT_EQ(saved.copies, StoreOutcome::Copies::Failed);
                const std::string told = Cp1252ToUtf8(StoreKeptCopiesText(host, "h", saved));
                EXPECT_NE(told.find("no deja borrar lo que se ha subido"), std::string::npos) << told;
                for (const std::string& copy : named)
                    EXPECT_NE(told.find(copy), std::string::npos) << told;
            }
        }
        const bool missing = !fs::exists(s.Server("h.zip"));
        const std::string after = ArchivedData(s.Server("h.zip"), "h");
        const bool lost = std::string(mode) == "lose";
        if (missing) {
            EXPECT_NE(std::string(mode), "fail");
            EXPECT_FALSE(saved.ok());
        } else {
            EXPECT_TRUE(after == dataA || after == dataB);
            if (saved.ok()) {
                EXPECT_TRUE(after == dataB) << "a save reported as a success left the old archive";
            } else if (!lost) {
                EXPECT_TRUE(after == dataA) << "a failed save replaced the archive";
            }
        }
        // The next list finishes or undoes it, and lists it: a save
        // stopped with the old archive aside and the new one whole
        // is finished with the new one.
        StoreList list;
        const StoreOutcome listed = store.List(list);
        ASSERT_TRUE(listed.ok()) << listed.net.detail;
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_EQ(list.entries[0].name, "h");
        const std::string kept = ArchivedData(s.Server("h.zip"), "h");
        EXPECT_TRUE(kept == (missing ? dataB : after)) << "the archive is not the one expected";
        if (missing && kind.deletes) {
            EXPECT_EQ(FolderFiles(s.servers.Root()), std::vector<std::string>{"h.zip"});
        }
        std::string dataFile;
        const StoreOutcome fetched = store.Fetch("h", dataFile);
        ASSERT_TRUE(fetched.ok()) << fetched.net.detail << fetched.detail;
        EXPECT_EQ(ReadAll(dataFile), kept);
        // The next save leaves nothing of the earlier ones, or no
        // more than there were.
        const size_t leftBefore = WorkingNames(s).size();
        const StoreOutcome next = store.Save("h", dataC, "ajustes", 1);
        ASSERT_TRUE(next.ok()) << next.net.detail;
        EXPECT_EQ(ArchivedData(s.Server("h.zip"), "h"), dataC);
        if (kind.deletes) {
            EXPECT_EQ(FolderFiles(s.servers.Root()), std::vector<std::string>{"h.zip"});
        } else {
            EXPECT_LE(WorkingNames(s).size(), std::max<size_t>(1, leftBefore))
                << ::testing::PrintToString(FolderFiles(s.servers.Root()));
        }
    }
    // Only a server that deletes nothing keeps what a refused save uploaded.
    if (refusals) {
        EXPECT_EQ(copiesNamed > 0, !kind.deletes);
    }
}

// A save stopped after each of its steps, then the timetable opened on
// another computer (which takes it out of the store) or deleted: the open
// gets the timetable the list showed, and no list after it brings the
// timetable back, whatever copy the stopped save left aside. On a server
// that deletes nothing the open cannot take it out, and says so; the list
// still holds what was opened.
void TakenAfterASaveStoppedAtEachStep(const ServerKind& kind, bool open)
{
    const std::string data0 = SchoolVersion('0'), dataA = SchoolVersion('A'), dataB = SchoolVersion('B');
    SCOPED_TRACE(kind.what);
    StoreServers s;
    ASSERT_TRUE(s.Start(kind.noReplace, kind.perm));
    CloudStore store(s.settings, s.start);
    CloudStore other(s.settings, s.dir.File("otro"));
    const StoredVersions stored = StoreVersions(s, kind, store, data0, dataA, dataB);
    ASSERT_FALSE(stored.steps.empty());
    const std::string &archive0 = stored.archive0, &archiveA = stored.archiveA;
    for (size_t k = 1; k <= stored.steps.size(); ++k) {
        SCOPED_TRACE(std::string(open ? "open" : "delete") + " after a save stopped at step "
                     + std::to_string(k));
        ResetServer(s, kind, archiveA, archive0);
        s.Steps("stop " + std::to_string(k));
        (void)store.Save("h", dataB, "ajustes", 1);
        s.Steps({});
        // What the user sees before opening or deleting.
        StoreList list;
        ASSERT_TRUE(store.List(list).ok());
        ASSERT_EQ(list.entries.size(), 1u);
        const std::string shown = ArchivedData(s.Server("h.zip"), "h");
        ASSERT_TRUE(shown == dataA || shown == dataB);

        bool stays = false;
        if (open) {
            std::string dataFile;
            const StoreOutcome fetched = other.Fetch("h", dataFile);
            ASSERT_TRUE(fetched.ok()) << fetched.net.detail << fetched.detail;
            EXPECT_TRUE(ReadAll(dataFile) == shown) << "the open got another timetable";
            const StoreOutcome released = other.Release("h");
            stays = !kind.deletes;
            EXPECT_EQ(released.step, stays ? StoreOutcome::Step::ServerDelete : StoreOutcome::Step::None);
        } else {
            ASSERT_TRUE(store.Delete("h").ok());
        }
        // What took the timetable out took the copies aside with it.
        if (!stays && kind.deletes) {
            for (const std::string& f : WorkingNames(s))
                EXPECT_FALSE(net::UploadWorkName(f)->aside) << f;
        }
        // Two runs: neither brings back what was taken.
        for (CloudStore* next : {&store, &other}) {
            ASSERT_TRUE(next->List(list).ok());
            EXPECT_EQ(list.entries.size(), stays ? 1u : 0u);
            EXPECT_EQ(fs::exists(s.Server("h.zip")), stays);
        }
        if (stays) {
            EXPECT_TRUE(ArchivedData(s.Server("h.zip"), "h") == shown) << "the archive changed";
        }
        // No old copy is left where the server deletes, and at
        // most one where it does not.
        std::vector<std::string> asides;
        for (const std::string& f : WorkingNames(s)) {
            if (net::UploadWorkName(f)->aside)
                asides.push_back(f);
        }
        if (kind.deletes) {
            EXPECT_TRUE(asides.empty()) << ::testing::PrintToString(asides);
        } else {
            EXPECT_LE(WorkingNames(s).size(), 1u) << ::testing::PrintToString(WorkingNames(s));
        }
    }
}

// A save stopped after each of its steps, then the timetable deleted by
// another program that listed it before (it runs no repair first): the
// delete takes every working copy of the timetable with it, or says which
// the server keeps, and no list, open or save after it, of either
// program, brings the deleted timetable back. A save of the name later
// stores only what it saves.
void DeletedElsewhereAfterASaveStoppedAtEachStep(const ServerKind& kind)
{
    const std::string data0 = SchoolVersion('0'), dataA = SchoolVersion('A'), dataB = SchoolVersion('B'),
                      dataC = SchoolVersion('C');
    SCOPED_TRACE(kind.what);
    StoreServers s;
    ASSERT_TRUE(s.Start(kind.noReplace, kind.perm));
    CloudStore store(s.settings, s.start);
    CloudStore other(s.settings, s.dir.File("otro"));
    testing::RecordingHost host;
    const StoredVersions stored = StoreVersions(s, kind, store, data0, dataA, dataB);
    ASSERT_FALSE(stored.steps.empty());
    const std::string &archive0 = stored.archive0, &archiveA = stored.archiveA;
    const auto noSuchTimetable = [&](CloudStore& c) {
        StoreList list;
        ASSERT_TRUE(c.List(list).ok());
        for (const StoreEntry& e : list.entries)
            EXPECT_NE(e.name, "h") << "the deleted timetable is listed again";
        EXPECT_FALSE(fs::exists(s.Server("h.zip")));
    };
    for (size_t k = 1; k <= stored.steps.size(); ++k) {
        SCOPED_TRACE("a delete after a save stopped at step " + std::to_string(k));
        ResetServer(s, kind, archiveA, archive0);
        s.Steps("stop " + std::to_string(k));
        (void)store.Save("h", dataB, "ajustes", 1);
        s.Steps({});

        const StoreOutcome deleted = other.Delete("h");
        ASSERT_TRUE(deleted.ok()) << deleted.net.detail;
        // What is left of it is what the delete named.
        EXPECT_EQ(deleted.keptCopies, WorkingNames(s));
        EXPECT_EQ(deleted.copies, StoreOutcome::Copies::NotRemoved);
        const std::string told = Cp1252ToUtf8(StoreKeptCopiesText(host, "h", deleted));
        for (const std::string& copy : deleted.keptCopies)
            EXPECT_NE(told.find(copy), std::string::npos) << told;
        if (kind.deletes) {
            EXPECT_EQ(FolderFiles(s.servers.Root()), std::vector<std::string>{}) << "the delete left its data";
        }
        for (const std::string& f : WorkingNames(s))
            EXPECT_TRUE(net::UploadWorkName(f)->aside) << f << " would bring the timetable back";

        // Lists of both programs, an open by the one whose save stopped.
        noSuchTimetable(store);
        noSuchTimetable(other);
        std::string dataFile;
        EXPECT_EQ(store.Fetch("h", dataFile).step, StoreOutcome::Step::Download);
        EXPECT_FALSE(fs::exists(s.Server("h.zip")));
        // Saved again under its name: what that save stored, nothing older.
        ASSERT_TRUE(store.Save("h", dataC, "ajustes", 1).ok());
        StoreList list;
        ASSERT_TRUE(other.List(list).ok());
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_TRUE(ArchivedData(s.Server("h.zip"), "h") == dataC) << "the save did not store what it saved";
    }
}

TEST_P(StoreStoppedSave, ASaveRefusedAtAnyStepLeavesAWholeArchive)
{
    SaveRefusedOrStoppedAtEachStep(GetParam(), "fail");
}

TEST_P(StoreStoppedSave, ASaveStoppedAtAnyStepLeavesAWholeArchiveOrIsFinished)
{
    SaveRefusedOrStoppedAtEachStep(GetParam(), "stop");
}

TEST_P(StoreStoppedSave, ASaveWhoseReplyIsLostAtAnyStepLeavesAWholeArchiveOrIsFinished)
{
    SaveRefusedOrStoppedAtEachStep(GetParam(), "lose");
}

TEST_P(StoreStoppedSave, AnOpenAfterAStoppedSaveIsNeverUndone)
{
    TakenAfterASaveStoppedAtEachStep(GetParam(), true);
}

TEST_P(StoreStoppedSave, ADeleteAfterAStoppedSaveIsNeverUndone)
{
    TakenAfterASaveStoppedAtEachStep(GetParam(), false);
}

TEST_P(StoreStoppedSave, ATimetableDeletedElsewhereAfterAStoppedSaveStaysDeleted)
{
    DeletedElsewhereAfterASaveStoppedAtEachStep(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreStoppedSave, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<ServerKind>& info) {
                             return std::string(info.param.name);
                         });

// ---- A server that stops answering ------------------------------------------------

// The FTP server stops answering at each command in turn of a save, an
// open (its download, then its taking the timetable out) and a delete
// (the commands that make the connection, the same for all, at those of
// the save only): the operation ends with the stall as its cause after
// that one wait, and sends nothing more (no other command, not even a
// goodbye, no new connection), however many steps it had left. Whether it
// waited once is told by what reached the server after the stall, never
// by a clock. The cases run side by side, each on servers of its own.
TEST(StoreStall, AServerThatStopsAnsweringCostsAnOperationOneWait)
{
    const std::string data = SchoolVersion('A');
    TempDir certs;
    std::string cert, key;
    ASSERT_TRUE(testing::MakeLoopbackCertificate(certs.path(), cert, key)) << "openssl (scripts/setup.sh)";
    struct Operation {
        const char* name;
        StoreOutcome::Step step;
        std::function<StoreOutcome(CloudStore&)> run;
    };
    const Operation operations[] = {
        {"save", StoreOutcome::Step::Upload, [&](CloudStore& c) { return c.Save("h", data, "ajustes", 1); }},
        {"download", StoreOutcome::Step::Download,
         [](CloudStore& c) {
             std::string dataFile;
             return c.Fetch("h", dataFile);
         }},
        {"taking out", StoreOutcome::Step::ServerDelete, [](CloudStore& c) { return c.Release("h"); }},
        {"delete", StoreOutcome::Step::RemoveCopies, [](CloudStore& c) { return c.Delete("h"); }},
    };
    // Servers with the stored timetable, the settings' waits at their least.
    struct Servers : StoreServers {
        std::string archive;
        bool Ready(const std::string& c, const std::string& k, const std::string& school)
        {
            cert = c;
            key = k;
            if (!Start(false))
                return false;
            settings.stallSeconds = settings.connectSeconds = 2;
            CloudStore store(settings, start);
            if (!store.Save("h", school, "ajustes", 1).ok())
                return false;
            archive = ReadAll(Server("h.zip"));
            return true;
        }
        std::string Log(const char* name) const { return servers.Log() + "/" + name; }
        void Stall(const std::string& text) const
        {
            ResetServer(*this, kServerKinds[0], archive, {});
            fs::remove(Log("ftp-commands.log"));
            fs::remove(Log("ftp-after-stall.log"));
            WriteAll(Log("ftp-stall.txt"), text);
        }
    };

    // The commands of each operation; the cases: each of them, but for
    // the connection's own after the first operation, and for the goodbye
    // its end sends. Once an open has taken the timetable out of the store
    // (its deletion), what fails is the deletion of its copies, as after a
    // delete.
    struct Case {
        const Operation* op;
        size_t command;
        std::string name;
        StoreOutcome::Step step;
    };
    std::vector<Case> cases;
    {
        Servers s;
        ASSERT_TRUE(s.Ready(cert, key, data));
        for (const Operation& op : operations) {
            s.Stall(std::string("count ") + op.name);
            {
                CloudStore store(s.settings, s.start);
                ASSERT_TRUE(op.run(store).ok()) << op.name;
            }
            std::vector<std::string> commands;
            std::ifstream in(s.Log("ftp-commands.log"));
            for (std::string line; std::getline(in, line);)
                commands.push_back(line.substr(line.find(' ') + 1));
            const auto connected = std::find(commands.begin(), commands.end(), "PWD");
            ASSERT_NE(connected, commands.end()) << op.name;
            const size_t first = cases.empty() ? 0 : static_cast<size_t>(connected - commands.begin()) + 1;
            bool takenOut = false;
            for (size_t i = first; i < commands.size(); ++i) {
                if (commands[i] != "QUIT")
                    cases.push_back({&op, i + 1, commands[i], takenOut ? StoreOutcome::Step::RemoveCopies : op.step});
                // The open's first deletion is the timetable's (the record
                // names the commands alone).
                takenOut = takenOut || (op.step == StoreOutcome::Step::ServerDelete && commands[i] == "DELE");
            }
        }
    }
    ASSERT_GE(cases.size(), 20u);

    std::atomic<size_t> next{0};
    const auto worker = [&] {
        testing::RecordingHost host;
        Servers s;
        if (!s.Ready(cert, key, data)) {
            ADD_FAILURE() << "the servers did not start";
            return;
        }
        for (size_t i = next++; i < cases.size(); i = next++) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.op->name) + ": the server stops answering at command " +
                         std::to_string(c.command) + " (" + c.name + ")");
            s.Stall("stall " + std::to_string(c.command) + " case-" + std::to_string(i));
            const auto began = std::chrono::steady_clock::now();
            StoreOutcome o;
            {
                CloudStore store(s.settings, s.start);
                o = c.op->run(store);
            }
            const auto took = std::chrono::steady_clock::now() - began;
            EXPECT_EQ(o.step, c.step) << o.net.detail;
            EXPECT_TRUE(net::HaltsOperation(o.net)) << o.net.detail;
            EXPECT_TRUE(o.net.cause == net::Cause::NoAnswer || o.net.cause == net::Cause::TooSlow)
                << static_cast<int>(o.net.failure) << " " << o.net.detail;
            const std::string text = Cp1252ToUtf8(StoreFailureText(host, o));
            EXPECT_TRUE(text.find("no ha respondido a tiempo") != std::string::npos
                        || text.find("se ha detenido") != std::string::npos)
                << text;
            // The server holds no copies of the timetable: none is named,
            // nor said to be left.
            if (o.step == StoreOutcome::Step::RemoveCopies) {
                EXPECT_EQ(o.detail, "");
                EXPECT_EQ(text.find("copias que dejaron"), std::string::npos) << text;
                EXPECT_NE(text.find("no se ha podido comprobar si el servidor guarda"), std::string::npos) << text;
            }
            EXPECT_EQ(s.servers.ReadFile(s.Log("ftp-after-stall.log")), "")
                << "the operation went on after the server had stopped answering";
            // A hang is caught; a busy machine is not.
            EXPECT_LT(took, std::chrono::seconds(60));
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i)
        workers.emplace_back(worker);
    for (std::thread& t : workers)
        t.join();
}

// A delete whose server stops answering as it deletes a copy an earlier
// save left (an old copy the server kept): the copy that may be left is
// named, with the cause. Without copies (the cases above) none is named.
TEST(StoreStall, ADeleteStoppedAmongTheCopiesNamesThoseThatMayBeLeft)
{
    TempDir certs;
    StoreServers s;
    ASSERT_TRUE(testing::MakeLoopbackCertificate(certs.path(), s.cert, s.key)) << "openssl (scripts/setup.sh)";
    ASSERT_TRUE(s.Start(false));
    s.settings.stallSeconds = s.settings.connectSeconds = 2;
    std::string archive;
    {
        CloudStore store(s.settings, s.start);
        ASSERT_TRUE(store.Save("h", SchoolVersion('A'), "ajustes", 1).ok());
        archive = ReadAll(s.Server("h.zip"));
    }
    const std::string copy = "h.zip~zentawin-0000000000000001.anterior";
    const auto reset = [&](const std::string& stall) {
        ResetServer(s, kServerKinds[2], archive, "vieja");
        fs::remove(s.servers.Log() + "/ftp-commands.log");
        WriteAll(s.servers.Log() + "/ftp-stall.txt", stall);
    };
    // Where the delete deletes the copy: its only FTP deletion (the record
    // names the commands alone), the timetable itself going by the store's
    // request.
    reset("count");
    {
        CloudStore store(s.settings, s.start);
        ASSERT_TRUE(store.Delete("h").ok());
    }
    size_t at = 0;
    {
        std::ifstream in(s.servers.Log() + "/ftp-commands.log");
        for (std::string line; std::getline(in, line) && at == 0;)
            if (line.substr(line.find(' ') + 1) == "DELE")
                at = static_cast<size_t>(std::stoul(line.substr(0, line.find(' '))));
    }
    ASSERT_GT(at, 0u) << "the delete did not delete the copy";

    reset("stall " + std::to_string(at) + " copy");
    StoreOutcome o;
    {
        CloudStore store(s.settings, s.start);
        o = store.Delete("h");
    }
    EXPECT_EQ(o.step, StoreOutcome::Step::RemoveCopies);
    EXPECT_EQ(o.detail, copy);
    testing::RecordingHost host;
    const std::string text = Cp1252ToUtf8(StoreFailureText(host, o));
    EXPECT_NE(text.find("no se han podido borrar del servidor estas copias que dejaron sus guardados, que pueden "
                        "seguir allí: " + copy + ". Causa: "),
              std::string::npos)
        << text;
    EXPECT_TRUE(fs::exists(s.Server(copy)));
}

// A user who may neither delete nor rename over a file: what a save cannot
// delete never stops the next one, each save replaces the archive, and the
// server keeps one old copy of the timetable at most, under a name of the
// program's own, never listed, however often it is saved, opened or
// deleted; the save where the server begins to keep it names it (the
// second, and the second after a delete, which names what it could not
// delete), and no other. A server that will not store over a file either
// cannot be kept from keeping every old copy, but its saves still replace
// the archive, and the save where the copies begin to pile up (the third)
// names them too, under the names they keep; no other save does, not even
// after a delete.
TEST(StoreInterrupted, LeftoversThatCannotBeDeletedNeverBlockASaveNorPileUp)
{
    testing::RecordingHost host;
    for (const bool noOverwrite : {false, true}) {
        SCOPED_TRACE(noOverwrite ? "nor store over a file" : "stores over a file");
        StoreServers s;
        ASSERT_TRUE(s.Start(true, "elrafmwMT", noOverwrite));
        CloudStore store(s.settings, s.start);
        // What each save told (the copies it named), by save.
        std::vector<std::vector<std::string>> told;
        const auto tell = [&](const StoreOutcome& o) {
            told.push_back(o.keptCopies);
            const std::string text = Cp1252ToUtf8(StoreKeptCopiesText(host, "h", o));
            EXPECT_EQ(text.empty(), o.keptCopies.empty()) << text;
            for (const std::string& copy : o.keptCopies)
                EXPECT_NE(text.find(copy), std::string::npos) << text;
        };
        const auto checkLeftovers = [&](size_t most) {
            const std::vector<std::string> names = WorkingNames(s);
            if (!noOverwrite) {
                EXPECT_LE(names.size(), most) << ::testing::PrintToString(names);
            }
            for (const std::string& f : names) {
                const std::optional<net::UploadWork> w = net::UploadWorkName(f);
                EXPECT_EQ(w->target, "h.zip");
                EXPECT_TRUE(w->aside || noOverwrite) << f;
            }
        };
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const std::string d = SchoolVersion(static_cast<char>('0' + i));
            const StoreOutcome o = store.Save("h", d, "ajustes", 1);
            ASSERT_TRUE(o.ok()) << o.net.detail;
            tell(o);
            EXPECT_TRUE(ArchivedData(s.Server("h.zip"), "h") == d) << "the archive was not replaced";
            // The first save replaces nothing; every later one keeps the
            // one before it, and that alone.
            checkLeftovers(i == 0 ? 0u : 1u);
            if (noOverwrite) {
                EXPECT_EQ(WorkingNames(s).size(), static_cast<size_t>(i)) << ::testing::PrintToString(WorkingNames(s));
            }
            if (i == 1 || (i == 2 && noOverwrite)) {
                EXPECT_EQ(o.keptCopies, WorkingNames(s)) << "the copies named are not those the server keeps";
            }
            if (i > 0 && !noOverwrite) {
                EXPECT_TRUE(ArchivedData(s.Server(WorkingNames(s).front()), "h")
                            == SchoolVersion(static_cast<char>('0' + i - 1)))
                    << "the old copy is not the one before";
            }
        }
        // Deleted, then listed: the old copy stays, never listed, and the
        // delete says so; saved again: still one.
        const StoreOutcome deleted = store.Delete("h");
        ASSERT_TRUE(deleted.ok()) << deleted.net.detail;
        EXPECT_EQ(deleted.keptCopies, WorkingNames(s));
        EXPECT_FALSE(deleted.keptCopies.empty());
        StoreList list;
        ASSERT_TRUE(store.List(list).ok());
        EXPECT_TRUE(list.entries.empty());
        checkLeftovers(1);
        for (int i = 0; i < 2; ++i) {
            const StoreOutcome o = store.Save("h", SchoolVersion('x'), "ajustes", 1);
            ASSERT_TRUE(o.ok()) << o.net.detail;
            tell(o);
            checkLeftovers(1);
        }
        ASSERT_TRUE(store.List(list).ok());
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_TRUE(ArchivedData(s.Server("h.zip"), "h") == SchoolVersion('x')) << "the archive was not replaced";
        // Told as the server begins to keep a copy (the second save, and
        // the second after the delete, whose first took over the copy the
        // delete named) or as they begin to pile up (the third); where
        // nothing takes them over, the copies named then are still there
        // under those names.
        ASSERT_EQ(told.size(), 7u);
        const std::vector<size_t> toldAt = noOverwrite ? std::vector<size_t>{1, 2} : std::vector<size_t>{1, 6};
        const std::vector<std::string> names = WorkingNames(s);
        for (size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].empty(), std::find(toldAt.begin(), toldAt.end(), i) == toldAt.end())
                << "save " << i << ": " << ::testing::PrintToString(told[i]);
            for (const std::string& copy : told[i])
                EXPECT_TRUE(!noOverwrite || std::find(names.begin(), names.end(), copy) != names.end())
                    << copy << " is gone";
        }
    }
}

// What the saves of one timetable left belongs to that timetable alone:
// opening another timetable and deleting it leave it, and what those say
// the server keeps names none of it.
TEST(StoreInterrupted, AnotherTimetablesLeftoversStayThroughAnOpenAndADelete)
{
    const std::string data = SchoolVersion('A');
    for (const ServerKind& kind : {kServerKinds[0], kServerKinds[2]}) {
        SCOPED_TRACE(kind.what);
        StoreServers s;
        ASSERT_TRUE(s.Start(kind.noReplace, kind.perm));
        CloudStore store(s.settings, s.start);
        std::string error;
        ASSERT_TRUE(zip::WriteArchive(s.Server("k.zip"), {{"k.dat", data}}, error)) << error;
        const std::vector<std::string> others = {"k.zip~zentawin-0000000000000001.anterior",
                                                 "k.zip~zentawin-0000000000000002.part"};
        for (const std::string& name : others)
            WriteAll(s.Server(name), "de k: " + name);
        const auto othersStay = [&] {
            for (const std::string& name : others)
                EXPECT_EQ(ReadAll(s.Server(name)), "de k: " + name) << name;
        };
        ASSERT_TRUE(store.Save("h", data, "ajustes", 1).ok());
        ASSERT_TRUE(store.Save("h", data, "ajustes", 1).ok());
        std::string dataFile;
        ASSERT_TRUE(store.Fetch("h", dataFile).ok());
        const StoreOutcome released = store.Release("h");
        othersStay();
        for (const std::string& copy : released.keptCopies)
            EXPECT_TRUE(copy.starts_with("h.zip~")) << copy;
        ASSERT_TRUE(store.Save("h", data, "ajustes", 1).ok());
        const StoreOutcome deleted = store.Delete("h");
        ASSERT_TRUE(deleted.ok()) << deleted.net.detail;
        othersStay();
        for (const std::string& copy : deleted.keptCopies)
            EXPECT_TRUE(copy.starts_with("h.zip~")) << copy;
        EXPECT_EQ(deleted.keptCopies.empty(), kind.deletes);
    }
}

// Files of the user's with the names earlier versions of the program
// worked under ("<name>.zip.part", "<name>.zip.anterior") or names like the
// program's own are never deleted, moved or written over by a save, a list
// or an open. A pair of the old names without its archive is taken for an
// interrupted save only when the part is the timetable's whole archive;
// beside a current archive even a whole one is the user's.
TEST(StoreInterrupted, TheUsersFilesAreNeverTouchedAndOldLeftoversOnlyWhenCertain)
{
    const std::string data = SchoolVersion('A'), newer = SchoolVersion('B'), older = SchoolVersion('0');
    for (const bool noReplace : {false, true}) {
        SCOPED_TRACE(noReplace);
        StoreServers s;
        ASSERT_TRUE(s.Start(noReplace));
        std::string error;
        // The current archive of "h", and beside it an older whole archive
        // of "h" under the old part's name.
        ASSERT_TRUE(zip::WriteArchive(s.Server("h.zip"), {{"h.dat", data}}, error)) << error;
        ASSERT_TRUE(zip::WriteArchive(s.dir.File("viejo.zip"), {{"h.dat", older}}, error)) << error;
        struct UserFile {
            std::string name;
            std::string bytes;
        };
        const std::vector<UserFile> users = {
            {"h.zip.part", ReadAll(s.dir.File("viejo.zip"))},
            {"h.zip.anterior", "del usuario: h.zip.anterior"},
            {"h.zip~zentawin-mio.part", "del usuario: h.zip~zentawin-mio.part"},
            {"k.zip.part", "del usuario: k.zip.part"},
            {"k.zip.anterior", "del usuario: k.zip.anterior"},
            {"notas.txt", "del usuario: notas.txt"},
        };
        for (const UserFile& f : users)
            WriteAll(s.Server(f.name), f.bytes);
        // An interrupted save of an earlier version: the old archive aside,
        // the new one whole, and no "v.zip".
        ASSERT_TRUE(zip::WriteArchive(s.Server("v.zip.anterior"), {{"v.dat", data}}, error));
        ASSERT_TRUE(zip::WriteArchive(s.Server("v.zip.part"), {{"v.dat", newer}}, error));

        CloudStore store(s.settings, s.start);
        StoreList list;
        ASSERT_TRUE(store.List(list).ok());
        EXPECT_TRUE(ArchivedData(s.Server("h.zip"), "h") == data) << "the current archive was replaced";
        ASSERT_TRUE(store.Save("h", data, "ajustes", 1).ok());
        ASSERT_TRUE(store.Save("h", newer, "ajustes", 1).ok());
        ASSERT_TRUE(store.List(list).ok());
        std::vector<std::string> listed;
        for (const StoreEntry& e : list.entries)
            listed.push_back(e.name);
        EXPECT_EQ(listed, (std::vector<std::string>{"h", "v"}));
        EXPECT_EQ(ArchivedData(s.Server("v.zip"), "v"), newer);
        std::string dataFile;
        ASSERT_TRUE(store.Fetch("h", dataFile).ok());
        EXPECT_TRUE(ReadAll(dataFile) == newer) << "the open got another timetable";
        ASSERT_TRUE(store.Release("h").ok());
        for (const UserFile& f : users)
            EXPECT_TRUE(ReadAll(s.Server(f.name)) == f.bytes) << f.name << " changed";
        std::vector<std::string> expected;
        for (const UserFile& f : users)
            expected.push_back(f.name);
        expected.push_back("v.zip");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FolderFiles(s.servers.Root()), expected);
    }
}

} // namespace
} // namespace zw
