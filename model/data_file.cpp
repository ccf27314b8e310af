#include "model/data_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "model/connections.h"
#include "model/data_file_legacy.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/record_io.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"

#include <sys/stat.h>

namespace zw {

namespace fs = std::filesystem;

DataFileServices& DataFileServices::Null()
{
    static DataFileServices services;
    return services;
}

namespace {

// ---- Messages and progress --------------------------------------------------------

void ShowText(Model& m, const std::string& text)
{
    m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

// Why a commit list (`error.file`) is never applied.
std::string ListRefusalText(Host& host, const FileError& error)
{
    if (error.kind == FileError::Kind::ForeignSave)
        return MessageText(host, "SCausaListaStickyAjena",
                           "su usuario no puede reemplazar estos archivos en esta carpeta, que tiene el bit sticky");
    if (error.code != 0)
        return FileCauseText(host, FileError{FileError::Kind::System, error.code, {}}, false);
    if (!error.other.empty())
        return FormattedMessage(host, "SCausaListaDosVeces", "nombra dos veces el archivo %s",
                                Utf8ToCp1252(error.other));
    return MessageText(host, "SCausaListaAjena", "nombra archivos que no son de este horario");
}

// What a stopped save lacks to be finished: its temporary `temp` of
// `target`, or (no temporary named) a line of its list for `target`.
std::string MissingText(Host& host, const std::string& temp, const std::string& target)
{
    if (!temp.empty())
        return FormattedMessage(host, "SFaltaTemporal", "falta su archivo temporal %s", Utf8ToCp1252(temp));
    if (!target.empty())
        return FormattedMessage(host, "SFaltaEnLista", "su lista no nombra %s", Utf8ToCp1252(target));
    return MessageText(host, "SFaltaEnListaAlguno", "su lista no nombra todos sus archivos");
}

// The file of another user that stopped a step (`error.other`, `owner`).
FileError KeptFileError(const FileError& error)
{
    FileError kept{FileError::Kind::OthersFile, error.code, {}};
    kept.other = error.other;
    kept.owner = error.owner;
    return kept;
}

} // namespace

std::string FileCauseText(Host& host, const FileError& error, bool writing)
{
    switch (error.kind) {
    case FileError::Kind::Busy:
        return MessageText(host, "SCausaOtroPrograma", "otro programa está guardando o leyendo este horario");
    case FileError::Kind::BusyWriting:
        return MessageText(host, "SCausaOtroGuardando", "otro programa está guardando este horario");
    case FileError::Kind::BusyReading:
        return MessageText(host, "SCausaOtroLeyendo", "otro programa está leyendo este horario");
    case FileError::Kind::Vanished:
        return MessageText(host, "SCausaTemporalQuitado", "otro programa ha quitado el archivo temporal de este guardado");
    case FileError::Kind::Unfinished:
        if (!error.file.empty()) {
            // Its list cannot be read, or names what it may not: whoever
            // may remove it must, before the files can be used again.
            return FormattedMessage(host, "SCausaListaIlegible",
                                    "un guardado anterior de este horario quedó a medias y su lista %s no se puede "
                                    "aplicar (%s); quite ese archivo para seguir",
                                    Utf8ToCp1252(error.file), ListRefusalText(host, error));
        }
        return FormattedMessage(host, "SCausaGuardadoAMedias",
                                "un guardado anterior de este horario quedó a medias y no se puede terminar (%s)",
                                error.owner ? FileCauseText(host, KeptFileError(error), true)
                                            : FileCauseText(host, FileError{FileError::Kind::System, error.code, {}},
                                                            true));
    case FileError::Kind::OthersFile:
        return FormattedMessage(host, "SCausaDeOtroUsuario",
                                "el archivo %s es de otro usuario (%s), y en esta carpeta cada usuario solo puede "
                                "cambiar o quitar sus propios archivos: puede hacerlo él, o quien administre la carpeta",
                                Utf8ToCp1252(error.other), Utf8ToCp1252(UserNameOf(error.owner.value_or(0))));
    case FileError::Kind::Mixed:
        // The list to remove first: a long path leaves it in the message.
        return FormattedMessage(host, "SCausaMezcla",
                                "quite la lista %s para usar los archivos de este horario como están: son de dos "
                                "guardados, pues el de esa lista quedó a medias tras reemplazar parte de ellos, y %s",
                                Utf8ToCp1252(error.file), MissingText(host, error.other, {}));
    case FileError::Kind::Raced:
        return MessageText(host, "SCausaCambiadoSinBloqueo",
                           "otro programa ha guardado este horario mientras se leía, y sin bloqueo no se puede leer "
                           "entero");
    case FileError::Kind::ForeignSave:
        return FormattedMessage(host, "SCausaGuardadoAjeno",
                                "un guardado a medias de otro usuario (su lista %s) no se aplica: en esta carpeta "
                                "(con el bit sticky) ese usuario no puede reemplazar estos archivos; quite ese "
                                "archivo para seguir",
                                Utf8ToCp1252(error.file));
    case FileError::Kind::ChangedSince:
        return MessageText(host, "SCausaGuardadoDespues",
                           "otro programa lo ha guardado después de que este lo abriera o guardara");
    case FileError::Kind::ReadOnly:
        return MessageText(host, "SCausaSoloLectura", "el archivo es de solo lectura");
    case FileError::Kind::NotRegular:
        return MessageText(host, "SCausaNoNormal",
                           "no es un archivo normal (es una carpeta, un dispositivo o una tubería)");
    case FileError::Kind::Missing:
        return writing ? MessageText(host, "SCausaNoCarpeta", "la carpeta no existe")
                       : MessageText(host, "SCausaNoExiste", "el archivo no existe");
    default:
        break;
    }
    switch (error.code) {
    case ENOSPC:
    case EDQUOT:
        return MessageText(host, "SCausaDiscoLleno", "no queda espacio en el disco");
    case EFBIG:
        return MessageText(host, "SCausaDemasiadoGrande", "el archivo es demasiado grande");
    case EACCES:
    case EPERM:
        return writing ? MessageText(host, "SCausaSinPermisoEsc", "no hay permiso para escribir en la carpeta")
                       : MessageText(host, "SCausaSinPermisoLec", "no hay permiso para leer el archivo");
    case EROFS:
        return MessageText(host, "SCausaDiscoSoloLectura", "el disco es de solo lectura");
    case ENOENT:
    case ENOTDIR:
        return writing ? MessageText(host, "SCausaNoCarpeta", "la carpeta no existe")
                       : MessageText(host, "SCausaNoExiste", "el archivo no existe");
    case EISDIR:
        return MessageText(host, "SCausaCarpeta", "es una carpeta");
    case EIO:
        return MessageText(host, "SCausaErrorES", "error de lectura o escritura en el disco");
    case ELOOP:
        return MessageText(host, "SCausaEnlaces", "los enlaces simbólicos forman un ciclo");
    case ENAMETOOLONG:
        return MessageText(host, "SCausaNombreLargo", "el nombre es demasiado largo");
    case ENOLCK:
        return MessageText(host, "SCausaSinBloqueos", "el sistema de archivos no admite bloqueos");
    default:
        return FormattedMessage(host, "SCausaSistema", "error del sistema %d", error.code);
    }
}

namespace {

void ShowSaveFailed(Model& m, const std::string& path, const FileError& error)
{
    ShowText(m, FormattedMessage(*m.host, "SErrorGuardarDatos", "No se ha podido guardar el archivo %s: %s.",
                                 Utf8ToCp1252(path), FileCauseText(*m.host, error, true)));
}

void ShowRefusal(Model& m, const std::string& path, const DataFileProblem& problem)
{
    ShowText(m, DataFileRefusalText(*m.host, path, problem));
}

} // namespace

// ---- Checks of what a file holds ----------------------------------------------------

int32_t CheckIndex(int32_t v, int limit)
{
    return (v >= 0 && v < limit) || v == kNone || v == kSeveral ? v : kNone;
}

namespace {

int16_t CheckConnectionNumber(int16_t v)
{
    return (v >= 0 && v < MaxConnections) || v == kNone || v == kSeveral ? v : static_cast<int16_t>(kNone);
}

bool IsGridCode(char c, bool room)
{
    switch (c) {
    case '.': case 'p': case 'x': case 'z': case 'o': case 'a': case 'd': return true;
    default: return room && c >= '0' && c <= '9';
    }
}

} // namespace

void CheckAssignmentIndices(SubjectAssignment& a)
{
    a.subjectName = CheckIndex(a.subjectName, MaxSubjectNames);
    a.group = CheckIndex(a.group, MaxGroups);
    a.teacher = CheckIndex(a.teacher, MaxTeachers);
    a.room = CheckIndex(a.room, MaxRooms);
    a.activity = CheckIndex(a.activity, MaxSubjectNames);
    a.NCON = CheckConnectionNumber(a.NCON);
    a.NCONFLEX = CheckConnectionNumber(a.NCONFLEX);
}

void CheckSubjectTeacherRow(SubjectTeacherRow& r)
{
    r.subjectName = CheckIndex(r.subjectName, MaxSubjectNames);
    for (int32_t& t : r.teachers)
        t = CheckIndex(t, MaxTeachers);
}

namespace {

// A record's id is its slot while the record is in use and 29999 when it is
// free; lookups answer with ids, which callers take as indices.
void CheckId(int32_t& id, int32_t slot)
{
    if (id != slot)
        id = kNone;
}

void CheckDepartmentLine(DepartmentLine& d)
{
    d.subjectName = CheckIndex(d.subjectName, MaxSubjectNames);
    for (int32_t& t : d.teachers)
        t = CheckIndex(t, MaxTeachers);
}

void CheckSession(const Model& m, Session& s, int32_t index)
{
    s.assignment = CheckIndex(s.assignment, MaxSubjectAssignments);
    s.subjectName = CheckIndex(s.subjectName, MaxSubjectNames);
    for (int32_t* g : {&s.group, &s.reassignedGroup})
        *g = CheckIndex(*g, MaxGroups);
    for (int32_t* t : {&s.teacher, &s.chosenTeacher, &s.savedTeacher, &s.reassignedTeacher})
        *t = CheckIndex(*t, MaxTeachers);
    for (int32_t* r : {&s.room, &s.chosenRoom, &s.savedRoom, &s.reassignedRoom})
        *r = CheckIndex(*r, MaxRooms);
    s.subjectTeacherRow = CheckIndex(s.subjectTeacherRow, MaxSubjectTeacherRows);
    if (s.next < 0 || s.next > m.LastSession)
        s.next = index;
    s.flags &= static_cast<uint8_t>(kFixed | kMarked);
    if (s.timeFrame >= TimeFrames)
        s.timeFrame = 0;
    s.NCON = CheckConnectionNumber(s.NCON);
    s.NCONFLEX = CheckConnectionNumber(s.NCONFLEX);
    const int day = m.HalfSlotsPerDay();
    if (s.length > day)
        s.length = static_cast<uint8_t>(day);
}

void CheckConnectionCell(const Model& m, ConnectionCell& c)
{
    c.assignment = CheckIndex(c.assignment, MaxSubjectAssignments);
    if (c.session < -1 || c.session >= MaxSessions)
        c.session = -1;
    if (c.placedCell < -1 || c.placedCell >= m.CellsInUse())
        c.placedCell = -1;
}

void CheckCellText(const Model& m, CellText& t)
{
    if (t.cell < -1 || t.cell >= m.CellsInUse())
        t.cell = -1;
    t.teacher = CheckIndex(t.teacher, MaxTeachers);
    t.group = CheckIndex(t.group, MaxGroups);
    t.room = CheckIndex(t.room, MaxRooms);
    if (t.timeFrame >= TimeFrames)
        t.timeFrame = 0;
}

int NoteLimit(uint8_t kind)
{
    switch (kind) {
    case 'P': return MaxTeachers;
    case 'G': return MaxGroups;
    case 'A': return MaxRooms;
    default: return 0;
    }
}

void CheckNote(ResourceNote& n)
{
    const int limit = NoteLimit(n.kind);
    if (n.resource < 0 || n.resource >= limit)
        n.resource = kNone;
}

// ---- Header ---------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void SkipBlanks(std::string_view b, size_t& pos)
{
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
}

// One decimal integer as "%d" scans it; nothing when there is none or it
// does not fit in 32 bits.
std::optional<int32_t> ScanInteger(std::string_view b, size_t& pos)
{
    SkipBlanks(b, pos);
    bool negative = false;
    if (pos < b.size() && (b[pos] == '-' || b[pos] == '+'))
        negative = b[pos++] == '-';
    const size_t start = pos;
    int64_t v = 0;
    while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') {
        v = v * 10 + (b[pos++] - '0');
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (pos == start)
        return std::nullopt;
    v = negative ? -v : v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// The older header's 15 integers at their current positions.
void PlaceOlderHeader(const std::array<int32_t, OlderHeaderIntegers>& v, DataFileHeader& h)
{
    h.values.fill(0);
    h.values[HDays] = v[0];
    h.values[HPeriods] = v[1];
    h.values[HBreak1] = v[2] % 21;
    h.values[HBreak5] = v[2] / 21;
    h.values[HBreak2] = v[3] % 21;
    h.values[HBreak6] = v[3] / 21;
    h.values[HMaxHorasDia] = v[4];
    h.values[HMinHorasDia] = v[5];
    h.values[HSubjectNames] = v[6];
    h.values[HGroups] = v[7];
    h.values[HTeachers] = v[8];
    h.values[HRooms] = v[9];
    h.values[HSubjectAssignments] = v[10];
    h.values[HBreak3] = v[11];
    h.values[HBreak4] = v[12];
    h.values[HMediasHoras] = v[13];
    h.values[HSubjectTeacherRows] = v[14];
    h.values[HLastSession] = 0;
}

} // namespace

HeaderCheck ScanDataFileHeader(std::string_view b, DataFileHeader& h, DataFileProblem* problem)
{
    DataFileProblem ignored;
    DataFileProblem& why = problem ? *problem : ignored;
    why = {};
    auto refuse = [&](DataFileProblem::Kind kind) {
        why.kind = kind;
        return kind == DataFileProblem::Kind::TooMany ? HeaderCheck::TooLarge : HeaderCheck::Incompatible;
    };
    h = DataFileHeader{};
    size_t pos = 0;
    SkipBlanks(b, pos);
    const size_t start = pos;
    while (pos < b.size() && !IsBlank(b[pos]))
        ++pos;
    h.magic.assign(b.substr(start, pos - start));
    if (h.magic.size() < 9)
        return refuse(DataFileProblem::Kind::NotDataFile);
    for (size_t i = 0; i < 8; ++i) {
        if (UpperAscii(h.magic[i]) != DataFileMagic[i])
            return refuse(DataFileProblem::Kind::NotDataFile);
    }
    h.letter = UpperAscii(h.magic[8]);
    if (h.letter < OldestFormatLetter || h.letter > CurrentFormatLetter) {
        why.letter = h.magic[8];
        return refuse(DataFileProblem::Kind::UnknownLetter);
    }

    if (h.letter >= FirstSectionedLetter) {
        for (int i = 0; i < HeaderIntegers; ++i) {
            const std::optional<int32_t> v = ScanInteger(b, pos);
            if (!v)
                return refuse(DataFileProblem::Kind::DamagedHeader);
            h.values[static_cast<size_t>(i)] = *v;
        }
    } else {
        std::array<int32_t, OlderHeaderIntegers> v{};
        for (int32_t& x : v) {
            const std::optional<int32_t> scanned = ScanInteger(b, pos);
            if (!scanned)
                return refuse(DataFileProblem::Kind::DamagedHeader);
            x = *scanned;
        }
        PlaceOlderHeader(v, h);
    }
    // The body starts one byte after the last integer.
    if (pos >= b.size())
        return refuse(DataFileProblem::Kind::DamagedHeader);
    h.body = pos + 1;

    const auto& v = h.values;
    auto value = [&](DataHeaderField f) { return v[static_cast<size_t>(f)]; };
    // Counts that no file can hold (damage), then counts beyond the tables.
    auto bad = [&](DataHeaderField f, int64_t shown) {
        why.field = f;
        why.value = shown;
        return refuse(DataFileProblem::Kind::BadCount);
    };
    for (DataHeaderField f : {HSubjectNames, HGroups, HTeachers, HRooms, HSubjectAssignments, HSubjectTeacherRows,
                              HCellTexts, HDepartmentLines}) {
        if (value(f) < 0)
            return bad(f, value(f));
    }
    // Sessions 0..last are stored; -1 stores none.
    if (value(HLastSession) < -1)
        return bad(HLastSession, static_cast<int64_t>(value(HLastSession)) + 1);
    if (value(HDays) < 1)
        return bad(HDays, value(HDays));
    if (value(HPeriods) < 1)
        return bad(HPeriods, value(HPeriods));
    const struct {
        DataHeaderField field;
        int64_t count;
        int64_t limit;
    } capacities[] = {
        {HDays, value(HDays), MaxDays},
        {HPeriods, value(HPeriods), MaxPeriods},
        {HSubjectNames, value(HSubjectNames), MaxSubjectNames},
        {HGroups, value(HGroups), MaxGroups},
        {HTeachers, value(HTeachers), MaxTeachers},
        {HRooms, value(HRooms), MaxRooms},
        {HSubjectAssignments, value(HSubjectAssignments), MaxSubjectAssignments},
        {HSubjectTeacherRows, value(HSubjectTeacherRows), MaxSubjectTeacherRows},
        {HDepartmentLines, value(HDepartmentLines), MaxDepartmentLines},
        {HLastSession, static_cast<int64_t>(value(HLastSession)) + 1, MaxSessions},
        {HCellTexts, value(HCellTexts), MaxCellTexts},
    };
    for (const auto& c : capacities) {
        if (c.count > c.limit) {
            why.field = c.field;
            why.value = c.count;
            why.limit = c.limit;
            return refuse(DataFileProblem::Kind::TooMany);
        }
    }
    return HeaderCheck::Accepted;
}

size_t MaxDataFileSize()
{
    // The header: the magic word and thirty integers of at most 11
    // characters, each with its blank.
    const size_t header = sizeof DataFileMagic + HeaderIntegers * 12;
    const size_t gridCells = static_cast<size_t>(MaxAssignmentsPerConnection + 1) * (GridCells + 1);
    return header + SubjectNameImageSize * MaxSubjectNames
           + ResourceImageSize * static_cast<size_t>(MaxGroups + MaxTeachers + MaxRooms)
           + SubjectAssignmentImageSize * MaxSubjectAssignments + SubjectTeacherRowImageSize * MaxSubjectTeacherRows
           + DepartmentLineImageSize * MaxDepartmentLines + ConnectionHeaderImageSize * MaxConnections
           + ConnectionCellImageSize * gridCells * MaxConnections + 2 * CommentSize
           + SessionImageSize * MaxSessions + CellTextImageSize * MaxCellTexts
           + ResourceNoteImageSize * static_cast<size_t>(MaxGroups + MaxTeachers + MaxRooms);
}

namespace {

std::string CountName(Host& host, DataHeaderField field)
{
    switch (field) {
    case HDays: return MessageText(host, "SCuentaDias", "días");
    case HPeriods: return MessageText(host, "SCuentaHoras", "horas por día");
    case HSubjectNames: return MessageText(host, "SCuentaNomAsig", "nombres de asignatura");
    case HGroups: return MessageText(host, "SCuentaGrupos", "grupos");
    case HTeachers: return MessageText(host, "SCuentaProfes", "profesores");
    case HRooms: return MessageText(host, "SCuentaAulas", "aulas");
    case HSubjectAssignments: return MessageText(host, "SCuentaAsig", "líneas de asignaturas");
    case HSubjectTeacherRows: return MessageText(host, "SCuentaAsigProf", "filas de profesores por asignatura");
    case HDepartmentLines: return MessageText(host, "SCuentaDepart", "líneas de departamento");
    case HLastSession: return MessageText(host, "SCuentaSesiones", "sesiones");
    case HCellTexts: return MessageText(host, "SCuentaTextos", "textos de celda");
    default: return std::to_string(static_cast<int>(field) + 1);
    }
}

std::string SectionName(Host& host, DataFileSection section)
{
    switch (section) {
    case DataFileSection::Header: return MessageText(host, "SSeccCabecera", "la cabecera");
    case DataFileSection::SubjectNames: return MessageText(host, "SSeccNomAsig", "los nombres de asignatura");
    case DataFileSection::Groups: return MessageText(host, "SSeccGrupos", "los grupos");
    case DataFileSection::Teachers: return MessageText(host, "SSeccProfes", "los profesores");
    case DataFileSection::Rooms: return MessageText(host, "SSeccAulas", "las aulas");
    case DataFileSection::SubjectAssignments: return MessageText(host, "SSeccAsig", "las líneas de asignaturas");
    case DataFileSection::SubjectTeacherRows:
        return MessageText(host, "SSeccAsigProf", "las filas de profesores por asignatura");
    case DataFileSection::DepartmentLines: return MessageText(host, "SSeccDepart", "las líneas de departamento");
    case DataFileSection::ConnectionHeaders: return MessageText(host, "SSeccConex", "las cabeceras de las conexiones");
    case DataFileSection::ConnectionGrids: return MessageText(host, "SSeccTablasConex", "las tablas de las conexiones");
    case DataFileSection::DataComment: return MessageText(host, "SSeccComentDatos", "el comentario de los datos");
    case DataFileSection::Sessions: return MessageText(host, "SSeccSesiones", "las sesiones");
    case DataFileSection::SolutionComment:
        return MessageText(host, "SSeccComentSoluc", "el comentario de la solución");
    case DataFileSection::CellTexts: return MessageText(host, "SSeccTextos", "los textos de celda");
    case DataFileSection::OlderSections:
        return MessageText(host, "SSeccAntiguas", "las secciones que anuncia su cabecera");
    }
    return {};
}

} // namespace

std::string DataFileRefusalText(Host& host, const std::string& utf8Path, const DataFileProblem& p)
{
    using Kind = DataFileProblem::Kind;
    const std::string path = Utf8ToCp1252(utf8Path);
    std::string head;
    std::string detail;
    switch (p.kind) {
    case Kind::None:
    case Kind::NotDataFile:
        head = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
        detail = FormattedMessage(host, "SArchivNoEsDatos", "%s no es un archivo de datos de horarios.", path);
        break;
    case Kind::UnknownLetter:
        head = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
        detail = FormattedMessage(host, "SArchivFormatoDesc", "%s es de un formato (%s) que este programa no lee.",
                                  path, std::string(1, p.letter));
        break;
    case Kind::DamagedHeader:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivCabecera", "La cabecera de %s no se puede leer.", path);
        break;
    case Kind::BadCount:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivCuentaMal", "%s indica %lld %s, un número que no es válido.", path,
                                  static_cast<long long>(p.value), CountName(host, p.field));
        break;
    case Kind::TooMany:
        head = MessageText(host, "SArchivNoCabe", "Este archivo no cabe en la memoria.");
        detail = FormattedMessage(host, "SArchivCuentaMax", "%s indica %lld %s; caben como máximo %lld.", path,
                                  static_cast<long long>(p.value), CountName(host, p.field),
                                  static_cast<long long>(p.limit));
        break;
    case Kind::ShortFile:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivCorto", "%s termina antes de acabar %s.", path,
                                  SectionName(host, p.section));
        break;
    case Kind::BadConnection:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivConexion",
                                  "%s guarda para la conexión %lld una tabla mayor de lo que puede ser.", path,
                                  static_cast<long long>(p.value));
        break;
    case Kind::NotRegular:
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        detail = FormattedMessage(host, "SArchivNoNormal", "%s: %s.", path,
                                  FileCauseText(host, FileError{FileError::Kind::NotRegular, 0}, false));
        break;
    case Kind::TooLarge:
        head = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
        detail = FormattedMessage(host, "SArchivEnorme", "%s es mayor que el mayor archivo de datos (%lld bytes).",
                                  path, static_cast<long long>(p.limit));
        break;
    case Kind::CannotOpen:
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        detail = FormattedMessage(host, "SArchivNoAbre", "%s: %s.", path,
                                  FileCauseText(host,
                                                p.file.kind == FileError::Kind::None
                                                    ? FileError{FileError::Kind::System, p.code}
                                                    : p.file,
                                                false));
        break;
    case Kind::MidSave: {
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        std::string files;
        for (const std::string& f : p.midway)
            files += (files.empty() ? "" : ", ") + Utf8ToCp1252(f);
        // A list that blocks is named first, so that a long path leaves
        // the file to remove in the message.
        const std::string cause =
            p.file.file.empty() ? FileCauseText(host, FileError{FileError::Kind::System, p.code, {}}, false)
                                : FileCauseText(host, p.file, false);
        if (p.file.kind == FileError::Kind::Mixed)
            detail = FormattedMessage(host, "SArchivMezcla",
                                      "%s no se lee, para no mezclar dos guardados: quite la lista %s para leer sus "
                                      "archivos (%s) como están. El guardado de esa lista quedó a medias tras "
                                      "reemplazar parte de ellos, y %s.",
                                      path, Utf8ToCp1252(p.file.file), files, MissingText(host, p.file.other, {}));
        else if (!p.file.file.empty())
            detail = FormattedMessage(host, "SArchivAMediasLista",
                                      "%s quedó a medio guardar y no se lee nada, para no mezclar dos versiones: %s.",
                                      path, cause);
        else
            detail = FormattedMessage(host, "SArchivAMedias",
                                      "%s quedó a medio guardar (%s) y ese guardado no se puede terminar ni leer "
                                      "ahora: %s. No se lee nada, para no mezclar dos versiones.",
                                      path, files, cause);
        break;
    }
    }
    std::string text = head + "\n" + detail;
    if (text.size() > MessageMaxLength)
        text.resize(MessageMaxLength);
    return text;
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

template <size_t Size, typename Record, typename... Extra>
void Append(std::string& out, const Record& r, Extra... extra)
{
    std::array<char, Size> image{};
    WriteImage(r, extra..., std::span<char, Size>(image));
    out.append(image.data(), Size);
}

int32_t ClampCount(int32_t count, size_t available)
{
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(available));
}

