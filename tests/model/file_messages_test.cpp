// Every message of the data set's files that names a file, in a school
// folder 200 bytes deep and in one as deep as the system allows: each file
// (and user) named whole, each message ending as its own text ends. One row
// a message: how to bring it about, or its text made with the arguments its
// road gives it; a new message joins the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/data_file.h"
#include "model/data_file_internal.h"
#include "model/host.h"
#include "model/legacy_solution.h"
#include "model/saved_states.h"
#include "model/school_builder.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/data_set_lock.h"
#include "platform/file_ops_steps.h"
#include "platform/files.h"
#include "platform/lock_elsewhere.h"
#include "platform/other_user.h"
#include "platform/staging.h"
#include "platform/whole_names.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using zw::testing::NamedMessage;

// Records the messages and the status lines (UTF-8) and answers every
// question with `answer` (its first button unless told).
class MessagesHost : public Host {
public:
    std::vector<std::string> messages, status;
    int answer = IDOK;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.push_back(Cp1252ToUtf8(text));
        return answer;
    }
    void ShowStatus(std::string_view text) override { status.push_back(Cp1252ToUtf8(text)); }
    // Called as a wait for another program's lock paints the windows.
    std::function<void()> onPaint;
    void PaintWhileWaiting() override
    {
        if (onPaint)
            onPaint();
    }
};

class Services : public DataFileServices {
public:
    milliseconds wait{0};
    FileOps* ops = nullptr;
    std::string settings = "ajustes";
    milliseconds LockWait() override { return wait; }
    std::string SettingsFileOf(const std::string& dataFile) override { return ChangeFileExt(dataFile, ".CFG"); }
    std::string SettingsFileImage() override { return std::string("ZENTAS-VS.00E\0\r\n\0,\0A", 20) + settings; }
    FileOps& Files() override { return ops ? *ops : FileOps::System(); }
};

// A user the system names, not this one.
constexpr unsigned kNobody = 65534;

// The depth of the deepest folder whose files the program still names: room
// left for the longest name of a file of the program's own in it.
constexpr size_t kDeepest = PATH_MAX - 1 - 256;

struct FileMessagesTest : ::testing::TestWithParam<size_t> {
    Model m;
    MessagesHost host;
    Services services;
    fs::path base;
    std::string folder;
    // A school's name as long as a user may give it, an accented letter in it.
    int stoppedSaves = 0;
    const std::string name = "IES Peñalara - horario del curso con todos sus grupos, profesores y aulas";

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        base = fs::temp_directory_path() / ("zw_file_messages_" + std::to_string(::getpid()) + "_"
                                            + std::to_string(GetParam()));
        fs::remove_all(base);
        folder = zw::testing::DeepFolder(base, GetParam());
        ASSERT_EQ(folder.size(), GetParam());
        test::SchoolBuilder::Small(m);
        m.host = &host;
        m.dataFile = &services;
        ASSERT_EQ(SaveDataFile(m, Data()), 1);
        Clear();
    }
    void TearDown() override { fs::remove_all(base); }

    void Clear()
    {
        services.settings = "ajustes";
        host.messages.clear();
        host.status.clear();
        host.onPaint = nullptr;
        services.ops = nullptr;
        services.wait = milliseconds(0);
    }
    std::string In(const std::string& file) const { return folder + "/" + file; }
    std::string DataName() const { return name + ".DAT"; }
    std::string Data() const { return In(DataName()); }
    std::string Settings() const { return In(name + ".CFG"); }
    // The one message shown.
    std::string Shown()
    {
        EXPECT_EQ(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
        return host.messages.empty() ? std::string() : host.messages.back();
    }
    static std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

    // The one message of a read refused because the file `place` of the
    // school reaches its other file `other` (a symbolic link, or `hard`:
    // another name of it); the school as it was afterwards.
    std::string ReadCrossed(const std::string& place, const std::string& other, bool hard)
    {
        const std::string kept = place + " guardado";
        fs::rename(place, kept);
        if (hard)
            fs::create_hard_link(other, place);
        else
            fs::create_symlink(other, place);
        EXPECT_EQ(Leer(m, Data()), 0);
        const std::string shown = Shown();
        fs::remove(place);
        fs::rename(kept, place);
        return shown;
    }

    // The entries of the school's folder that carry the mark of `stem`.
    std::vector<std::string> Marked(const std::string& stem) const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder))
            if (IsStagingName(e.path().filename().string(), stem))
                found.push_back(e.path().string());
        return found;
    }
    // The one entry of the school's folder that carries the mark of `stem`;
    // empty, and the test failed, where there is none or more than one.
    std::string OneMarked(const std::string& stem) const
    {
        const std::vector<std::string> found = Marked(stem);
        EXPECT_EQ(found.size(), 1u) << stem;
        return found.size() == 1 ? found[0] : std::string();
    }
    // A save of a changed school stopped, as a kill would stop it, before
    // its file step `at` (1: the first temporary written; the list renamed
    // into place is its commit; then the files replaced one by one).
    // What the stopped save left: its list (empty, and the test failed,
    // where it left none) and the temporaries not yet put in place.
    struct Stopped {
        std::string list, dataTemp, settingsTemp;
    };
    Stopped StoppedSave(int at)
    {
        // Other bytes than any save wrote before.
        const std::string changed = "Cambiada " + std::to_string(++stoppedSaves);
        CopyText(m.Teachers[0].NOMBRE(), 81, changed);
        services.settings = changed;
        const std::string child = zw::testing::detail::InChild([&] {
            zw::testing::StepOps stop(zw::testing::StepOps::Mode::Stop, at);
            services.ops = &stop;
            SaveDataFile(m, Data());
            return std::string("not stopped");
        });
        EXPECT_EQ(child, "");
        if (!child.empty())
            return {};
        const auto temp = [&](const std::string& stem) {
            const std::vector<std::string> found = Marked(stem);
            return found.size() == 1 ? found[0] : std::string();
        };
        return {OneMarked(DataName() + ".lista~"), temp(DataName() + ".tmp~"), temp(name + ".CFG.tmp~")};
    }
};

