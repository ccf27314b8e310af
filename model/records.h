#pragma once

// The records of the timetable model. Field order, widths and signedness
// follow the images that the data file stores; the file images themselves are
// written and read field by field by model/record_io.h, never by copying these
// structs.
//
// Texts are Windows-1252 bytes, NUL-terminated, in fixed arrays (at most n-1
// characters in char[n]); see model/text.h for safe copies into them.

#include <array>
#include <cstdint>
#include <vector>

namespace zw {

// ---- Sentinels --------------------------------------------------------------
inline constexpr int32_t kNone = 29999;     // none, empty, unused slot
inline constexpr int32_t kSeveral = 29998;  // several or undetermined ('*' teacher, many rooms)
inline constexpr int32_t kEmptyCell = -1;   // empty occupancy cell, unplaced session

// True for an index that names a record rather than a sentinel.
constexpr bool IsRealIndex(int32_t i) { return i >= 0 && i < kSeveral; }

// ---- Limits -----------------------------------------------------------------
inline constexpr int MaxSubjectNames = 4000;
inline constexpr int MaxGroups = 1000;
inline constexpr int MaxTeachers = 1000;
inline constexpr int MaxRooms = 1000;
inline constexpr int MaxSubjectAssignments = 10000;
inline constexpr int MaxSubjectTeacherRows = 1000;
inline constexpr int MaxDepartmentLines = 1000;
inline constexpr int MaxSessions = 20000;
inline constexpr int MaxCellTexts = 3000;
inline constexpr int MaxConnections = 1000;          // headers, indexed by number 1..999
inline constexpr int MaxAssignmentsPerConnection = 100;
inline constexpr int TimeFrames = 2;                 // layers of group and teacher occupancy
inline constexpr int RoomLayers = 10;                // capacity layers of a room's occupancy
inline constexpr int GridCells = 280;                // 7 days x 40 half-slots
inline constexpr int MaxDays = 7;
inline constexpr int MaxPeriods = 20;
inline constexpr int MaxResourceNotes = MaxTeachers + MaxGroups + MaxRooms + 2;
inline constexpr int CommentSize = 1200;
inline constexpr int NoteSize = 300;

// Spare records allocated past the limit of some tables: a few slots of
// slack after the last usable one, which the model's tables keep.
inline constexpr int SpareRecords = 5;

// ---- Condition grids and distribution codes --------------------------------
// One condition code per cell, no terminator.
using PreferenceGrid = std::array<char, GridCells>;
// 40 code characters (ten terms of four) and a terminator.
using DistributionCode = std::array<char, 41>;

// ---- Records ----------------------------------------------------------------

struct SubjectName {                      // file image: 136 bytes
    int32_t id = kNone;
    char NOMBRE[81] = {};
    char ABREV[11] = {};
    char ABREV8[11] = {};
    int8_t POND = 0;
    char DENIVEL[6] = {};
    char DECURSO[4] = {};
    int32_t COLORFONDO = 0;
    int32_t ESTILOFOND = 0;
    int32_t COLORFUENT = 0;
    int32_t ACTIV = 0;

    bool operator==(const SubjectName&) const = default;
};

// One record type for groups, teachers and rooms. The names and description
// areas are laid out by kind; the accessors below name their fields.
struct Resource {                         // file image: 628 bytes
    int32_t id = kNone;
    int32_t N = 0;
    char names[81] = {};                  // teacher/room NOMBRE; group TURNO, NIVEL, CURSO, GRUPO, TUTOR
    char ABREV[11] = {};
    int32_t MAXHDIA = 0;                  // teacher: max hours a day; group and room: pupils (MAXALUM)
    int32_t MINHDIA = 0;
    char description[81] = {};            // teacher DEPART[41]; group DESCRIP[81]; room EDIFICIO[2]
    DistributionCode distribution = {};
    PreferenceGrid grid = {};
    int32_t timeFrame = 0;                // groups: BANDAH
    int32_t reserved = 0;
    char EMAIL[101] = {};