// The header and grid of a connection as the file stores them: the column
// count cut to the last column used by a line within the row width of the
// week the header describes (1 when none), so that the reader takes the
// file back; rows and columns 0 for a connection without a usable grid (none, one
// too small for its header, or more rows than a connection has lines).
struct StoredConnection {
    Connection header;
    int32_t stride = 0;       // the grid's row width in memory
    bool withGrid = false;
};

StoredConnection StoreConnection(const Connection& c, int32_t weekWidth)
{
    StoredConnection s;
    s.header.backgroundColour = c.backgroundColour;
    s.header.fillStyle = c.fillStyle;
    s.header.fontColour = c.fontColour;
    s.header.kind = c.kind;
    s.header.rows = c.rows;
    s.header.columns = c.columns;
    if (c.rows <= 0 || c.columns <= 0)
        return s;
    const size_t rows = static_cast<size_t>(c.rows);
    const size_t width = static_cast<size_t>(c.columns);
    if (c.rows > MaxAssignmentsPerConnection || c.grid.size() < (rows + 1) * width + 1) {
        s.header.rows = s.header.columns = 0;
        return s;
    }
    int32_t last = -1;
    const size_t inWeek = std::min(width, static_cast<size_t>(std::max(weekWidth, 1)));
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < inWeek; ++k) {
            const int32_t a = c.grid[r * width + k].assignment;
            if (a >= 0 && a < MaxSubjectAssignments)
                last = std::max<int32_t>(last, static_cast<int32_t>(k));
        }
    }
    s.header.columns = last + 1 > 0 ? last + 1 : 1;
    s.stride = c.columns;
    s.withGrid = true;
    return s;
}

} // namespace