// Each file named whole, each message whole: the refusals of a data file,
// a save that fails, a stopped save that cannot be finished or read, the
// notices of what settling a stopped save met, the lock's notice and waits,
// the question before replacing another program's save, the status lines.
TEST_P(FileMessagesTest, EachFileIsNamedWholeAndNoMessageEndsCut)
{
    const std::string data = Data(), settings = Settings(), school = DataName();
    const std::string list = In(NewStagingName(school + ".lista~"));
    const std::string temp = In(NewStagingName(name + ".CFG.tmp~"));
    const std::string lockFile = DataSetLockPath(data);
    const auto refusal = [&](DataFileProblem p) { return Utf8(DataFileRefusalText(host, data, p)); };
    using Kind = DataFileProblem::Kind;
    const auto problem = [](Kind kind, int64_t value = 0, int64_t limit = 0) {
        DataFileProblem p;
        p.kind = kind;
        p.value = value;
        p.limit = limit;
        return p;
    };
    struct Row {
        const char* key;
        std::function<std::vector<NamedMessage>()> told;
    };
    const Row rows[] = {
        // ---- A data file refused -------------------------------------------------------------
        {"SArchivNoEsDatos",
         [&]() -> std::vector<NamedMessage> {
             const std::string file = In(name + " copia.DAT");
             std::ofstream(file) << "hola";
             EXPECT_EQ(Leer(m, file), 0);
             return {{Shown(), {file}, file + " no es un archivo de datos de horarios."}};
         }},
        {"SArchivNoNormal",
         [&]() -> std::vector<NamedMessage> {
             const std::string file = In(name + " carpeta.DAT");
             fs::create_directory(file);
             EXPECT_EQ(Leer(m, file), 0);
             return {{Shown(), {file},
                      file + ": no es un archivo normal (es una carpeta, un dispositivo o una tubería)."}};
         }},
        {"SArchivNoAbre",
         [&]() -> std::vector<NamedMessage> {
             const std::string file = In(name + " falta.DAT");
             EXPECT_EQ(Leer(m, file), 0);
             return {{Shown(), {file}, file + ": el archivo no existe."}};
         }},
        {"SArchivFormatoDesc",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::UnknownLetter);
             p.letter = 'Z';
             return {{refusal(p), {data}, data + " es de un formato (Z) que este programa no lee."}};
         }},
        {"SArchivCabecera",
         [&]() -> std::vector<NamedMessage> {
             return {{refusal(problem(Kind::DamagedHeader)), {data}, "La cabecera de " + data + " no se puede leer."}};
         }},
        {"SArchivCuentaMal",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::BadCount, -3);
             p.field = HGroups;
             return {{refusal(p), {data}, data + " indica -3 grupos, un número que no es válido."}};
         }},
        {"SArchivCuentaMax",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::TooMany, MaxTeachers + 1, MaxTeachers);
             p.field = HTeachers;
             return {{refusal(p), {data},
                      data + " indica " + std::to_string(MaxTeachers + 1) + " profesores; caben como máximo "
                          + std::to_string(MaxTeachers) + "."}};
         }},
        {"SArchivCorto",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::ShortFile);
             p.section = DataFileSection::Sessions;
             return {{refusal(p), {data}, data + " termina antes de acabar las sesiones."}};
         }},
        {"SArchivConexion",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::BadConnection, 7);
             return {{refusal(p), {data}, data + " guarda para la conexión 7 una tabla mayor de lo que puede ser."}};
         }},
        {"SArchivEnorme",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::TooLarge, 0, static_cast<int64_t>(MaxDataFileSize()));
             return {{refusal(p), {data},
                      " es mayor que el mayor archivo de datos (" + std::to_string(MaxDataFileSize()) + " bytes)."}};
         }},
        // ---- A stopped save that cannot be finished or read -------------------------------------
        {"SPreguntaApartarGuardadoAviso SCausaMezcla SLeerDosGuardados SAvisoGuardadoApartadoAviso "
         "SAvisoDosGuardados",
         [&]() -> std::vector<NamedMessage> {
             // Stopped with the data file replaced and the settings file not;
             // then its temporary is taken away: the read offers to move the
             // save aside (the host says Yes), names where its list went as
             // the record that every reader reads (never as unused), and
             // tells that the files it reads are of two saves.
             const Stopped stopped = StoppedSave(6);
             if (stopped.settingsTemp.empty())
                 return {};
             fs::remove(stopped.settingsTemp);
             EXPECT_EQ(Leer(m, data), 1);
             EXPECT_EQ(host.messages.size(), 3u) << ::testing::PrintToString(host.messages);
             if (host.messages.size() != 3)
                 return {};
             const std::string aside = OneMarked(school + ".dos-guardados.lista-apartada~");
             for (const std::string& told : host.messages)
                 EXPECT_EQ(told.find("ya no los usa"), std::string::npos) << told;
             EXPECT_NE(host.messages[0].find(stopped.list + ") queda también con otro nombre, y el programa la sigue "
                                             "leyendo"),
                       std::string::npos)
                 << host.messages[0];
             return {{host.messages[0], {data, stopped.list, "falta su archivo temporal " + stopped.settingsTemp + "."},
                      "Si responde No, no se lee nada y todo queda como está."},
                     {host.messages[1], {name, stopped.list + " es ahora " + aside, "sigue leyendo para avisar"},
                      "hasta que se guarde de nuevo."},
                     {host.messages[2], {school, "(su lista es ahora " + aside + ")"},
                      "Así se siguen usando hasta que se guarde el horario de nuevo."}};
         }},
        {"SAvisoListaDanada SDeEsteUsuario",
         [&]() -> std::vector<NamedMessage> {
             // A save stopped before it put anything in place, its list's
             // seal cut off: read as it stands, told.
             const Stopped stopped = StoppedSave(5);
             zw::testing::CutSealOf(stopped.list);
             EXPECT_EQ(Leer(m, data), 1);
             const std::string shown = Shown();
             return {{shown, {name, stopped.list + "), de este usuario", stopped.settingsTemp},
                      "quedan en la carpeta."}};
         }},
        {"SPreguntaApartarGuardado SCausaArchivoQuitado SLeerSinQuitado SAvisoSinConfigApartado",
         [&]() -> std::vector<NamedMessage> {
             // Stopped with both files replaced and its list left; then the
             // settings file is removed: the read offers to move the save
             // aside (the host says Yes) and tells that the school is read
             // without its settings.
             const Stopped stopped = StoppedSave(7);
             if (stopped.list.empty())
                 return {};
             fs::remove(settings);
             const std::vector<std::string> before = Marked(school + ".dos-guardados.lista-apartada~");
             EXPECT_EQ(Leer(m, data), 1);
             EXPECT_EQ(host.messages.size(), 3u) << ::testing::PrintToString(host.messages);
             if (host.messages.size() != 3)
                 return {};
             std::string aside;
             for (const std::string& moved : Marked(school + ".dos-guardados.lista-apartada~")) {
                 if (std::find(before.begin(), before.end(), moved) == before.end())
                     aside = moved;
             }
             return {{host.messages[0], {data, stopped.list, settings}, "Si responde No, no se lee nada y todo queda como está."},
                     {host.messages[2], {school, "(falta " + settings + ")", "(su lista es ahora " + aside + ")"},
                      "Así se sigue usando hasta que se guarde el horario de nuevo."}};
         }},
        {"SAvisoSinConfigMarca SAvisoDosGuardadosMarca",
         [&]() -> std::vector<NamedMessage> {
             // The marks that say so, their lists moved aside gone or the
             // marks themselves not to be checked.
             std::vector<NamedMessage> told;
             for (const bool without : {true, false}) {
                 FileSetNote note;
                 note.kind = FileSetNote::Kind::TwoSaves;
                 note.file = In(NewStagingName(DataName() + ".dos-guardados~"));
                 note.target = without ? settings : std::string();
                 std::ofstream(note.file) << "una marca";
                 host.messages.clear();
                 TellFileSetNotes(host, data, {note});
                 told.push_back({Shown(), {school, without ? "(falta " + settings + ")" : "", "(lo dice la marca " + note.file + ")"},
                                 without ? "Así se sigue usando hasta que se guarde el horario de nuevo."
                                         : "Así se siguen usando hasta que se guarde el horario de nuevo."});
                 if (!without)
                     told.back().names.erase(told.back().names.begin() + 1);
                 fs::remove(note.file);
             }
             return told;
         }},
        {"SAvisoListaDanadaPuesta SDelUsuario",
         [&]() -> std::vector<NamedMessage> {
             FileSetNote note;
             note.kind = FileSetNote::Kind::Refused;
             note.list = list;
             note.owner = kNobody;
             note.why = FileError{FileError::Kind::Damaged, 0, list};
             note.why.damage = FileError::ListDamage::Cut;
             note.why.changed = {data, settings};
             std::ofstream(list) << "una lista";
             TellFileSetNotes(host, data, {note});
             fs::remove(list);
             return {{Shown(), {school, list + "), del usuario " + UserNameOf(kNobody) + ","},
                      "se usan como están. La lista queda en la carpeta."}};
         }},
        {"SPreguntaApartarGuardado SCausaListaDanadaIncierta SCausaListaSinArchivo SLeerComoEsta",
         [&]() -> std::vector<NamedMessage> {
             // A list cut after its first line, the data file in place: what
             // the settings file holds of that save cannot be told.
             const Stopped stopped = StoppedSave(6);
             const std::string text = ReadRegularFile(stopped.list, 1 << 20).value_or("");
             std::ofstream(stopped.list, std::ios::trunc) << text.substr(0, text.find('\n') + 1);
             host.answer = IDNO;
             EXPECT_EQ(Leer(m, data), 0);
             host.answer = IDOK;
             const std::string asked = host.messages.empty() ? std::string() : host.messages.front();
             fs::remove(stopped.list);
             fs::remove(stopped.settingsTemp);
             return {{asked, {data + " quedó", stopped.list, "no nombra el archivo " + settings + ", que es",
                              "qué hay de ese guardado en " + settings + ".", "como están, que pueden ser de dos"},
                      "Si responde No, no se lee nada y todo queda como está."}};
         }},
        {"SArchivAMediasLista SCausaListaDanada SCausaListaDosVeces SConsejoPedir",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::MidSave);
             p.file = FileError{FileError::Kind::Damaged, 0, list};
             p.file.damage = FileError::ListDamage::Twice;
             p.file.other = settings;
             p.file.changed = {data};
             p.file.owner = kNobody;
             p.file.remedy = FileError::Remedy::AskWhoMayChange;
             return {{refusal(p), {data + " quedó", list, "el archivo " + settings + ")",
                                   data + " tiene ya lo que ese guardado", UserNameOf(kNobody)},
                      "pídale que abra el horario."}};
         }},
        {"SCausaListaDanadaSinCambios SCausaListaVacia SConsejoGuardar",
         [&]() -> std::vector<NamedMessage> {
             // The settings alone are not written beside such a list: a
             // save writes both files, once asked.
             FileError e{FileError::Kind::Damaged, 0, list};
             e.damage = FileError::ListDamage::Empty;
             e.remedy = FileError::Remedy::PutAside;
             return {{Utf8(FileCauseText(host, e, true)), {list + " no se aplica (está vacía)"},
                      "(se le preguntará antes de reemplazar ese guardado)"}};
         }},
        {"SArchivAMediasLista SCausaArchivoQuitado SConsejoAbrirDeNuevo",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::MidSave);
             p.file = FileError{FileError::Kind::Removed, ENOENT, list};
             p.file.other = settings;
             p.file.remedy = FileError::Remedy::PutAside;
             return {{refusal(p), {data, list, "el archivo " + settings + ","},
                      "ábralo de nuevo desde aquí para decidir qué hacer con ese guardado."}};
         }},
        {"SCausaGuardadoAjeno",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::MidSave);
             p.file = FileError{FileError::Kind::ForeignSave, EPERM, list};
             return {{refusal(p), {data, list}, "solo él o quien administre la carpeta puede resolverlo."}};
         }},
        {"SArchivAMedias",
         [&]() -> std::vector<NamedMessage> {
             DataFileProblem p = problem(Kind::MidSave);
             p.code = EIO;
             p.midway = {data, settings};
             return {{refusal(p), {data, data + ", " + settings},
                      ": error de lectura o escritura en el disco. No se lee nada, para no mezclar dos versiones."}};
         }},
        // ---- A save that fails ------------------------------------------------------------------
        {"SErrorGuardarDatos",
         [&]() -> std::vector<NamedMessage> {
             const std::string file = In("no existe/" + school);
             EXPECT_EQ(SaveDataFile(m, file), 0);
             return {{Shown(), {file}, file + ": la carpeta no existe."}};
         }},
        {"SCausaMezcla",
         [&]() -> std::vector<NamedMessage> {
             FileError mixed{FileError::Kind::Mixed, 0, list};
             mixed.other = temp;
             data_file_internal::ShowSaveFailed(m, data, mixed);
             return {{Shown(), {data, list}, "y falta su archivo temporal " + temp + "."}};
         }},
        {"SCausaDeOtroUsuario",
         [&]() -> std::vector<NamedMessage> {
             FileError kept{FileError::Kind::OthersFile, EPERM};
             kept.other = settings;
             kept.owner = kNobody;
             data_file_internal::ShowSaveFailed(m, data, kept);
             return {{Shown(), {data, settings, UserNameOf(kNobody)}, "o quien administre la carpeta."}};
         }},
        {"SCausaGuardadoAMedias",
         [&]() -> std::vector<NamedMessage> {
             FileError kept{FileError::Kind::Unfinished, EPERM};
             kept.other = settings;
             kept.owner = kNobody;
             data_file_internal::ShowSaveFailed(m, data, kept);
             return {{Shown(), {data, settings, UserNameOf(kNobody)}, "o quien administre la carpeta)."}};
         }},
        // ---- What settling a stopped save met ---------------------------------------------------
        {"SAvisoGuardadoDeshecho SFaltaTemporal",
         [&]() -> std::vector<NamedMessage> {
             // Where no lock keeps programs apart: another took a temporary
             // away while this one finished the save, before anything of it
             // was in place.
             FileSetNote note;
             note.kind = FileSetNote::Kind::Incomplete;
             note.list = list;
             note.file = temp;
             note.target = settings;
             note.undone = true;
             TellFileSetNotes(host, data, {note});
             return {{Shown(), {name, temp, list}, "(su lista era " + list + "), y el horario queda como estaba antes."}};
         }},
        {"SAvisoGuardadoIncompleto",
         [&]() -> std::vector<NamedMessage> {
             // Stopped after its commit, before any file was replaced; then
             // the data file's temporary is taken away: the school is read
             // as it was, nothing of the save deleted.
             const Stopped stopped = StoppedSave(5);
             if (stopped.dataTemp.empty())
                 return {};
             fs::remove(stopped.dataTemp);
             EXPECT_EQ(Leer(m, data), 1);
             const std::string shown = Shown();
             for (const std::string& f : {stopped.list, stopped.settingsTemp})
                 fs::remove(f);
             return {{shown, {name, stopped.dataTemp, stopped.list},
                      "su lista " + stopped.list + " y lo que queda de ese guardado siguen en la carpeta hasta que se "
                      "guarde el horario."}};
         }},
        {"SFaltaEnLista",
         [&]() -> std::vector<NamedMessage> {
             FileSetNote note;
             note.list = list;
             note.target = settings;
             note.undone = true;
             TellFileSetNotes(host, data, {note});
             return {{Shown(), {school, settings, list}, "y el horario queda como estaba antes."}};
         }},
        {"SAvisoListaAjena",
         [&]() -> std::vector<NamedMessage> {
             FileSetNote note;
             note.kind = FileSetNote::Kind::Refused;
             note.list = list;
             note.owner = kNobody;
             note.why = FileError{FileError::Kind::Unfinished, EFBIG, list};
             std::ofstream(list) << "x";
             TellFileSetNotes(host, data, {note});
             fs::remove(list);
             return {{Shown(), {school, list, UserNameOf(kNobody)},
                      "Esa lista solo la puede quitar su usuario o quien administre la carpeta."}};
         }},
        // ---- A file of a stopped save's set removed or linked after its commit --------------------
        {"SAvisoGuardadoTerminado",
         [&]() -> std::vector<NamedMessage> {
             // Stopped after its commit, before any file was replaced; then
             // the data file is removed: the read finishes the save.
             const Stopped stopped = StoppedSave(5);
             fs::remove(data);
             EXPECT_EQ(Leer(m, data), 1);
             return {{Shown(), {name, stopped.list, "se quitó su archivo " + data + ". Se ha terminado"},
                      "Se ha terminado ese guardado, que vuelve a poner ese archivo en su sitio."}};
         }},
        {"SAvisoArchivoQuitado",
         [&]() -> std::vector<NamedMessage> {
             // The same where this user may only read the folder: what the
             // save left is read where it stands.
             const Stopped stopped = StoppedSave(5);
             if (stopped.dataTemp.empty())
                 return {};
             fs::remove(data);
             zw::testing::ReadOnlyFolderOps readOnly;
             services.ops = &readOnly;
             EXPECT_EQ(Leer(m, data), 1);
             services.ops = nullptr;
             const std::string shown = Shown();
             EXPECT_TRUE(SettleFileSet({data, settings}));
             return {{shown, {name, stopped.list, data, stopped.dataTemp}, "hasta que lo termine quien pueda cambiarla."}};
         }},
        {"SCausaArchivoQuitado SConsejoDevolver SOtroGuardado SGuardadoAMediasLista",
         [&]() -> std::vector<NamedMessage> {
             // This program has the school open; another's save of it
             // stops; then the data file and its temporary are both taken
             // away: the list is kept and the read refused.
             EXPECT_EQ(Leer(m, data), 1);
             const Stopped stopped = StoppedSave(5);
             if (stopped.dataTemp.empty())
                 return {};
             fs::remove(data);
             fs::remove(stopped.dataTemp);
             EXPECT_EQ(Leer(m, data), 0);
             const std::string shown = Shown();
             // A save of the school held here makes it whole, once asked
             // about the stopped save; the list goes aside.
             host.messages.clear();
             EXPECT_EQ(SaveDataFile(m, data), 1);
             const std::string asked = host.messages.empty() ? std::string() : host.messages.front();
             EXPECT_EQ(host.messages.size(), 2u) << ::testing::PrintToString(host.messages);
             EXPECT_EQ(Leer(m, data), 1);
             EXPECT_TRUE(Marked(school + ".lista~").empty());
             return {{shown, {data + " quedó", stopped.list, "el archivo " + data + ","},
                      "o abra el horario desde el programa que lo tenga abierto y guárdelo, para rehacer sus "
                      "archivos."},
                     {asked, {name, "(su lista " + stopped.list + ")"},
                      "puede guardarlos con otro nombre con 'Salvar horario como...'."}};
         }},
        {"SCausaArchivoEnlazado SHayEnlace SConsejoMoverAparte",
         [&]() -> std::vector<NamedMessage> {
             // Stopped with the data file replaced; then a link to a copy
             // stands in the settings file's place.
             const Stopped stopped = StoppedSave(6);
             const std::string copy = In(name + " copia.CFG");
             fs::rename(settings, copy);
             fs::create_symlink(copy, settings);
             EXPECT_EQ(Leer(m, data), 0);
             const std::string shown = Shown();
             fs::remove(settings);
             fs::rename(copy, settings);
             return {{shown, {"el archivo " + settings + " hay ahora un enlace simbólico", stopped.list},
                      "mueva lo que hay en lugar de " + settings + " a otro sitio y vuelva a intentarlo."}};
         }},
        {"SPreguntaTerminarGuardado SCausaListaDanada SCausaListaCortada",
         [&]() -> std::vector<NamedMessage> {
             // This user's list without its seal, its data file put in place:
             // the read offers to finish the save with the settings file's
             // temporary, which its line names (the host says Yes).
             const Stopped stopped = StoppedSave(6);
             zw::testing::CutSealOf(stopped.list);
             EXPECT_EQ(Leer(m, data), 1);
             const std::string shown = Shown();
             EXPECT_TRUE(Marked(school + ".lista~").empty());
             return {{shown, {data + " quedó", stopped.list + " no se aplica (está cortada o dañada)",
                              data + " tiene ya lo que", "está en " + stopped.settingsTemp + ". ¿Ponerlo"},
                      "Si responde No, no se lee nada y todo queda como está."}};
         }},
        {"SPreguntaApartarGuardado SCausaTemporalDanado SLeerComoEstaban",
         [&]() -> std::vector<NamedMessage> {
             // A save stopped before it put anything in place, its settings
             // file's temporary then cut short: never put in place; the
             // read offers to move the save aside (No: nothing changes).
             const Stopped stopped = StoppedSave(5);
             std::ofstream(stopped.settingsTemp, std::ios::trunc) << "cortado";
             host.answer = IDNO;
             EXPECT_EQ(Leer(m, data), 0);
             host.answer = IDOK;
             const std::string asked = host.messages.empty() ? std::string() : host.messages.front();
             for (const std::string& f : {stopped.list, stopped.dataTemp, stopped.settingsTemp})
                 fs::remove(f);
             return {{asked, {data + " quedó", "(su lista " + stopped.list + ")",
                              "archivo temporal " + stopped.settingsTemp + " ya no tiene",
                              "como estaban antes de ese guardado"},
                      "Si responde No, no se lee nada y todo queda como está."}};
         }},
        {"SCausaArchivoEnlazado SConsejoPedirDueno",
         [&]() -> std::vector<NamedMessage> {
             FileError e{FileError::Kind::Linked, EEXIST, list};
             e.other = settings;
             e.stands = FileError::Stands::Folder;
             e.owner = kNobody;
             e.ownerOf = settings;
             e.remedy = FileError::Remedy::AskWhoMayChange;
             return {{Utf8(FileCauseText(host, e, false)),
                      {list, "el archivo " + settings + " hay ahora una carpeta",
                       "(el usuario " + UserNameOf(kNobody) + ", dueño de " + settings + ","},
                      "pídale que lo resuelva"}};
         }},
        {"SCausaArchivoEnlazado SConsejoDarsePermiso",
         [&]() -> std::vector<NamedMessage> {
             // What keeps this user from it is his own: he is never told to
             // ask himself.
             FileError e{FileError::Kind::Linked, EEXIST, list};
             e.other = settings;
             e.stands = FileError::Stands::Folder;
             e.owner = static_cast<unsigned>(::geteuid());
             e.ownerOf = settings;
             e.remedy = FileError::Remedy::AskWhoMayChange;
             return {{Utf8(FileCauseText(host, e, false)), {list, "dese permiso de escritura en " + settings + ","},
                      "que es suyo, y vuelva a intentarlo"}};
         }},
        {"SCausaArchivoEnlazado SConsejoPedirAdministrador",
         [&]() -> std::vector<NamedMessage> {
             FileError e{FileError::Kind::Linked, EEXIST, list};
             e.other = settings;
             e.stands = FileError::Stands::Folder;
             e.owner = static_cast<unsigned>(::geteuid());
             e.ownerOf = In("no existe/" + name + ".CFG");
             e.remedy = FileError::Remedy::AskWhoMayChange;
             return {{Utf8(FileCauseText(host, e, false)), {list, settings},
                      "solo puede resolverlo quien administre la carpeta: pídale que lo resuelva"}};
         }},
        {"SArchivCruzado SCausaCruzado SConsejoMoverCruzado",
         [&]() -> std::vector<NamedMessage> {
             // The settings file replaced by a link to the data file.
             return {{ReadCrossed(settings, data, false),
                      {data + " no se lee", "el archivo " + settings + " lleva al archivo " + data + ","},
                      "mueva " + settings + " a otro sitio y vuelva a intentarlo."}};
         }},
        {"SArchivCruzado SCausaCruzadoNombre",
         [&]() -> std::vector<NamedMessage> {
             // Two names of one file: the advice moves the name whose bytes
             // are not what it should hold (the data file's name that holds
             // the settings, the settings file's name that holds the data),
             // so that, followed, it keeps them.
             const std::string dataMoved = ReadCrossed(data, settings, true);
             Clear();
             return {{dataMoved,
                      {data + " no se lee", "el archivo " + data + " es otro nombre del archivo " + settings + ","},
                      "mueva " + data + " a otro sitio y vuelva a intentarlo."},
                     {ReadCrossed(settings, data, true),
                      {data + " no se lee", "el archivo " + settings + " es otro nombre del archivo " + data + ","},
                      "mueva " + settings + " a otro sitio y vuelva a intentarlo."}};
         }},
        {"SAvisoSinConfig",
         [&]() -> std::vector<NamedMessage> {
             // A folder in the settings file's place: the school is read
             // without its settings, and told.
             const std::string kept = In(name + " ajustes.CFG");
             fs::rename(settings, kept);
             fs::create_directory(settings);
             EXPECT_EQ(Leer(m, data), 1);
             const std::string shown = Shown();
             fs::remove(settings);
             fs::rename(kept, settings);
             return {{shown, {settings + " del horario " + school}, "se lee el horario sin su configuración."}};
         }},
        {"SAvisoGuardadoReemplazado",
         [&]() -> std::vector<NamedMessage> {
             FileSetNote note;
             note.kind = FileSetNote::Kind::Superseded;
             note.list = list;
             const std::string aside = In(NewStagingName(school + ".apartada~"));
             note.moved.emplace_back(list, aside);
             TellFileSetNotes(host, data, {note});
             return {{Shown(), {school, list, "(" + list + " es ahora " + aside + ")"},
                      "El programa ya no los usa ni los quita."}};
         }},
        {"SAvisoArchivoCambiadoSolo",
         [&]() -> std::vector<NamedMessage> {
             // Read by one who may not change the folder: the files as they
             // stand, told.
             FileSetNote note;
             note.kind = FileSetNote::Kind::Refused;
             note.list = list;
             note.why = {FileError::Kind::ChangedAlone, 0, list};
             note.why.other = data;
             // Told while the list stands.
             std::ofstream(list) << "lista";
             TellFileSetNotes(host, data, {note});
             fs::remove(list);
             return {{Shown(), {school, "(" + list + ")", "su archivo " + data + " sin"},
                      "hasta que lo resuelva quien pueda cambiarla."}};
         }},
        {"SAvisoDiscoSoloLectura SConsejoCopiarCarpeta",
         [&]() -> std::vector<NamedMessage> {
             // On a disk mounted read-only: the files read as they stand,
             // told, and how to settle the save elsewhere; a list kept
             // there is refused with the same advice.
             const std::string folder = fs::path(list).parent_path().string();
             FileSetNote note;
             note.kind = FileSetNote::Kind::Refused;
             note.list = list;
             note.why = {FileError::Kind::Damaged, 0, list};
             note.why.remedy = FileError::Remedy::CopyFolder;
             std::ofstream(list) << "lista";
             TellFileSetNotes(host, data, {note});
             fs::remove(list);
             FileError kept{FileError::Kind::Removed, ENOENT, list};
             kept.other = data;
             kept.remedy = FileError::Remedy::CopyFolder;
             return {{Shown(), {school, "(" + list + ")", "la carpeta " + folder + " está"},
                      "abra allí el horario para decidir qué hacer con ese guardado."},
                     {Utf8(FileCauseText(host, kept, false)), {list, data, "la carpeta " + folder + " está"},
                      "abra allí el horario para decidir qué hacer con ese guardado"}};
         }},
        {"SCausaArchivoCambiadoSolo SCausaGuardadoSinLeer",
         [&]() -> std::vector<NamedMessage> {
             FileError changed{FileError::Kind::ChangedAlone, 0, list};
             changed.other = settings;
             FileError unread{FileError::Kind::Unread, EACCES, list};
             unread.other = settings;
             return {{Utf8(FileCauseText(host, changed, false)), {"(su lista " + list + ")", "el archivo " + settings + " sin"},
                      "cuál de los dos guardados debe quedar"},
                     {Utf8(FileCauseText(host, unread, false)), {"(su lista " + list + ")", "leer " + settings + ","},
                      "qué hacer con ese guardado"}};
         }},
        {"SGuardadoAMediasSinCambios",
         [&]() -> std::vector<NamedMessage> {
             NewerSave newer;
             newer.lists.push_back(list);
             newer.listsChangedNothing = true;
             AskReplaceNewerSave(host, data, newer, SeenFiles::DataSet);
             return {{Shown(), {name, "(su lista " + list + ")."},
                      "puede guardarlos con otro nombre con 'Salvar horario como...'."}};
         }},
        // ---- The lock ---------------------------------------------------------------------------
        {"SSinBloqueo",
         [&]() -> std::vector<NamedMessage> {
             fs::remove(lockFile);
             fs::create_directory(lockFile);
             EXPECT_EQ(SaveDataFile(m, data), 1);
             const std::string shown = Shown();
             fs::remove(lockFile);
             return {{shown, {school, lockFile + ": es una carpeta."},
                      "(los datos de uno con los ajustes de otro)."}};
         }},
        {"SEsperaGuardando SEsperaLeyendo",
         [&]() -> std::vector<NamedMessage> {
             // Another program saves, then reads, and lets go as the wait
             // first paints the windows.
             std::vector<NamedMessage> lines;
             for (const auto mode : {DataSetLock::Mode::Write, DataSetLock::Mode::Read}) {
                 auto other = std::make_unique<zw::testing::LockHeldElsewhere>(data, mode);
                 EXPECT_TRUE(other->Held());
                 host.onPaint = [&] { other.reset(); };
                 host.status.clear();
                 services.wait = milliseconds(60000);
                 EXPECT_EQ(SaveDataFile(m, data), 1);
                 lines.push_back({host.status.empty() ? std::string() : host.status.front(), {name},
                                  (mode == DataSetLock::Mode::Write ? "guardar el horario " : "leer el horario ")
                                      + name + " . . ."});
             }
             host.onPaint = nullptr;
             return lines;
         }},
        {"SCausaOtroGuardando",
         [&]() -> std::vector<NamedMessage> {
             data_file_internal::ShowSaveFailed(m, data, {FileError::Kind::BusyWriting, EWOULDBLOCK});
             return {{Shown(), {data}, data + ": otro programa está guardando este horario."}};
         }},
        // ---- Another program's save since ----------------------------------------------------
        {"SOtroGuardado SArchivoGuardadoPor SArchivoGuardadoEl SArchivoQuitado",
         [&]() -> std::vector<NamedMessage> {
             // Read here; then another program (another user, where the
             // test may give a file away) saved the data file and removed
             // the settings file.
             EXPECT_EQ(Leer(m, data), 1);
             EXPECT_TRUE(AtomicWriteFile(data, "otro guardado"));
             std::vector<std::string> named{name, school + " el ", name + ".CFG, que ya no está"};
             if (zw::testing::CanActAsOtherUsers()) {
                 EXPECT_EQ(::chown(data.c_str(), kNobody, kNobody), 0);
                 named.push_back("por el usuario " + UserNameOf(kNobody));
             }
             fs::remove(settings);
             EXPECT_EQ(SaveDataFile(m, data), 1);
             return {{Shown(), named, "puede guardarlos con otro nombre con 'Salvar horario como...'."}};
         }},
        {"SOtroGuardadoConfig",
         [&]() -> std::vector<NamedMessage> {
             EXPECT_TRUE(AtomicWriteFile(settings, "otros ajustes"));
             NewerSave newer;
             newer.files.push_back({settings, StampOfFile(settings, 1000)});
             AskReplaceNewerSave(host, data, newer, SeenFiles::SettingsOnly);
             return {{Shown(), {name, name + ".CFG el " + LocalTimeText(newer.files[0].now)},
                      "la configuración no se guarda ahora: sigue aquí y se guarda con el horario."}};
         }},
        // ---- The status line, a saved state, an older solution file --------------------------
        {"STrabajando SEstadoGuardado",
         [&]() -> std::vector<NamedMessage> {
             EXPECT_EQ(SaveDataFile(m, data), 1);
             const std::string working = host.status.empty() ? std::string() : host.status.front();
             host.status.clear();
             EXPECT_EQ(SaveCurrentState(m, data), 1);
             std::string state;
             for (const std::string& s : host.status)
                 if (s.starts_with("Estado"))
                     state = s;
             const std::string stateFile = SavedStatePath(data, 1);
             return {{working, {data}, ": " + data}, {state, {stateFile}, stateFile}};
         }},
        {"SArchivNoEsSoluc",
         [&]() -> std::vector<NamedMessage> {
             const std::string file = In(name + ".SOL");
             std::ofstream(file) << "hola";
             EXPECT_EQ(ReadSolutionFile(m, file), 0);
             return {{Shown(), {file}, file + " no es un archivo de solución."}};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Clear();
        const std::vector<NamedMessage> told = row.told();
        EXPECT_FALSE(told.empty());
        for (const NamedMessage& message : told)
            EXPECT_TRUE(zw::testing::NamesWholeAndEndsWhole(message));
        // The school as the next row finds it: saved whole.
        Clear();
        m.FilesSeen.reset();
        ASSERT_EQ(SaveDataFile(m, data), 1) << ::testing::PrintToString(host.messages);
    }
}