    // Group names area: TURNO char[2] at 0, NIVEL char[6] at 2, CURSO char[4]
    // at 8, GRUPO char[2] at 12, TUTOR char[11] at 14.
    char* NOMBRE() { return names; }
    const char* NOMBRE() const { return names; }
    char* TURNO() { return names + 0; }
    char* NIVEL() { return names + 2; }
    char* CURSO() { return names + 8; }
    char* GRUPO() { return names + 12; }
    char* TUTOR() { return names + 14; }
    const char* TURNO() const { return names + 0; }
    const char* NIVEL() const { return names + 2; }
    const char* CURSO() const { return names + 8; }
    const char* GRUPO() const { return names + 12; }
    const char* TUTOR() const { return names + 14; }
    char* DEPART() { return description; }          // teacher, char[41]
    const char* DEPART() const { return description; }
    char* DESCRIP() { return description; }         // group, char[81]
    const char* DESCRIP() const { return description; }
    char* EDIFICIO() { return description; }        // room, char[2]
    const char* EDIFICIO() const { return description; }
    int32_t& MAXALUM() { return MAXHDIA; }
    int32_t MAXALUM() const { return MAXHDIA; }

    bool operator==(const Resource&) const = default;
};

inline constexpr int kTurnoSize = 2, kNivelSize = 6, kCursoSize = 4, kGrupoSize = 2,
                     kTutorSize = 11, kDepartSize = 41, kDescripSize = 81, kEdificioSize = 2;

struct SubjectAssignment {                // file image: 524 bytes
    int32_t id = kNone;
    char ASIG[11] = {};
    char GRUP[11] = {};
    char PROF[11] = {};
    char AULA[5][11] = {};                // AULA0..AULA4
    char ACTIV[11] = {};
    int32_t subjectName = kNone;
    int32_t group = kNone;
    int32_t teacher = kNone;              // 29998 for '*'
    int32_t room = kNone;                 // 29998 when two or more rooms are named
    int32_t activity = kNone;
    uint8_t EDIFICIO = 0;
    char NHORAS[4] = {};
    char SESI[29] = {};
    int16_t NALUM = 0;
    uint8_t TIPO = 0;
    int16_t NCON = kNone;
    int16_t NCONFLEX = kNone;
    uint8_t legacyFlag = 0;
    int16_t NIVELCON = kNone;
    char SESICON[29] = {};
    DistributionCode distribution = {};
    PreferenceGrid grid = {};
    uint8_t MARCA = 0;

    bool operator==(const SubjectAssignment&) const = default;
};

struct SubjectTeacherRow {                // file image: 204 bytes
    int32_t id = kNone;
    int32_t subjectName = kNone;
    char ASIG[11] = {};
    char NIVEL[6] = {};
    char CURSO[4] = {};
    int32_t teachers[10] = {};
    char PR[10][11] = {};                 // PR1..PR10
    uint8_t NGR[10] = {};                 // NGR1..NGR10
    uint8_t given[10] = {};

    bool operator==(const SubjectTeacherRow&) const = default;
};

struct DepartmentLine {                   // file image: 564 bytes
    int32_t id = kNone;
    uint8_t MARCA = 0;
    char DEPART[41] = {};
    int32_t subjectName = kNone;
    char ASIG[11] = {};
    char NIVEL[6] = {};
    char CURSO[4] = {};
    char NHORAS[4] = {};
    char SESI[29] = {};
    uint8_t TIPO = 0;
    int32_t NGRUPOS = 0;
    int32_t THORAS = 0;
    char GRUPOS[41] = {};
    uint8_t PROFINDET = 0;
    int32_t teachers[10] = {};
    char PR[10][11] = {};
    int32_t NGR[10] = {};
    char GR[10][21] = {};

    bool operator==(const DepartmentLine&) const = default;
};

struct ConnectionCell {                   // file image: 24 bytes
    int32_t assignment = kNone;
    uint8_t length = 255;                 // pattern row: the block number
    int16_t piece = -1;
    int16_t pieces = -1;
    int16_t ringOffset = 0;
    int16_t connection = kNone;
    int16_t block = kNone;
    int32_t placedCell = -1;
    int32_t session = -1;