std::string DataFileImage(Model& m, DataImageUse use)
{
    int32_t cellTexts = 0;
    for (const CellText& t : m.CellTexts) {
        if (t.cell != -1)
            ++cellTexts;
    }
    m.CellTextCount = cellTexts;

    const int32_t subjectNames = ClampCount(m.SubjectNameCount, std::min<size_t>(m.SubjectNames.size(), MaxSubjectNames));
    const int32_t groups = ClampCount(m.Groups.Count, m.Groups.Records().size());
    const int32_t teachers = ClampCount(m.Teachers.Count, m.Teachers.Records().size());
    const int32_t rooms = ClampCount(m.Rooms.Count, m.Rooms.Records().size());
    const int32_t lines = ClampCount(m.SubjectAssignmentCount,
                                     std::min<size_t>(m.SubjectAssignments.size(), MaxSubjectAssignments));
    const int32_t rows = ClampCount(m.SubjectTeacherRowCount,
                                    std::min<size_t>(m.SubjectTeacherRows.size(), MaxSubjectTeacherRows));
    const int32_t departmentLines = ClampCount(m.DepartmentLineCount,
                                               std::min<size_t>(m.DepartmentLines.size(), MaxDepartmentLines));
    const int32_t lastSession = std::clamp<int32_t>(
        m.LastSession, -1, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    const int32_t notes = ClampCount(teachers + groups + rooms, m.ResourceNotes.size());

    // The week as the rest of the program takes it (model/placement.h).
    const int32_t days = std::clamp<int32_t>(m.Days, 1, MaxDays);
    const int32_t periods = std::clamp<int32_t>(m.Periods, 1, MaxPeriods);
    const int32_t weekWidth = days * periods * (m.MediasHoras ? 2 : 1);
    const int32_t header[HeaderIntegers] = {
        days, periods, subjectNames, groups, teachers, rooms, lines, rows, lastSession, cellTexts,
        m.Cortes[0], m.Cortes[1], m.Cortes[2], m.Cortes[3], m.Cortes[4], m.Cortes[5], m.MaxHorasDia,
        m.MinHorasDia, m.MediasHoras, m.SesionesMitadHora, m.PrGrAs, m.ProfIndet, m.AulaIndet, m.ConexFlex,
        m.MacrosPref, m.NoNuevosNomasgProfGrupAula, departmentLines, m.AulasAlter, m.UsarBandas,
        m.UsarNombresAsig,
    };

    std::string out;
    out.reserve(1 << 20);
    out += DataFileMagic;
    out += ' ';
    for (int32_t v : header) {
        char number[16];
        std::snprintf(number, sizeof number, "%d ", v);
        out += number;
    }

    for (int32_t i = 0; i < subjectNames; ++i)
        Append<SubjectNameImageSize>(out, m.SubjectNames[static_cast<size_t>(i)]);
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
        const int32_t count = table == &m.Groups ? groups : table == &m.Teachers ? teachers : rooms;
        for (int32_t i = 0; i < count; ++i)
            Append<ResourceImageSize>(out, (*table)[static_cast<size_t>(i)], table->Kind());
    }
    for (int32_t i = 0; i < lines; ++i)
        Append<SubjectAssignmentImageSize>(out, m.SubjectAssignments[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < rows; ++i)
        Append<SubjectTeacherRowImageSize>(out, m.SubjectTeacherRows[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < departmentLines; ++i)
        Append<DepartmentLineImageSize>(out, m.DepartmentLines[static_cast<size_t>(i)]);

    std::vector<StoredConnection> stored;
    stored.reserve(MaxConnections);
    for (int n = 0; n < MaxConnections; ++n) {
        stored.push_back(static_cast<size_t>(n) < m.Connections.size() ? StoreConnection(m.Connections[static_cast<size_t>(n)], weekWidth)
                                                                        : StoredConnection{});
        Append<ConnectionHeaderImageSize>(out, stored.back().header);
    }
    ConnectionCell compared;
    for (int n = 0; n < MaxConnections; ++n) {
        const StoredConnection& s = stored[static_cast<size_t>(n)];
        if (!s.withGrid)
            continue;
        const Connection& c = m.Connections[static_cast<size_t>(n)];
        for (int32_t r = 0; r <= s.header.rows; ++r) {
            for (int32_t k = 0; k <= s.header.columns; ++k) {
                const ConnectionCell& cell = c.grid[static_cast<size_t>(r) * static_cast<size_t>(s.stride) + static_cast<size_t>(k)];
                if (use == DataImageUse::File) {
                    Append<ConnectionCellImageSize>(out, cell);
                    continue;
                }
                // Where a cell's session stands follows the sessions, which
                // the image holds: the windows that show a connection write
                // it into the grid as they show it.
                compared = cell;
                compared.placedCell = -1;
                compared.session = -1;
                Append<ConnectionCellImageSize>(out, compared);
            }
        }
    }

    out.append(m.DataComment.data(), CommentSize - 1);
    out += '\0';
    for (int32_t i = 0; i <= lastSession; ++i)
        Append<SessionImageSize>(out, m.Sessions[static_cast<size_t>(i)]);
    out.append(m.SolutionComment.data(), CommentSize - 1);
    out += '\0';
    for (const CellText& t : m.CellTexts) {
        if (t.cell != -1)
            Append<CellTextImageSize>(out, t);
    }
    for (int32_t i = 0; i < notes; ++i)
        Append<ResourceNoteImageSize>(out, m.ResourceNotes[static_cast<size_t>(i)]);
    return out;
}

namespace {

// The largest settings file read with a data file: far more than any the
// program writes, so that a device or a huge file is never taken whole.
constexpr size_t kSettingsFileLimit = 1 << 20;

enum class SetWrite { Written, Failed, NewerSave };

// Writes the data set's files to `target` (resolved) holding the data set's
// lock for writing (taken again within the caller's). Where they are the
// files this program read or wrote, what another program saved of them
// since is looked for first, what an interrupted save left settled: where
// there is some other than what `agreed` found, nothing is written and
// `newer` says what it is. What was written, or tried, is noted
// (NoteDataSetFilesWritten); `notes` (when given) gets what settling what
// an earlier save left met (TellFileSetNotes).
SetWrite WriteDataSetUnderLock(Model& m, const std::string& target, const NewerSave& agreed, NewerSave& newer,
                               FileError& error, std::string& failedPath, std::vector<FileSetNote>* notes)
{
    const std::string image = DataFileImage(m);
    const std::string settingsPath = m.dataFile->SettingsFileOf(target);
    std::string settings;
    std::vector<FileToWrite> files{{target, image, {}}};
    if (!settingsPath.empty()) {
        settings = m.dataFile->SettingsFileImage();
        files.push_back({settingsPath, settings, {}});
    }
    DataSetLock lock;
    if (LockDataSet(m, target, DataSetLock::Mode::Write, lock) == DataSetLock::State::Busy) {
        error = BusyError(lock);
        return SetWrite::Failed;
    }
    if (m.FilesSeen && SameFile(m.FilesSeen->dataFile, target)) {
        // A save that another program committed and did not finish is its
        // save as well: finished first, it is looked at with the rest. A
        // set that cannot be settled holds no save whole to ask about: it
        // is not written (ReplaceFileSet says why), or, left mixed (which
        // no read takes), a replacement makes it whole.
        if (SettleFileSet({target, settingsPath}, m.dataFile->Files(), nullptr, notes)) {
            newer = NewerSaveOf(m, target, SeenFiles::DataSet, agreed);
            if (newer)
                return SetWrite::NewerSave;
        }
    }
    size_t failed = 0;
    const bool written = ReplaceFileSet(files, error, &failed, m.dataFile->Files(), notes);
    NoteDataSetFilesWritten(m, target, image,
                            settingsPath.empty() ? std::nullopt : std::optional<std::string_view>(settings), !written);
    if (written)
        return SetWrite::Written;
    failedPath = files[std::min(failed, files.size() - 1)].path;
    return SetWrite::Failed;
}

} // namespace

int SaveDataFile(Model& m, const std::string& path)
{
    std::string name = ExtractFileName(path);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (name == "anonimo.dat") {
        const std::string question = MessageText(
            *m.host, "SGuardaAnonimo", "Es recomendable guardar el archivo con un nombre distinto de ANONIMO. ¿Salvar?");
        if (m.host->ShowMessage(question, CaptionAdvertencia(*m.host), MessageButtons::YesNo, MessageIcon::Question)
            == IDNO)
            return 0;
    }
    const std::string target = ResolvePathForWriting(path);
    SetWrite written = SetWrite::Failed;
    FileError error{FileError::Kind::Missing, ENOENT};
    std::string failedPath = path;
    NewerSave agreed;
    std::vector<FileSetNote> notes;
    for (;;) {
        NewerSave newer;
        {
            // The wait for another program's save or read shows itself
            // before the save's own progress text.
            DataSetLock lock;
            if (!target.empty() && LockDataSet(m, target, DataSetLock::Mode::Write, lock) == DataSetLock::State::Busy) {
                error = BusyError(lock);
            } else {
                BusyIndication working(*m.host, ": " + Utf8ToCp1252(path));
                if (!target.empty())
                    written = WriteDataSetUnderLock(m, target, agreed, newer, error, failedPath, &notes);
            }
        }
        if (written != SetWrite::NewerSave)
            break;
        // Asked once the lock is let go: another program waits for no
        // question. Declined, nothing is written and nothing changes.
        TellFileSetNotes(*m.host, target, notes);
        notes.clear();
        if (!AskReplaceNewerSave(*m.host, target, newer, SeenFiles::DataSet))
            return 0;
        agreed = std::move(newer);
    }
    TellFileSetNotes(*m.host, target.empty() ? path : target, notes);
    if (written != SetWrite::Written) {
        ShowSaveFailed(m, failedPath, error);
        return 0;
    }
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    for (int32_t i = 0; i <= last; ++i)
        m.Sessions[static_cast<size_t>(i)].flags &= static_cast<uint8_t>(kFixed | kMarked);
    // Only the data file itself now holds the changes: a saved state or a
    // backup copy leaves them to be saved.
    if (SameFile(m.dataFile->CurrentDataFile(), target)) {
        m.SolutionModified = 0;
        NoteDataSetSaved(m);
    }
    m.dataFile->UpdateRecentFiles();
    return 1;
}

DataSetLock::State LockDataSet(Host& host, const std::string& dataFile, DataSetLock::Mode mode,
                               std::chrono::milliseconds wait, DataSetLock& lock)
{
    // The school the lock is of: its saved states share it.
    const std::string school = Utf8ToCp1252(SplitPath(ExtractFileName(dataFile)).name);
    ShownLockWait shown(host, [&](LockHolder holder) {
        switch (holder) {
        case LockHolder::Writing:
            return FormattedMessage(host, "SEsperaGuardando",
                                    "Esperando a que otro programa termine de guardar el horario %s . . .", school);
        case LockHolder::Reading:
            return FormattedMessage(host, "SEsperaLeyendo",
                                    "Esperando a que otro programa termine de leer el horario %s . . .", school);
        case LockHolder::Unknown:
            break;
        }
        return FormattedMessage(host, "SEsperaOtroPrograma",
                                "Esperando a que otro programa termine de guardar o leer el horario %s . . .", school);
    });
    const DataSetLock::State state = lock.Lock(dataFile, mode, wait, &shown);
    shown.WaitOver();
    if (state == DataSetLock::State::None && lock.TellUnlocked()) {
        // Without the lock a save and a read of another program are no
        // longer kept apart: either may meet the other half done.
        host.ShowMessage(FormattedMessage(host, "SSinBloqueo",
                                          "No se puede bloquear el horario %s con el archivo %s: %s. Se guarda y se "
                                          "lee sin bloqueo: si otro programa lo guarda a la vez, uno de los dos "
                                          "guardados puede perderse, y una lectura que coincida con un guardado "
                                          "puede encontrarlo a medias (los datos de uno con los ajustes de otro).",
                                          Utf8ToCp1252(ExtractFileName(dataFile)), Utf8ToCp1252(lock.file()),
                                          LockFileCauseText(host, lock)),
                         CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    }
    return state;
}

std::string LockFileCauseText(Host& host, const RecordLock& lock)
{
    // Something else in the lock file's place, named as what it is.
    struct stat st {};
    if (!lock.file().empty() && ::lstat(lock.file().c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return MessageText(host, "SCausaEnlace", "es un enlace simbólico, que no se sigue");
        if (S_ISDIR(st.st_mode))
            return FileCauseText(host, {FileError::Kind::System, EISDIR}, true);
        if (S_ISFIFO(st.st_mode))
            return MessageText(host, "SCausaTuberia", "es una tubería (FIFO)");
        if (S_ISSOCK(st.st_mode))
            return MessageText(host, "SCausaSocket", "es un socket");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return MessageText(host, "SCausaDispositivo", "es un dispositivo");
    }
    const int e = lock.error();
    const FileError cause = e == ELOOP || e == EISDIR || e == ENODEV ? FileError{FileError::Kind::NotRegular, e}
                            : e == EACCES || e == EPERM               ? FileError{FileError::Kind::ReadOnly, e}
                                                                      : FileError{FileError::Kind::System, e};
    return FileCauseText(host, cause, true);
}

DataSetLock::State LockDataSet(Model& m, const std::string& dataFile, DataSetLock::Mode mode, DataSetLock& lock)
{
    return LockDataSet(*m.host, dataFile, mode, m.dataFile->LockWait(), lock);
}

void TellFileSetNotes(Host& host, const std::string& dataFile, const std::vector<FileSetNote>& notes)
{
    // A list left in place is told once; one that was undone is gone.
    static std::mutex mutex;
    static std::set<std::string> told;
    const std::string school = Utf8ToCp1252(ExtractFileName(dataFile));
    for (const FileSetNote& note : notes) {
        if (!note.undone) {
            struct stat st {};
            std::string key = note.list;
            if (::lstat(note.list.c_str(), &st) == 0)
                key += "|" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":"
                       + std::to_string(st.st_mtime);
            std::lock_guard<std::mutex> guard(mutex);
            if (!told.insert(key).second)
                continue;
        }
        std::string text;
        if (note.kind == FileSetNote::Kind::Refused)
            text = FormattedMessage(host, "SAvisoListaAjena",
                                    "Junto al horario %s hay una lista de un guardado a medias de otro usuario (%s), "
                                    "%s, que no se aplica: %s. Se usan los archivos del horario como están. Esa lista "
                                    "solo la puede quitar su usuario o quien administre la carpeta.",
                                    school, Utf8ToCp1252(UserNameOf(note.owner)), Utf8ToCp1252(note.list),
                                    ListRefusalText(host, note.why));
        else if (note.undone)
            text = FormattedMessage(host, "SAvisoGuardadoDeshecho",
                                    "Un guardado anterior del horario %s quedó a medias y no se puede terminar: %s. Se "
                                    "ha deshecho (su lista era %s), y el horario queda como estaba antes.",
                                    school, MissingText(host, note.file, note.target), Utf8ToCp1252(note.list));
        else
            text = FormattedMessage(host, "SAvisoGuardadoIncompleto",
                                    "Un guardado anterior del horario %s quedó a medias y no se puede terminar: %s. Se "
                                    "usa el horario como estaba antes; su lista %s queda en la carpeta, pues no se "
                                    "puede quitar.",
                                    school, MissingText(host, note.file, note.target), Utf8ToCp1252(note.list));
        host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    }
}

FileError BusyError(const DataSetLock& lock)
{
    switch (lock.holder()) {
    case LockHolder::Writing: return {FileError::Kind::BusyWriting, EWOULDBLOCK};
    case LockHolder::Reading: return {FileError::Kind::BusyReading, EWOULDBLOCK};
    case LockHolder::Unknown: break;
    }
    return {FileError::Kind::Busy, EWOULDBLOCK};
}

bool WriteDataSetFiles(Model& m, const std::string& path, FileError& error, std::string& failedPath,
                       std::vector<FileSetNote>* notes)
{
    failedPath = path;
    const std::string target = ResolvePathForWriting(path);
    if (target.empty()) {
        error = {FileError::Kind::Missing, ENOENT};
        return false;
    }
    NewerSave newer;
    switch (WriteDataSetUnderLock(m, target, {}, newer, error, failedPath, notes)) {
    case SetWrite::Written: return true;
    case SetWrite::Failed: return false;
    case SetWrite::NewerSave: break;
    }
    // Only a save asks whether to replace another program's save.
    error = {FileError::Kind::ChangedSince, 0};
    failedPath = newer.files.front().path;
    return false;
}

NewerSave NewerSaveOf(const Model& m, const std::string& dataFile, SeenFiles which, const NewerSave& agreed)
{
    NewerSave newer;
    if (!m.FilesSeen || dataFile.empty() || !SameFile(m.FilesSeen->dataFile, dataFile))
        return newer;
    const DataSetFilesSeen& seen = *m.FilesSeen;
    // Every file that changed is named; they are asked about again unless
    // each stands as the user agreed to replace it.
    bool agreedAll = true;
    const auto look = [&](const std::string& path, const FileStamp& was, const std::optional<FileStamp>& pending,
                          size_t limit) {
        FileStamp now = StampOfFile(path, limit);
        if (SameContent(now, was) || (pending && SameContent(now, *pending)))
            return;
        agreedAll = agreedAll && std::any_of(agreed.files.begin(), agreed.files.end(), [&](const NewerSave::File& f) {
                        return f.path == path && SameContent(f.now, now);
                    });
        newer.files.push_back({path, std::move(now)});
    };
    if (which == SeenFiles::DataSet)
        look(seen.dataFile, seen.data, seen.pendingData, MaxDataFileSize());
    if (!seen.settingsFile.empty() && seen.settings)
        look(seen.settingsFile, *seen.settings, seen.pendingSettings, kSettingsFileLimit);
    if (agreedAll)
        newer.files.clear();
    return newer;
}

bool AskReplaceNewerSave(Host& host, const std::string& dataFile, const NewerSave& newer, SeenFiles which)
{
    std::string files;
    for (const NewerSave::File& f : newer.files) {
        const std::string name = Utf8ToCp1252(ExtractFileName(f.path));
        const std::string when = LocalTimeText(f.now);
        const std::optional<std::string> owner = OtherOwnerOf(f.now);
        std::string said = name;
        if (!f.now.exists)
            said = FormattedMessage(host, "SArchivoQuitado", "%s, que ya no está", name);
        else if (!when.empty() && owner)
            said = FormattedMessage(host, "SArchivoGuardadoPor", "%s el %s, por el usuario %s", name, when,
                                    Utf8ToCp1252(*owner));
        else if (!when.empty())
            said = FormattedMessage(host, "SArchivoGuardadoEl", "%s el %s", name, when);
        files += (files.empty() ? "" : "; ") + said;
    }
    const std::string school = Utf8ToCp1252(SplitPath(ExtractFileName(dataFile)).name);
    const std::string question =
        which == SeenFiles::DataSet
            ? FormattedMessage(host, "SOtroGuardado",
                               "Otro programa ha guardado el horario %s después de que este lo abriera o guardara "
                               "(%s). ¿Reemplazar ese guardado por el de este programa?\\n\\nSi responde No, no se "
                               "guarda nada: los cambios siguen aquí y puede guardarlos con otro nombre con 'Salvar "
                               "horario como...'.",
                               school, files)
            : FormattedMessage(host, "SOtroGuardadoConfig",
                               "Otro programa ha guardado el horario %s después de que este lo abriera o guardara "
                               "(%s). ¿Reemplazar su configuración por la de este programa?\\n\\nSi responde No, la "
                               "configuración no se guarda ahora: sigue aquí y se guarda con el horario.",
                               school, files);
    return host.ShowMessage(question, CaptionAdvertencia(host), MessageButtons::YesNo, MessageIcon::Question) != IDNO;
}

void NoteDataSetFilesWritten(Model& m, const std::string& dataFile, std::optional<std::string_view> data,
                             std::optional<std::string_view> settings, bool failed)
{
    if (dataFile.empty())
        return;
    const bool seen = m.FilesSeen && SameFile(m.FilesSeen->dataFile, dataFile);
    if (!seen && (failed || !data || !SameFile(m.dataFile->CurrentDataFile(), dataFile)))
        return;
    if (!seen) {
        // Its files are this program's from now on: "Salvar como" to a new
        // name, a data set that no file held before.
        m.FilesSeen = DataSetFilesSeen{};
        m.FilesSeen->dataFile = dataFile;
        m.FilesSeen->settingsFile = m.dataFile->SettingsFileOf(dataFile);
    }
    DataSetFilesSeen& s = *m.FilesSeen;
    const auto note = [&](std::optional<std::string_view> bytes, const std::string& path, FileStamp& kept,
                          std::optional<FileStamp>& pending) {
        if (!bytes)
            return;
        if (failed) {
            pending = StampOfBytes(*bytes);
        } else {
            kept = StampOfBytes(*bytes, path);
            pending.reset();
        }
    };
    note(data, s.dataFile, s.data, s.pendingData);
    // A settings file that was not read with the data file is compared
    // from its first write on.
    if (settings && !s.settingsFile.empty() && (s.settings || !failed)) {
        if (!s.settings)
            s.settings = FileStamp{};
        note(settings, s.settingsFile, *s.settings, s.pendingSettings);
    }
}

bool SettleDataSetFiles(Model& m, const std::string& path)
{
    if (path.empty())
        return true;
    DataSetLock lock;
    if (LockDataSet(m, path, DataSetLock::Mode::Write, lock) == DataSetLock::State::Busy)
        return false;
    return SettleFileSet({path, m.dataFile->SettingsFileOf(path)}, m.dataFile->Files());
}

namespace {

// Settles what an interrupted save of `paths` (the data file first) left
// (SettleFileSet) for a reader that took the data set's lock for reading
// (`state`), where it reads alone: its hold is then taken for writing, so
// that no other reader meets the files half settled. A reader that found no
// lock file settles only a save committed and not finished, holding the
// lock for writing meanwhile (it makes the lock file; the wait shown
// through `host`). False where it does not read alone, or the save could
// not be finished: the reader then reads what that save committed
// (CommittedFilesOf), which a reader changes nothing to read; `error` says
// why where the save could not be finished. `notes` gets what is to be
// told (TellFileSetNotes).
bool SettleForReading(DataSetLock& lock, DataSetLock::State state, const std::vector<std::string>& paths,
                      FileOps& ops, Host& host, std::chrono::milliseconds wait, FileError* error,
                      std::vector<FileSetNote>& notes)
{
    if (state == DataSetLock::State::None && lock.absent()) {
        const std::optional<std::vector<std::string>> committed = CommittedFilesOf(paths, nullptr, nullptr, &notes);
        if ((committed && *committed == paths)
            || LockDataSet(host, paths.front(), DataSetLock::Mode::Write, wait, lock) == DataSetLock::State::Busy) {
            errno = EWOULDBLOCK;
            return false;
        }
    } else if (state == DataSetLock::State::Held && !lock.UpgradeNow()) {
        errno = EWOULDBLOCK;
        return false;
    }
    return SettleFileSet(paths, ops, error, &notes);
}

// How many times a reader that no lock keeps apart from other programs'
// saves reads a data set whose files another program replaced while it
// read them, before it says so.
constexpr int kUnlockedReads = 3;

// Runs `read`, which reads the files `paths` of a data set once; where no
// lock keeps other programs' saves out (`state` None), again while another
// program replaced any of them, or made or removed a temporary or a list
// beside them, meanwhile (FileSetStamp), so that what was read is of one
// save. False when they still changed after kUnlockedReads reads.
bool ReadUnchanged(DataSetLock::State state, const std::vector<std::string>& paths, const std::function<void()>& read)
{
    if (state != DataSetLock::State::None) {
        read();
        return true;
    }
    for (int attempt = 0; attempt < kUnlockedReads; ++attempt) {
        const std::string before = FileSetStamp(paths);
        read();
        if (FileSetStamp(paths) == before)
            return true;
    }
    return false;
}

// Reads the files of the data set of `dataFile` holding its lock for
// reading (waiting up to `wait`, shown through `host`): `read` reads them,
// told how the lock stands. Where no save has made the lock file yet, they
// are read unlocked, and read again under the lock when a save made it
// meanwhile (it does before its first step). Busy when another program
// kept the lock for the whole wait: what `read` read is then not to be
// used.
DataSetLock::State ReadUnderLock(Host& host, const std::string& dataFile, std::chrono::milliseconds wait,
                                 DataSetLock& lock, const std::function<void(DataSetLock::State)>& read)
{
    DataSetLock::State state = LockDataSet(host, dataFile, DataSetLock::Mode::Read, wait, lock);
    for (bool again = true; state != DataSetLock::State::Busy;) {
        const bool unlocked = state == DataSetLock::State::None && lock.absent();
        const std::string file = lock.file();
        read(state);
        std::error_code ec;
        if (!again || !unlocked || !fs::exists(fs::symlink_status(file, ec)))
            break;
        again = false;
        state = LockDataSet(host, dataFile, DataSetLock::Mode::Read, wait, lock);
    }
    return state;
}

} // namespace

std::optional<std::string> ReadSettledDataFile(DataFileServices& services, const std::string& path,
                                               size_t maxBytes, FileError& error, Host& host)
{
    error = {};
    const std::string found = FindPathNoCase(path);
    const std::string file = found.empty() ? path : found;
    const std::string settings = services.SettingsFileOf(file);
    DataSetLock lock;
    std::optional<std::string> bytes;
    std::vector<FileSetNote> notes;
    const auto readOnce = [&](DataSetLock::State state) {
        error = {};
        bytes.reset();
        std::string from = file;
        if (FileError settle; !SettleForReading(lock, state, {file, settings}, services.Files(), host,
                                                services.LockWait(), &settle, notes)) {
            const int code = errno != 0 ? errno : EIO;
            FileError why;
            const std::optional<std::vector<std::string>> committed =
                CommittedFilesOf({file, settings}, nullptr, &why, &notes);
            if (!committed) {
                error = why.kind != FileError::Kind::None ? why : settle;
                if (error.kind != FileError::Kind::ForeignSave && error.kind != FileError::Kind::Mixed)
                    error.kind = FileError::Kind::Unfinished;
                // A list that blocks says why it does.
                if (error.code == 0 && error.file.empty())
                    error.code = code;
                return;
            }
            from = committed->front();
        }
        bytes = services.Files().Read(from, maxBytes, &error);
    };
    const auto read = [&](DataSetLock::State state) {
        if (!ReadUnchanged(state, {file, settings}, [&] { readOnce(state); })) {
            bytes.reset();
            error = {FileError::Kind::Raced, EWOULDBLOCK};
        }
    };
    const DataSetLock::State held = ReadUnderLock(host, file, services.LockWait(), lock, read);
    lock.Unlock();
    TellFileSetNotes(host, file, notes);
    if (held == DataSetLock::State::Busy) {
        error = BusyError(lock);
        return std::nullopt;
    }
    return bytes;
}

// ---- Whether the data set is modified ---------------------------------------------------

namespace {

// What the question "modified?" compares: the data file a save would write,
// its connection cells without their placements, and the part of the
// settings file beside it that belongs to the data set.
std::string ComparedImage(Model& m)
{
    return DataFileImage(m, DataImageUse::Comparison) + m.dataFile->DataSetSettingsImage();
}

} // namespace

void NoteDataSetSaved(Model& m)
{
    m.KeptDataImage = ComparedImage(m);
    m.KeptDataSetSettings = m.dataFile->DataSetSettingsImage();
    m.DataModified = 0;
}

void NoteDataSetUnsaved(Model& m)
{
    m.KeptDataImage.reset();
    m.KeptDataSetSettings.reset();
    m.FilesSeen.reset();
    m.DataModified = 1;
}

bool DataSetModified(Model& m)
{
    m.DataModified = m.DataLoaded && (!m.KeptDataImage || ComparedImage(m) != *m.KeptDataImage) ? 1 : 0;
    return m.DataModified != 0;
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

using Bytes = std::span<const char>;

// Where each section of a file of the letters 'H' to 'S' starts, worked out
// from the header and the connection headers before anything is read.
struct SectionedPlan {
    SectionLayout layout;
    size_t subjectNames = 0, groups = 0, teachers = 0, rooms = 0, lines = 0, rows = 0, departmentLines = 0;
    size_t connectionHeaders = 0, grids = 0, dataComment = 0, sessions = 0, solutionComment = 0;
    size_t cellTexts = 0, notes = 0;
    int32_t gridWidth = 0;
};

size_t Count(const DataFileHeader& h, DataHeaderField f)
{
    return static_cast<size_t>(std::max<int32_t>(h.values[static_cast<size_t>(f)], 0));
}

// Width of a connection grid row for the header's week.
int32_t GridWidth(const DataFileHeader& h)
{
    return h.values[HDays] * h.values[HPeriods] * (h.values[HMediasHoras] ? 2 : 1);
}

HeaderCheck PlanSections(Bytes b, const DataFileHeader& h, SectionedPlan& p, DataFileProblem& why)
{
    p.layout = LayoutOfLetter(h.letter);
    const SectionLayout& l = p.layout;
    if (l.subjectName == 0) {
        why.kind = DataFileProblem::Kind::UnknownLetter;
        why.letter = h.letter;
        return HeaderCheck::Incompatible;
    }
    size_t pos = h.body;
    // The first section the file ends in.
    bool shortFile = false;
    auto take = [&](size_t& at, size_t size, DataFileSection section) {
        at = pos;
        pos += size;
        if (pos > b.size() && !shortFile) {
            shortFile = true;
            why.kind = DataFileProblem::Kind::ShortFile;
            why.section = section;
        }
    };
    take(p.subjectNames, l.subjectName * Count(h, HSubjectNames), DataFileSection::SubjectNames);
    take(p.groups, l.resource * Count(h, HGroups), DataFileSection::Groups);
    take(p.teachers, l.resource * Count(h, HTeachers), DataFileSection::Teachers);
    take(p.rooms, l.resource * Count(h, HRooms), DataFileSection::Rooms);
    take(p.lines, l.subjectAssignment * Count(h, HSubjectAssignments), DataFileSection::SubjectAssignments);
    take(p.rows, l.subjectTeacherRow * Count(h, HSubjectTeacherRows), DataFileSection::SubjectTeacherRows);
    take(p.departmentLines, l.departmentLine * Count(h, HDepartmentLines), DataFileSection::DepartmentLines);
    take(p.connectionHeaders, ConnectionHeaderImageSize * MaxConnections, DataFileSection::ConnectionHeaders);
    if (shortFile)
        return HeaderCheck::Incompatible;
    p.grids = pos;
    p.gridWidth = GridWidth(h);
    if (l.grids) {
        for (int n = 0; n < MaxConnections; ++n) {
            Connection c;
            ReadImage(b.subspan(p.connectionHeaders + ConnectionHeaderImageSize * static_cast<size_t>(n))
                          .first<ConnectionHeaderImageSize>(),
                      c);
            if (c.rows <= 0 || c.columns <= 0)
                continue;
            if (c.rows > MaxAssignmentsPerConnection || c.columns > p.gridWidth) {
                why.kind = DataFileProblem::Kind::BadConnection;
                why.value = n;
                return HeaderCheck::Incompatible;
            }
            size_t ignored = 0;
            take(ignored, static_cast<size_t>(c.rows + 1) * static_cast<size_t>(c.columns + 1) * ConnectionCellImageSize,
                 DataFileSection::ConnectionGrids);
        }
    }
    take(p.dataComment, CommentSize, DataFileSection::DataComment);
    take(p.sessions, l.session * static_cast<size_t>(h.values[HLastSession] + 1), DataFileSection::Sessions);
    take(p.solutionComment, CommentSize, DataFileSection::SolutionComment);
    take(p.cellTexts, CellTextImageSize * Count(h, HCellTexts), DataFileSection::CellTexts);
    p.notes = pos;
    // Everything up to the notes must be there; the notes may be short.
    return shortFile ? HeaderCheck::Incompatible : HeaderCheck::Accepted;
}

} // namespace

DataFileExtent DataFileExtentOf(std::string_view head, bool whole)
{
    using Kind = DataFileExtent::Kind;
    // The header line is a few hundred bytes; a head of this many that holds
    // no whole header holds none.
    constexpr size_t kHeaderRoom = 4096;
    DataFileHeader h;
    DataFileProblem why;
    if (ScanDataFileHeader(head, h, &why) != HeaderCheck::Accepted) {
        if (!whole && head.size() < kHeaderRoom)
            return {Kind::More, kHeaderRoom, 0};
        return {};
    }
    if (h.letter < FirstSectionedLetter) {
        const size_t size = OlderDataFileSize(h);
        return {Kind::Size, size, size};
    }
    SectionedPlan p;
    const Bytes b(head.data(), head.size());
    if (PlanSections(b, h, p, why) != HeaderCheck::Accepted) {
        const bool later = why.kind == DataFileProblem::Kind::ShortFile
                           && static_cast<int>(why.section) > static_cast<int>(DataFileSection::ConnectionHeaders);
        if (why.kind == DataFileProblem::Kind::ShortFile && !later) {
            // The connection headers, which give the grids' sizes, first.
            if (whole)
                return {};
            return {Kind::More, p.connectionHeaders + ConnectionHeaderImageSize * MaxConnections, 0};
        }
        if (!later)
            return {};
    }
    const size_t notes = std::min<size_t>(Count(h, HGroups) + Count(h, HTeachers) + Count(h, HRooms), MaxResourceNotes);
    return {Kind::Size, p.notes, p.notes + ResourceNoteImageSize * notes};
}

namespace {

void ReadComment(Bytes b, size_t at, std::array<char, CommentSize>& comment)
{
    std::memcpy(comment.data(), b.data() + at, CommentSize);
    comment[CommentSize - 1] = '\0';
}

// The header's parameters and options into the model.
void TakeHeader(Model& m, const DataFileHeader& h)
{
    const auto& v = h.values;
    m.Days = v[HDays];
    m.Periods = v[HPeriods];
    for (size_t j = 0; j < 6; ++j)
        m.Cortes[j] = std::clamp<int32_t>(v[HBreak1 + j], 0, MaxPeriods);
    m.MaxHorasDia = v[HMaxHorasDia];
    m.MinHorasDia = v[HMinHorasDia];
    auto flag = [&](DataHeaderField f) { return v[static_cast<size_t>(f)] != 0 ? 1 : 0; };
    m.MediasHoras = flag(HMediasHoras);
    m.SesionesMitadHora = flag(HSesionesMitadHora);
    m.PrGrAs = flag(HPrGrAs);
    m.ProfIndet = flag(HProfIndet);
    m.AulaIndet = flag(HAulaIndet);
    m.ConexFlex = flag(HConexFlex);
    m.MacrosPref = flag(HMacrosPref);
    m.NoNuevosNomasgProfGrupAula = flag(HNoNuevos);
    m.AulasAlter = flag(HAulasAlter);
    m.UsarBandas = flag(HUsarBandas);
    m.UsarNombresAsig = flag(HUsarNombresAsig);
    m.SubjectNameCount = v[HSubjectNames];
    m.Groups.Count = v[HGroups];
    m.Teachers.Count = v[HTeachers];
    m.Rooms.Count = v[HRooms];
    m.SubjectAssignmentCount = v[HSubjectAssignments];
    m.SubjectTeacherRowCount = v[HSubjectTeacherRows];
    m.LastSession = v[HLastSession];
    m.CellTextCount = v[HCellTexts];
    m.DepartmentLineCount = v[HDepartmentLines];
    RecomputeBlocks(m);
}

void CleanGridCodes(Model& m, ResourceTable& table)
{
    const size_t used = static_cast<size_t>(m.CellsInUse());
    const bool room = table.Kind() == ResourceKind::Room;
    for (int32_t i = 0; i < table.Count; ++i) {
        Resource& r = table[static_cast<size_t>(i)];
        for (size_t c = 0; c < used; ++c) {
            if (!IsGridCode(r.grid[c], room))
                r.grid[c] = '.';
        }
        if (r.timeFrame < 0 || r.timeFrame >= TimeFrames)
            r.timeFrame = 0;
    }
}

// The text of a field without the characters below code 33 at its ends.
std::string_view TrimControls(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) < 33)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33)
        s.remove_suffix(1);
    return s;
}

}  // namespace

void FillDepartmentPickList(Model& m, bool addDash)
{
    for (int32_t i = 0; i < m.Teachers.Count; ++i) {
        Resource& t = m.Teachers[static_cast<size_t>(i)];
        if (t.id == kNone)
            continue;
        std::string d(TrimControls(TextOf(t.DEPART(), kDepartSize)));
        if (d.empty()) {
            d = "-";
            CopyText(t.DEPART(), kDepartSize, d);
        }
        m.dataFile->AddDepartment(d);
    }
    if (addDash && m.dataFile->DepartmentsEmpty())
        m.dataFile->AddDepartment("-");
}

void RefillPickLists(Model& m)
{
    if (!m.DataLoaded)
        return;
    if (m.Teachers.Allocated()) {
        const int32_t teachers = std::clamp<int32_t>(m.Teachers.Count, 0, m.Teachers.Limit());
        for (int32_t i = 0; i < teachers; ++i) {
            Resource& t = m.Teachers[static_cast<size_t>(i)];
            if (t.id == kNone)
                continue;
            const std::string_view d = TrimControls(TextOf(t.DEPART(), kDepartSize));
            m.dataFile->AddDepartment(d.empty() ? std::string_view("-") : d);
        }
    }
    if (m.dataFile->DepartmentsEmpty())
        m.dataFile->AddDepartment("-");
    AddCellTextPickLines(m, m.CellTexts);
}

void AddCellTextPickLines(Model& m, std::span<const CellText> texts)
{
    for (const CellText& t : texts) {
        if (t.cell == -1)
            continue;
        for (const auto& line : t.lines) {
            if (line[0] != '\0')
                m.dataFile->AddCellTextLine(TextOf(line));
        }
        if (t.line5[0] != '\0')
            m.dataFile->AddCellTextLine(TextOf(t.line5));
    }
}

void SettleLineOptions(Model& m, bool findRooms)
{
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (findRooms)
            a.room = CheckIndex(RoomFromNames(m, a), MaxRooms);
        RaiseLineOptionFlags(m, a);
    }
    if (HalfPeriodsInUse(m))
        m.MediasHoras = 1;
}