// A folder of his own that he may not write stands in the settings file's
// place beside his stopped save: its owner is told what he can do himself
// (never to ask himself), and the advice, followed, finishes the save.
TEST(StoppedSaveAdviceTest, ItsOwnerIsNeverToldToAskHimself)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may act as other users";
    const fs::path base = fs::temp_directory_path() / ("zw_own_folder_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    ::chmod(base.c_str(), 0777);
    const zw::testing::TestUser ana{4371, 4371, {}};
    const std::string school = (base / "escuela").string(), data = school + "/horario.DAT",
                      settings = school + "/horario.CFG";
    const std::string seen = zw::testing::AsUser(ana, [&] {
        MessagesHost host;
        fs::create_directories(school);
        FileError error;
        if (!ReplaceFileSet({{data, "old data", {}}, {settings, "old settings", {}}}, error))
            return std::string("not saved");
        const pid_t child = ::fork();
        if (child == 0) {
            zw::testing::StepOps stopping(zw::testing::StepOps::Mode::Stop, 5);
            FileError e;
            ReplaceFileSet({{data, "new data", {}}, {settings, "new settings", {}}}, e, nullptr, stopping);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Her own folder, which she may not write, in the settings file's place.
        fs::remove(settings);
        ::mkdir(settings.c_str(), 0555);
        std::string told;
        if (CommittedFilesOf({data, settings}, nullptr, &error))
            return std::string("read");
        told = Cp1252ToUtf8(FileCauseText(host, error, false)) + "\n";
        // The advice followed: then the next one.
        ::chmod(settings.c_str(), 0755);
        if (CommittedFilesOf({data, settings}, nullptr, &error))
            return told + "read";
        told += Cp1252ToUtf8(FileCauseText(host, error, false)) + "\n";
        fs::rename(settings, school + "/carpeta apartada");
        told += SettleFileSet({data, settings}) ? "settled: " : "kept: ";
        return told + ReadWholeFile(data).value_or("?") + "+" + ReadWholeFile(settings).value_or("?");
    });
    fs::remove_all(base);
    EXPECT_EQ(seen.find("pídale"), std::string::npos) << seen;
    EXPECT_NE(seen.find("dese permiso de escritura en " + settings + ", que es suyo, y vuelva a intentarlo\n"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("mueva lo que hay en lugar de " + settings + " a otro sitio"), std::string::npos) << seen;
    EXPECT_TRUE(seen.ends_with("settled: new data+new settings")) << seen;
}

// A file in the data file's place as large as a data file may be (a sparse
// one) whose first word says it is no data file is refused from its head:
// no read of it whole, the same refusal as a small one's; one of a format
// letter the program does not know alike, and one beginning as a data file
// is read as before.
TEST(DataFileHeadTest, AFileThatIsNoDataFileIsRefusedFromItsHeadNeverReadWhole)
{
    struct WatchedReads : FileOps {
        std::string watched;
        size_t largest = 0;
        std::optional<std::string> Read(const std::string& path, size_t maxBytes, FileError* error) override
        {
            if (path == watched)
                largest = std::max(largest, maxBytes);
            return FileOps::Read(path, maxBytes, error);
        }
    };
    const fs::path base = fs::temp_directory_path() / ("zw_data_head_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const std::string data = (base / "horario.DAT").string();
    for (const char* head : {"no soy un horario ", "ZENTAS-VZ 1 2 3 "}) {
        std::string smallTold;
        for (const bool large : {false, true}) {
            SCOPED_TRACE(std::string(head) + (large ? ", as large as a data file may be" : ", small"));
            std::string bytes(head);
            bytes.resize(large ? 8192 : 100, 'x');
            {
                std::ofstream(data, std::ios::binary | std::ios::trunc) << bytes;
            }
            if (large) {
                ASSERT_EQ(::truncate(data.c_str(), static_cast<off_t>(MaxDataFileSize())), 0);
            }
            Model m;
            ASSERT_EQ(AllocateModel(m), 1);
            MessagesHost host;
            Services services;
            WatchedReads reads;
            reads.watched = data;
            services.ops = &reads;
            m.host = &host;
            m.dataFile = &services;
            EXPECT_EQ(Leer(m, data), 0);
            if (large) {
                EXPECT_EQ(reads.largest, 0u) << "read whole";
            }
            ASSERT_EQ(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
            if (large) {
                EXPECT_EQ(host.messages[0], smallTold);
            } else {
                smallTold = host.messages[0];
            }
        }
    }
    fs::remove_all(base);
}

// Sets or clears the immutable flag of `path`; false where the file
// system refuses it.
bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Every way a disk or a file system refuses a write (a read-only mount, a
// read-only bind mount of a writable disk, an immutable folder, an
// immutable file) and a plain want of rights, for the administrator and for
// a user who may not write the folder: whether the folder may be written is
// decided from what its mount and files say (never the first error a
// user's rights give), the refusal is told as what it is, and the advice
// for a stopped save there is one that user can follow (a copy where nobody
// can write, never "give yourself rights" where no rights help). Real
// mounts, each in a mount namespace of a child's own that takes them with
// it whatever happens; skipped where the machine permits none.
TEST(WriteRefusalTest, EveryWayAWriteIsRefusedIsToldAsWhatItIsWithAdviceItsReaderCanFollow)
{
    if (!zw::testing::CanActAsOtherUsers())
        GTEST_SKIP() << "only root may mount and act as other users";
    const fs::path base = fs::temp_directory_path() / ("zw_refusals_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "disk");
    fs::create_directories(base / "view");
    enum class Way { ReadOnlyMount, ReadOnlyBind, ImmutableFolder, ImmutableFile, NoRights };
    struct Row {
        Way way;
        const char* name;
        bool nobodyWrites;     // a user who is not the folder's owner may write it
        int rootMay, otherMay;  // MayWriteIn's errno (0: it may)
        const char* cause;     // what a refused write is told, for both
        const char* advice;    // the advice for a stopped save there, for both ("": as a plain refusal)
    };
    const Row rows[] = {
        {Way::ReadOnlyMount, "read-only mount", false, EROFS, EROFS, "el disco es de solo lectura",
         "disco en el que se pueda escribir"},
        {Way::ReadOnlyBind, "read-only bind mount", false, EROFS, EROFS, "el disco es de solo lectura",
         "disco en el que se pueda escribir"},
        {Way::ImmutableFolder, "immutable folder", true, EPERM, EPERM, "protegido contra cambios (inmutable)",
         "protegido contra cambios (inmutable)"},
        {Way::ImmutableFile, "immutable file", true, 0, 0, "protegido contra cambios (inmutable)",
         "protegido contra cambios (inmutable)"},
        {Way::NoRights, "no rights", false, 0, EACCES, "no hay permiso para escribir", "pídale"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string seen = zw::testing::detail::InChild([&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "<no mounts>";
            const std::string disk = (base / "disk").string(), view = (base / "view").string();
            if (::mount("zw", disk.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
                return "<no mounts>";
            const std::string writable = disk + "/escuela";
            ::mkdir(writable.c_str(), row.nobodyWrites ? 0777 : 0755);
            ::chmod(writable.c_str(), row.nobodyWrites ? 0777 : 0755);
            std::ofstream(writable + "/horario.CFG") << "ajustes";
            std::ofstream(writable + "/horario.DAT.lista~") << "lista";
            std::string school = writable;
            switch (row.way) {
            case Way::ReadOnlyMount:
                if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                    return "<no remount>";
                break;
            case Way::ReadOnlyBind:
                if (::mount(writable.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0
                    || ::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                    return "<no bind mount>";
                school = view;
                break;
            case Way::ImmutableFolder:
                if (!SetImmutable(writable, true))
                    return "<no immutable flag>";
                break;
            case Way::ImmutableFile:
                if (!SetImmutable(writable + "/horario.CFG", true))
                    return "<no immutable flag>";
                break;
            case Way::NoRights:
                break;
            }
            std::string out;
            for (const bool root : {true, false}) {
                out += zw::testing::AsUser(root ? zw::testing::TestUser{0, 0, {}}
                                                : zw::testing::TestUser{kNobody, kNobody, {}},
                                           [&] {
                    MessagesHost host;
                    const std::string file = school + "/horario.CFG";
                    errno = 0;
                    const int may = FileOps::System().MayWriteIn(school) ? 0 : errno;
                    // The write as a save makes it: a temporary, renamed over
                    // the file.
                    const std::string temp = school + "/horario.CFG.tmp~";
                    int code = 0;
                    if (const int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644); fd < 0) {
                        code = errno;
                    } else {
                        ::close(fd);
                        if (::rename(temp.c_str(), file.c_str()) != 0)
                            code = errno;
                        ::unlink(temp.c_str());
                    }
                    FileError refused{FileError::Kind::System, code};
                    FileError kept{FileError::Kind::Damaged, 0, school + "/horario.DAT.lista~"};
                    kept.remedy = FileError::Remedy::AskWhoMayChange;
                    kept.owner = 0;
                    if (row.way == Way::ImmutableFile)
                        kept.ownerOf = file;
                    return std::to_string(may) + "|" + std::to_string(code) + "|"
                           + Cp1252ToUtf8(data_file_internal::WriteRefusalText(host, refused, file)) + "|"
                           + Cp1252ToUtf8(data_file_internal::StoppedSaveAdvice(host, kept, false)) + "\n";
                });
            }
            if (row.way == Way::ImmutableFolder)
                SetImmutable(writable, false);
            if (row.way == Way::ImmutableFile)
                SetImmutable(writable + "/horario.CFG", false);
            return out;
        });
        if (seen.starts_with("<no")) {
            fs::remove_all(base);
            GTEST_SKIP() << "this machine permits no " << seen;
        }
        std::vector<std::string> lines;
        for (size_t at = 0; at < seen.size();) {
            const size_t end = seen.find('\n', at);
            lines.push_back(seen.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? seen.size() : end + 1;
        }
        ASSERT_EQ(lines.size(), 2u) << seen;
        for (size_t u = 0; u < 2; ++u) {
            SCOPED_TRACE(u == 0 ? "the administrator" : "a user who may not write");
            const std::string& line = lines[u];
            const int may = u == 0 ? row.rootMay : row.otherMay;
            EXPECT_TRUE(line.starts_with(std::to_string(may) + "|")) << line;
            // A refusal no rights lift, told so, whatever the first call
            // answered; a plain want of rights told as one.
            if (u == 1 || row.way != Way::NoRights) {
                EXPECT_NE(line.find(row.cause), std::string::npos) << line;
                EXPECT_EQ(line.find("dese permiso"), std::string::npos) << line;
            }
            if (row.way != Way::NoRights || u == 1) {
                EXPECT_NE(line.find(row.advice), std::string::npos) << line;
            }
            if (row.way != Way::NoRights) {
                EXPECT_EQ(line.find("pídale que"), std::string::npos) << line;
            }
        }
    }
    fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Depths, FileMessagesTest, ::testing::Values(size_t{200}, kDeepest),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Folder" + std::to_string(info.param);
                         });

} // namespace
} // namespace zw