    bool operator==(const ConnectionCell&) const = default;
};

// A connection header. `assignments` empty stands for a connection without
// lines; `grid` empty for no grid. The grid holds rows+1 rows of `columns`
// cells (the last row is the pattern row) and one spare cell at the end.
struct Connection {                       // file image of the header: 32 bytes
    std::vector<int32_t> assignments;     // in index order (no -1 terminator)
    int32_t backgroundColour = 0;
    int32_t fillStyle = 5;
    int32_t fontColour = 0;
    int32_t kind = 0;                     // 0 ordinary, 1 flexible, 2 flexible kept
    std::vector<ConnectionCell> grid;
    int32_t rows = 0;
    int32_t columns = 0;

    bool operator==(const Connection&) const = default;
};

enum SessionFlags : uint8_t { kFixed = 1, kMarked = 2, kMovedBySearch = 4 };

struct Session {                          // file image: 104 bytes
    int32_t assignment = kNone;           // >= MaxSubjectAssignments: a filler ring member
    int32_t subjectName = kNone;
    int32_t group = kNone;
    int32_t teacher = kNone;
    int32_t chosenTeacher = kNone;
    int32_t savedTeacher = kNone;
    int32_t room = kNone;
    int32_t chosenRoom = kNone;
    int32_t savedRoom = kNone;
    int32_t reassignedGroup = kNone;
    int32_t reassignedTeacher = kNone;
    int32_t reassignedRoom = kNone;
    int32_t subjectTeacherRow = kNone;
    int32_t next = 0;
    uint8_t flags = 0;
    int32_t cell = 0;                     // -1 unplaced
    uint8_t length = 0;                   // half-slots
    int32_t NALUM = 0;
    uint8_t TIPO = 0;
    int16_t ringOffset = 0;
    int16_t piece = 0;
    int16_t pieces = 1;
    int16_t block = kNone;
    uint8_t EDIFICIO = 0;
    int16_t NCON = kNone;
    int16_t NCONFLEX = kNone;
    int16_t NIVELCON = kNone;
    uint8_t split = 0;
    uint8_t connectionColumn = 255;
    uint8_t connectionRow = 255;
    int32_t matched = 0;
    uint8_t timeFrame = 0;

    bool operator==(const Session&) const = default;
};

inline constexpr int PlanLengths = 15;

struct SessionPlan {                      // 56 bytes as a record image
    int32_t rowNumber = 0;
    int32_t subjectTeacherRow = 0;
    int32_t sessions = 0;
    int32_t connectionSessions = 0;
    int32_t sameSubjectAndGroup = 0;
    int32_t connectionBlocks = 0;
    int8_t lengths[PlanLengths] = {};
    int8_t connectionLengths[PlanLengths] = {};
    uint8_t timeFrame = 0;

    bool operator==(const SessionPlan&) const = default;
};

struct CellText {                         // file image: 148 bytes
    int16_t cell = -1;                    // -1 free
    int32_t teacher = kNone;
    int32_t group = kNone;
    int32_t room = kNone;
    char lines[4][26] = {};
    char line5[25] = {};
    uint8_t timeFrame = 0;

    bool operator==(const CellText&) const = default;
};

struct ResourceNote {                     // file image: 308 bytes
    uint8_t kind = 0;                     // 'P' teacher, 'G' group, 'A' room
    int32_t resource = kNone;             // 29999 = free record
    char text[NoteSize] = {};

    bool operator==(const ResourceNote&) const = default;
};

struct PeriodRow {
    char label[4] = {};
    char secondLabel[21] = {};
    uint8_t startLength = 0;
    char start[10] = {};
    uint8_t durationLength = 0;
    char duration[11] = {};
    int32_t startMinutes = 0;
    int32_t durationMinutes = 0;

    bool operator==(const PeriodRow&) const = default;
};

inline constexpr int PeriodRowsPerFrame = 40;
inline constexpr int PaletteSize = 26;

} // namespace zw