namespace {

bool HasDistribution(const DistributionCode& d) { return d[0] != '\0'; }

bool AnyDistribution(const ResourceTable& t)
{
    for (int32_t i = 0; i < t.Count; ++i) {
        if (HasDistribution(t[static_cast<size_t>(i)].distribution))
            return true;
    }
    return false;
}

// Preference expressions are in use when a line or a resource has one.
void RaiseMacrosPref(Model& m)
{
    bool distribution = AnyDistribution(m.Teachers) || AnyDistribution(m.Groups) || AnyDistribution(m.Rooms);
    for (int32_t i = 0; i < m.SubjectAssignmentCount && !distribution; ++i)
        distribution = HasDistribution(m.SubjectAssignments[static_cast<size_t>(i)].distribution);
    if (distribution)
        m.MacrosPref = 1;
}

// A line without a subject read from a file is a free slot; it keeps a grid
// of zeros.
void ClearBlankLine(SubjectAssignment& a)
{
    if (a.ASIG[0] != '\0')
        return;
    a = EmptySubjectAssignment();
    a.grid = {};
}

// What the reader of the current letters puts right, applied to a file of
// the letters '2' to 'G', so that the data set read is the one its next
// save and read give back: lines without a subject, grid codes no grid
// knows, the preference expressions of the lines, and the groups given to
// the teachers of the subject-teacher rows (these letters store no
// sessions: none yet).
void SettleOlderData(Model& m)
{
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
        ClearBlankLine(m.SubjectAssignments[static_cast<size_t>(i)]);
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms})
        CleanGridCodes(m, *table);
    RaiseMacrosPref(m);
    for (SubjectTeacherRow& r : m.SubjectTeacherRows)
        std::fill(std::begin(r.given), std::end(r.given), 0);
}

// An effective resource for the re-placement: the first candidate below
// 29998 whose record is in use.
int32_t FirstInUse(const ResourceTable& t, std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (IsRealIndex(c) && c < t.Limit() && t[static_cast<size_t>(c)].id < kNone)
            return c;
    }
    return -1;
}

// The resources under which a stored session is placed: the first
// candidate below 29998 whose record is in use (-1: none).
struct StoredResources {
    int32_t group = -1;
    int32_t teacher = -1;
    int32_t room = -1;
};

StoredResources ResourcesOf(const Model& m, const Session& x)
{
    StoredResources r;
    r.group = FirstInUse(m.Groups, {x.reassignedGroup, x.group});
    r.teacher = x.teacher == kSeveral ? FirstInUse(m.Teachers, {x.reassignedTeacher, x.teacher, x.chosenTeacher})
                                      : FirstInUse(m.Teachers, {x.reassignedTeacher, x.teacher});
    r.room = x.room == kSeveral ? FirstInUse(m.Rooms, {x.reassignedRoom, x.room, x.chosenRoom})
                                : FirstInUse(m.Rooms, {x.reassignedRoom, x.room});
    return r;
}

} // namespace

// What the stored sessions hold before they are placed: a cell outside the
// week becomes -1, a length that runs past the end of the day is cut there,
// and a length of one half-slot switches half periods on. Rings are put
// right: a session whose links lead into a ring without coming back to it
// becomes a ring of its own (as the regeneration makes a broken ring). The
// result holds, for every session, the lowest index of its ring.
std::vector<int32_t> SettleStoredSessions(Model& m)
{
    const int32_t n = m.LastSession + 1;
    if (n <= 0)
        return {};
    const int32_t cells = m.CellsInUse();
    const int day = m.HalfSlotsPerDay();
    for (int32_t s = 0; s < n; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        if (x.cell < 0 || x.cell >= cells)
            x.cell = -1;
        else
            x.length = static_cast<uint8_t>(std::min<int>(x.length, day - x.cell % day));
        if (x.length == 1)
            m.MediasHoras = 1;
    }

    // The links form a function on 0..n-1 (CheckSession keeps them inside):
    // every walk ends in a cycle. The members of a cycle keep their ring;
    // those on the way into one are made single.
    std::vector<int32_t> ring(static_cast<size_t>(n), -1);
    std::vector<uint8_t> state(static_cast<size_t>(n), 0);   // 0 unseen, 1 on this walk, 2 done
    std::vector<int32_t> walk;
    for (int32_t s = 0; s < n; ++s) {
        if (state[static_cast<size_t>(s)] != 0)
            continue;
        walk.clear();
        int32_t k = s;
        while (state[static_cast<size_t>(k)] == 0) {
            state[static_cast<size_t>(k)] = 1;
            walk.push_back(k);
            k = m.Sessions[static_cast<size_t>(k)].next;
        }
        size_t tail = walk.size();
        if (state[static_cast<size_t>(k)] == 1) {
            // A new cycle: from k to the end of the walk.
            tail = static_cast<size_t>(std::find(walk.begin(), walk.end(), k) - walk.begin());
            const int32_t lowest = *std::min_element(walk.begin() + static_cast<std::ptrdiff_t>(tail), walk.end());
            for (size_t i = tail; i < walk.size(); ++i)
                ring[static_cast<size_t>(walk[i])] = lowest;
        }
        for (size_t i = 0; i < tail; ++i) {
            const int32_t t = walk[i];
            Session& x = m.Sessions[static_cast<size_t>(t)];
            x.next = t;
            x.piece = 0;
            x.pieces = 1;
            x.block = kNone;
            x.split = 1;
            ring[static_cast<size_t>(t)] = t;
        }
        for (int32_t w : walk)
            state[static_cast<size_t>(w)] = 2;
    }
    return ring;
}

namespace {

// Takes the ring of session s out of the grids while the stored sessions
// are placed in index order: the members placed so far (below s, and s
// itself in part) free their entries; every member becomes unplaced and
// loses its fixed and marked flags. Each ring is taken out at most once, so
// the whole placement stays linear in the sessions and their lengths.
void TakeOutStoredRing(Model& m, const std::vector<int32_t>& ring, int32_t s)
{
    const int32_t id = ring[static_cast<size_t>(s)];
    auto sameRing = [&](int32_t e) { return e >= 0 && e <= m.LastSession && ring[static_cast<size_t>(e)] == id; };
    int32_t k = s;
    do {
        Session& x = m.Sessions[static_cast<size_t>(k)];
        if (k <= s && x.cell >= 0) {
            const StoredResources res = ResourcesOf(m, x);
            const int frame = x.timeFrame < TimeFrames ? x.timeFrame : 0;
            for (int q = x.cell; q < x.cell + x.length; ++q) {
                if (res.group >= 0 && sameRing(m.Groups.Occ(static_cast<size_t>(res.group), frame, q)))
                    m.Groups.Occ(static_cast<size_t>(res.group), frame, q) = kEmptyCell;
                if (res.teacher >= 0 && sameRing(m.Teachers.Occ(static_cast<size_t>(res.teacher), frame, q)))
                    m.Teachers.Occ(static_cast<size_t>(res.teacher), frame, q) = kEmptyCell;
                if (res.room < 0)
                    continue;
                int kept = 0;
                for (int layer = 0; layer < RoomLayers; ++layer) {
                    const int32_t e = m.Rooms.Occ(static_cast<size_t>(res.room), layer, q);
                    if (sameRing(e))
                        continue;
                    m.Rooms.Occ(static_cast<size_t>(res.room), kept++, q) = e;
                }
                for (int layer = kept; layer < RoomLayers; ++layer)
                    m.Rooms.Occ(static_cast<size_t>(res.room), layer, q) = kEmptyCell;
            }
        }
        x.cell = -1;
        x.flags = 0;
        k = x.next;
    } while (k != s);
}

} // namespace

// Puts the stored sessions back into the occupancy grids, in index order. A
// session that meets another ring at one of its half-slots in its group's
// or its teacher's grid, or finds no capacity left in its room, has its
// whole ring taken out: the later ring gives way, so that the grids never
// name one session where two are placed.
void PlaceStoredSessions(Model& m, const std::vector<int32_t>& ring)
{
    const int day = m.HalfSlotsPerDay();
    int shown = -1;
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        const int p = static_cast<int>(static_cast<int64_t>(s) * 100 / (m.LastSession + 1));
        if (p % 2 == 0 && p != shown) {
            m.dataFile->SetMeter(p);
            shown = p;
        }
        Session& x = m.Sessions[static_cast<size_t>(s)];
        if (x.cell < 0)
            continue;
        const int32_t id = ring[static_cast<size_t>(s)];
        auto otherRing = [&](int32_t e) { return e >= 0 && ring[static_cast<size_t>(e)] != id; };
        const int frame = x.timeFrame < TimeFrames ? x.timeFrame : 0;
        const StoredResources res = ResourcesOf(m, x);
        const int32_t r = res.room;
        const int cap = r >= 0 ? std::clamp(RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, x.cell, x.length), 0, RoomLayers) : 0;
        const int slot = x.cell % day;
        const bool sameClock = !m.UsarBandas || FrameOverlapAt(m, 0, 1, slot, slot);
        const int32_t cell = x.cell;
        const int length = x.length;
        for (int j = 0; j < length; ++j) {
            const int q = cell + j;
            bool taken = true;
            for (auto [table, res] : {std::pair{&m.Groups, res.group}, std::pair{&m.Teachers, res.teacher}}) {
                if (res < 0)
                    continue;
                int32_t& entry = table->Occ(static_cast<size_t>(res), frame, q);
                if (otherRing(entry))
                    taken = false;
                else
                    entry = s;
            }
            if (taken && r >= 0) {
                taken = false;
                if (sameClock) {
                    for (int layer = 0; layer < cap && !taken; ++layer) {
                        int32_t& entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                        if (entry >= 0 && !otherRing(entry)) {
                            taken = true;
                        } else if (entry == kEmptyCell) {
                            entry = s;
                            taken = true;
                        }
                    }
                } else {
                    int byFrame[TimeFrames] = {};
                    for (int layer = 0; layer < RoomLayers; ++layer) {
                        const int32_t entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                        if (entry >= 0) {
                            const uint8_t f = m.Sessions[static_cast<size_t>(entry)].timeFrame;
                            ++byFrame[f < TimeFrames ? f : 0];
                        }
                    }
                    if (byFrame[frame] < cap) {
                        for (int layer = 0; layer < RoomLayers && !taken; ++layer) {
                            int32_t& entry = m.Rooms.Occ(static_cast<size_t>(r), layer, q);
                            if (entry == kEmptyCell || !otherRing(entry)) {
                                entry = s;
                                taken = true;
                            }
                        }
                    }
                }
            }
            if (!taken) {
                TakeOutStoredRing(m, ring, s);
                break;
            }
        }
    }
}

namespace {

// The notes of the older companion file beside the data file.
void ReadNotesCompanion(Model& m, const std::string& dataFile)
{
    const std::string path = FindPathNoCase(ChangeFileExt(dataFile, NotesCompanionExtension));
    if (path.empty())
        return;
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes || bytes->size() <= NotesCompanionSkip)
        return;
    size_t slot = 0;
    for (size_t pos = NotesCompanionSkip; pos < bytes->size() && slot < m.ResourceNotes.size();
         pos += NotesCompanionRecord) {
        char record[NotesCompanionRecord] = {};
        std::memcpy(record, bytes->data() + pos, std::min(NotesCompanionRecord, bytes->size() - pos));
        const uint8_t kind = static_cast<uint8_t>(record[0]);
        if (kind != 'P' && kind != 'G' && kind != 'A' && kind != 0xFF)
            break;
        ResourceNote& note = m.ResourceNotes[slot++];
        note.kind = kind;
        if (kind != 0xFF) {
            const ResourceTable& table = kind == 'P' ? m.Teachers : kind == 'G' ? m.Groups : m.Rooms;
            const int32_t found = FindResourceByName(m, table, TextOf(record + 1, 5), -1);
            note.resource = IsRealIndex(found) && found < table.Limit() ? found : kNone;
        }
        CopyText(note.text, TextOf(record + 6, NoteSize));
    }
}

// Reads a file of the letters 'H' to 'S' whose header and sections have
// been checked, into the emptied model.
void ReadSectioned(Model& m, Bytes b, const DataFileHeader& h, const SectionedPlan& p, const std::string& path)
{
    const SectionLayout& l = p.layout;
    const char letter = h.letter;
    TakeHeader(m, h);

    for (int32_t i = 0; i < m.SubjectNameCount; ++i) {
        SubjectName& s = m.SubjectNames[static_cast<size_t>(i)];
        ReadSubjectNameOf(m, letter, b.subspan(p.subjectNames + l.subjectName * static_cast<size_t>(i), l.subjectName),
                          i, s);
        CheckId(s.id, i);
    }
    const std::pair<ResourceTable*, size_t> tables[] = {{&m.Groups, p.groups}, {&m.Teachers, p.teachers}, {&m.Rooms, p.rooms}};
    for (const auto& [table, at] : tables) {
        for (int32_t i = 0; i < table->Count; ++i) {
            Resource& r = (*table)[static_cast<size_t>(i)];
            ReadResourceOf(letter, b.subspan(at + l.resource * static_cast<size_t>(i), l.resource), table->Kind(), r);
            CheckId(r.id, i);
        }
        CleanGridCodes(m, *table);
    }
    FillDepartmentPickList(m, true);

    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        ReadSubjectAssignmentOf(letter, b.subspan(p.lines + l.subjectAssignment * static_cast<size_t>(i), l.subjectAssignment), a);
        ClearBlankLine(a);
        CheckId(a.id, i);
        CheckAssignmentIndices(a);
    }
    SettleLineOptions(m, true);
    RaiseMacrosPref(m);

    for (int32_t i = 0; i < m.SubjectTeacherRowCount; ++i)
        ReadSubjectTeacherRowOf(letter, b.subspan(p.rows + l.subjectTeacherRow * static_cast<size_t>(i), l.subjectTeacherRow),
                                m.SubjectTeacherRows[static_cast<size_t>(i)]);
    int32_t highest = -1;
    for (int32_t i = 0; i < MaxSubjectTeacherRows; ++i) {
        SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
        if (r.id != kNone && r.id != i)
            r = EmptySubjectTeacherRow();
        CheckSubjectTeacherRow(r);
        if (r.id != kNone)
            highest = i;
    }
    m.SubjectTeacherRowCount = highest + 1;

    if (l.departmentLine == 0)
        m.DepartmentLineCount = 0;
    for (int32_t i = 0; i < m.DepartmentLineCount; ++i)
        ReadDepartmentLineOf(letter, b.subspan(p.departmentLines + l.departmentLine * static_cast<size_t>(i), l.departmentLine),
                             m.DepartmentLines[static_cast<size_t>(i)]);
    highest = -1;
    for (int32_t i = 0; i < MaxDepartmentLines; ++i) {
        DepartmentLine& d = m.DepartmentLines[static_cast<size_t>(i)];
        if (d.DEPART[0] == '\0')
            d = EmptyDepartmentLine();
        CheckDepartmentLine(d);
        if (d.id != kNone)
            highest = i;
    }
    m.DepartmentLineCount = highest + 1;

    // The sessions come before the connection grids: a session of one
    // half-slot switches half periods on, which sets the width of the grids.
    ReadComment(b, p.dataComment, m.DataComment);
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        ReadSessionOf(letter, b.subspan(p.sessions + l.session * static_cast<size_t>(s), l.session), x);
        CheckSession(m, x, s);
    }
    const std::vector<int32_t> ring = SettleStoredSessions(m);

    // The grids in memory are as wide as the week's placement units; the
    // stored columns (at most the width the header gives) fill each row's
    // start.
    const int32_t gridWidth = m.Days * m.Periods * (m.MediasHoras ? 2 : 1);
    size_t gridPos = p.grids;
    const size_t width = static_cast<size_t>(gridWidth);
    for (int n = 0; n < MaxConnections; ++n) {
        Connection& c = m.Connections[static_cast<size_t>(n)];
        ReadImage(b.subspan(p.connectionHeaders + ConnectionHeaderImageSize * static_cast<size_t>(n))
                      .first<ConnectionHeaderImageSize>(),
                  c);
        c.assignments.clear();
        c.grid.clear();
        if (!l.grids) {
            // No grid follows these headers; sizes it could not hold are dropped.
            if (c.rows < 0 || c.rows > MaxAssignmentsPerConnection || c.columns < 0 || c.columns > p.gridWidth)
                c.rows = c.columns = 0;
            continue;
        }
        if (c.rows <= 0 || c.columns <= 0)
            continue;
        const size_t rows = static_cast<size_t>(c.rows);
        const size_t stored = static_cast<size_t>(c.columns);
        c.grid.assign((rows + 1) * width + 1, ConnectionCell{});
        for (ConnectionCell& cell : c.grid)
            InitConnectionCell(cell);
        for (size_t r = 0; r <= rows; ++r) {
            for (size_t k = 0; k <= stored; ++k) {
                ConnectionCell& cell = c.grid[r * width + k];
                ReadImage(b.subspan(gridPos).first<ConnectionCellImageSize>(), cell);
                CheckConnectionCell(m, cell);
                gridPos += ConnectionCellImageSize;
            }
        }
        c.columns = gridWidth;
    }

    // The clock times of the two time frames decide whether a room's
    // sessions of different frames meet: they come from the settings file
    // read before the data.
    UpdateTimeFrames(m);
    PlaceStoredSessions(m, ring);
    FillWildcardTeachers(m);
    ReadComment(b, p.solutionComment, m.SolutionComment);

    for (int32_t i = 0; i < m.CellTextCount; ++i) {
        CellText& t = m.CellTexts[static_cast<size_t>(i)];
        ReadCellTextOf(m, letter, b.subspan(p.cellTexts + CellTextImageSize * static_cast<size_t>(i)).first<CellTextImageSize>(), t);
        CheckCellText(m, t);
    }
    AddCellTextPickLines(m, std::span<const CellText>(m.CellTexts).first(static_cast<size_t>(m.CellTextCount)));

    ReadNotesCompanion(m, path);
    const size_t notes = std::min<size_t>(static_cast<size_t>(m.Teachers.Count + m.Groups.Count + m.Rooms.Count),
                                          m.ResourceNotes.size());
    for (size_t i = 0; i < notes; ++i) {
        const size_t at = p.notes + ResourceNoteImageSize * i;
        if (at + ResourceNoteImageSize > b.size())
            break;
        ResourceNote& n = m.ResourceNotes[i];
        ReadImage(b.subspan(at).first<ResourceNoteImageSize>(), n);
        CheckNote(n);
    }
}

// The end of every successful read.
void FinishRead(Model& m, const DataFileHeader& h, uint8_t solutionExists)
{
    std::fill(m.FileHeader.begin(), m.FileHeader.end(), '\0');
    std::memcpy(m.FileHeader.data(), h.magic.data(), std::min(h.magic.size(), m.FileHeader.size() - 1));
    m.DataLoaded = 1;
    m.SolutionExists = solutionExists;
    m.SolutionModified = 0;
    m.SessionsUpToDate = 0;
    m.DataChanged = 1;
    NoteDataSetSaved(m);
    m.dataFile->UpdateCaption();
    m.dataFile->DataFileLoaded();
    m.dataFile->SetMeter(0);
}

// Reads `bytes` after checking all of it; `fromLetter` is the first letter
// the caller takes.
// Every check the readers make before they change anything: the header,
// the letter and the sections.
HeaderCheck CheckBeforeReading(std::string_view bytes, char fromLetter, DataFileHeader& h, SectionedPlan& plan,
                               DataFileProblem& problem)
{
    const Bytes b(bytes.data(), bytes.size());
    HeaderCheck check = ScanDataFileHeader(bytes, h, &problem);
    if (check == HeaderCheck::Accepted && h.letter < fromLetter) {
        check = HeaderCheck::Incompatible;
        problem.kind = DataFileProblem::Kind::UnknownLetter;
        problem.letter = h.letter;
    }
    if (check == HeaderCheck::Accepted) {
        if (h.letter >= FirstSectionedLetter) {
            check = PlanSections(b, h, plan, problem);
        } else {
            check = CheckOlderSections(b, h);
            problem.kind = DataFileProblem::Kind::ShortFile;
            problem.section = DataFileSection::OlderSections;
        }
    }
    return check;
}

// `seen`: what the files read held (none: the bytes are not a file's).
int ReadChecked(Model& m, std::string_view bytes, const std::string& path, char fromLetter, bool withSettings,
                const std::optional<std::string>& settings = std::nullopt, const DataSetFilesSeen* seen = nullptr)
{
    const Bytes b(bytes.data(), bytes.size());
    DataFileHeader h;
    DataFileProblem problem;
    SectionedPlan plan;
    if (CheckBeforeReading(bytes, fromLetter, h, plan, problem) != HeaderCheck::Accepted) {
        ShowRefusal(m, path, problem);
        return 0;
    }

    // Only an accepted file becomes the current data file, and only then
    // are its settings read: after a refusal the data set in memory and its
    // week still belong to the file named before. The header's week then
    // overrides the one of the settings file.
    m.dataFile->SetCurrentDataFile(path);
    m.FilesSeen = seen ? std::optional<DataSetFilesSeen>(*seen) : std::nullopt;
    if (withSettings)
        m.dataFile->LoadDataFileSettings(settings);
    m.DataErrors = 0;
    InitModel(m);
    ResetSessions(m, 1);
    m.dataFile->UpdateRecentFiles();
    {
        BusyIndication working(*m.host, ": " + Utf8ToCp1252(path));
        if (h.letter >= FirstSectionedLetter) {
            ReadSectioned(m, b, h, plan, path);
        } else {
            TakeHeader(m, h);
            if (!ReadOlderSections(m, b, h))
                return 0;
            SettleOlderData(m);
        }
    }
    FinishRead(m, h, h.letter >= FirstSectionedLetter ? 1 : 0);
    return 1;
}

// A data file and the settings file beside it, as one save left them.
struct DataSetImages {
    std::string data;
    std::optional<std::string> settings;
    DataSetFilesSeen seen;   // what they held (the settings file's when read)
};

// Reads the data file `path` (and, `withSettings`, its settings file)
// holding the data set's lock for reading, once what an interrupted save
// left is finished; where that cannot be done now (a folder this user may
// only read, another program reading too), the files that save committed
// are read. A refusal is shown.
std::optional<DataSetImages> ReadDataSetFrom(Model& m, const std::string& path, bool withSettings)
{
    const std::string resolved = ResolvePathForWriting(path);
    const std::string found = FindPathNoCase(path);
    const std::string settingsPath = resolved.empty() ? std::string() : m.dataFile->SettingsFileOf(resolved);
    DataFileProblem problem;
    std::optional<DataSetImages> images;
    std::vector<FileSetNote> notes;
    FileOps& ops = m.dataFile->Files();
    const auto readOnce = [&](DataSetLock::State state, DataSetLock& lock) {
        problem = {};
        images.reset();
        std::string dataRead = found.empty() ? path : found;
        std::string settingsRead = settingsPath;
        if (FileError settle;
            !resolved.empty()
            && !SettleForReading(lock, state, {resolved, settingsPath}, ops, *m.host, m.dataFile->LockWait(), &settle,
                                 notes)) {
            // A save stopped after its commit (this user's or another's),
            // in a folder this user may not change or while another program
            // reads too: what it committed is read in place of the files, so
            // that the data set read is that save's.
            const int code = errno != 0 ? errno : EIO;
            std::vector<std::string> midway;
            FileError why;
            if (const auto committed = CommittedFilesOf({resolved, settingsPath}, &midway, &why, &notes)) {
                dataRead = (*committed)[0];
                settingsRead = (*committed)[1];
            } else {
                problem.kind = DataFileProblem::Kind::MidSave;
                problem.file = why.kind != FileError::Kind::None ? why : settle;
                problem.code = problem.file.code != 0 ? problem.file.code : code;
                problem.midway = std::move(midway);
                return;
            }
        }
        // A file that a stopped save committed and this user may not read:
        // nothing is read rather than half of that save.
        const auto unreadableCommit = [&](const FileError& error) {
            problem = {};
            problem.kind = DataFileProblem::Kind::MidSave;
            problem.file = {FileError::Kind::System, error.code != 0 ? error.code : EIO, {}};
            problem.code = problem.file.code;
            problem.midway = {resolved, settingsPath};
        };
        const bool committedRead = dataRead != (found.empty() ? path : found) || settingsRead != settingsPath;
        FileError error;
        std::optional<std::string> bytes = ops.Read(dataRead, MaxDataFileSize(), &error);
        if (!bytes && committedRead) {
            unreadableCommit(error);
            return;
        }
        if (!bytes) {
            switch (error.kind) {
            case FileError::Kind::NotRegular:
                problem.kind = DataFileProblem::Kind::NotRegular;
                break;
            case FileError::Kind::TooLarge:
                problem.kind = DataFileProblem::Kind::TooLarge;
                problem.limit = static_cast<int64_t>(MaxDataFileSize());
                break;
            default:
                problem.kind = DataFileProblem::Kind::CannotOpen;
                problem.code = error.code;
                break;
            }
            return;
        }
        const FileStamp dataSeen = StampOfRead(dataRead, bytes);
        images = DataSetImages{std::move(*bytes), std::nullopt, {resolved, settingsPath, dataSeen, std::nullopt, {}, {}}};
        if (withSettings && !settingsRead.empty()) {
            images->settings = ops.Read(settingsRead, kSettingsFileLimit, &error);
            if (!images->settings && settingsRead != settingsPath) {
                images.reset();
                unreadableCommit(error);
                return;
            }
            images->seen.settings = StampOfRead(settingsRead, images->settings);
        }
    };
    const auto read = [&](DataSetLock::State state, DataSetLock& lock) {
        if (!ReadUnchanged(state, {resolved.empty() ? path : resolved, settingsPath},
                           [&] { readOnce(state, lock); })) {
            images.reset();
            problem = {};
            problem.kind = DataFileProblem::Kind::CannotOpen;
            problem.file = {FileError::Kind::Raced, EWOULDBLOCK};
            problem.code = EWOULDBLOCK;
        }
    };
    {
        DataSetLock lock;
        if (ReadUnderLock(*m.host, resolved, m.dataFile->LockWait(), lock,
                          [&](DataSetLock::State state) { read(state, lock); })
            == DataSetLock::State::Busy) {
            images.reset();
            problem = {};
            problem.kind = DataFileProblem::Kind::CannotOpen;
            problem.file = BusyError(lock);
            problem.code = EWOULDBLOCK;
        }
    }
    // Told once the lock is let go: another program waits for no message box.
    if (!images)
        ShowRefusal(m, path, problem);
    TellFileSetNotes(*m.host, resolved.empty() ? path : resolved, notes);
    return images;
}

} // namespace

int ReadDataFileBytes(Model& m, std::string_view bytes, const std::string& path)
{
    return ReadChecked(m, bytes, path, OldestFormatLetter, false);
}

int Leer(Model& m, const std::string& path)
{
    const std::optional<DataSetImages> images = ReadDataSetFrom(m, path, true);
    if (!images)
        return 0;
    return ReadChecked(m, images->data, path, OldestFormatLetter, true, images->settings, &images->seen);
}

int DataFileAccepted(Model& m, const std::string& path)
{
    const std::optional<DataSetImages> images = ReadDataSetFrom(m, path, false);
    if (!images)
        return 0;
    DataFileHeader h;
    DataFileProblem problem;
    SectionedPlan plan;
    if (CheckBeforeReading(images->data, OldestFormatLetter, h, plan, problem) != HeaderCheck::Accepted) {
        ShowRefusal(m, path, problem);
        return 0;
    }
    return 1;
}

int ReadDataFileCurrent(Model& m, const std::string& path)
{
    const std::optional<DataSetImages> images = ReadDataSetFrom(m, path, false);
    if (!images)
        return 0;
    return ReadChecked(m, images->data, path, FirstSectionedLetter, false, std::nullopt, &images->seen);
}

} // namespace zw
