#pragma once

// The school's data set and its timetable in memory: fixed-capacity tables of
// plain records with the scalar parameters and state flags beside them. One
// `Model` object holds everything, so that a test can make a fresh one; the
// program keeps a single instance for its whole run.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/records.h"
#include "platform/file_stamp.h"

namespace zw {

class Host;
class SolutionServices;
class DataFileServices;

enum class ResourceKind : uint8_t { Group, Teacher, Room };

// The data file and the settings file beside it as this program last read or
// wrote them, so that a save never replaces unasked what another program
// saved after that (model/data_file.h).
struct DataSetFilesSeen {
    std::string dataFile;                 // as resolved when it was read or written
    std::string settingsFile;             // "" when none goes with it
    FileStamp data;
    std::optional<FileStamp> settings;    // none: not read with the data file, not compared
    // What a save of this program that failed after its commit left to be
    // finished by the next one: the files may come to hold it, which is no
    // other program's save.
    std::optional<FileStamp> pendingData, pendingSettings;
};

// A table of groups, teachers or rooms with the occupancy grid of every
// record. The grid of record i is `Layers()` layers of 280 session indices
// (-1 free): layer = time frame for groups and teachers, capacity layer for
// rooms. Grids belong to the table, so overwriting a record keeps its grid.
class ResourceTable {
public:
    ResourceTable(ResourceKind kind, int limit);

    ResourceKind Kind() const { return kind_; }
    int Limit() const { return limit_; }
    int Layers() const { return kind_ == ResourceKind::Room ? RoomLayers : TimeFrames; }
    // 'P' teacher, 'G' group, 'A' room: the kind letter of notes and lists.
    char KindLetter() const;

    Resource& operator[](size_t i) { return records_[i]; }
    const Resource& operator[](size_t i) const { return records_[i]; }
    // Null when i is outside 0..Limit()-1.
    Resource* At(int32_t i);
    const Resource* At(int32_t i) const;
    std::span<Resource> Records() { return records_; }
    std::span<const Resource> Records() const { return records_; }

    // The whole grid of record i (Layers() x 280 entries).
    std::span<int32_t> Occupancy(size_t i);
    std::span<const int32_t> Occupancy(size_t i) const;
    // The entry of record i, layer l, cell c (all three must be in range).
    int32_t& Occ(size_t i, int layer, int cell) { return occupancy_[(i * Layers() + layer) * GridCells + cell]; }
    int32_t Occ(size_t i, int layer, int cell) const { return occupancy_[(i * Layers() + layer) * GridCells + cell]; }
    void ClearOccupancy();
    // Sizes the records and grids to the limit; false when memory ran out
    // (nothing is kept then). Free releases both.
    bool Allocate();
    void Free();
    bool Allocated() const { return !records_.empty(); }

    int32_t Count = 0;                    // GroupCount, TeacherCount or RoomCount

private:
    ResourceKind kind_;
    int limit_;
    std::vector<Resource> records_;
    std::vector<int32_t> occupancy_;
};

// The selected cell-layout model and the like live with the settings; the
// model keeps what the data file and the engine need.
struct Model {
    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    // A data set can be moved whole (to be put aside and given back): the
    // tables change hands, the rest is copied, the seams go along.
    Model(Model&&) = default;
    Model& operator=(Model&&) = default;

    // ---- Tables -------------------------------------------------------------
    std::vector<SubjectName> SubjectNames;            // MaxSubjectNames + 5
    int32_t SubjectNameCount = 0;
    ResourceTable Groups{ResourceKind::Group, MaxGroups};
    ResourceTable Teachers{ResourceKind::Teacher, MaxTeachers};
    ResourceTable Rooms{ResourceKind::Room, MaxRooms};
    std::vector<SubjectAssignment> SubjectAssignments; // MaxSubjectAssignments + 5
    int32_t SubjectAssignmentCount = 0;
    std::vector<SubjectTeacherRow> SubjectTeacherRows; // MaxSubjectTeacherRows + 5
    int32_t SubjectTeacherRowCount = 0;
    std::vector<DepartmentLine> DepartmentLines;       // MaxDepartmentLines + 5
    int32_t DepartmentLineCount = 0;
    std::vector<Connection> Connections;               // MaxConnections + 2, by number
    std::vector<Connection> PreviousConnections;       // former grids while they are rebuilt
    std::vector<Session> Sessions;                     // MaxSessions + 5
    int32_t LastSession = 0;                           // sessions 0..LastSession are in use
    std::vector<SessionPlan> SessionPlans;             // empty until sessions are prepared
    std::vector<CellText> CellTexts;                   // MaxCellTexts
    int32_t CellTextCount = 0;
    std::vector<ResourceNote> ResourceNotes;           // MaxResourceNotes
    std::array<char, NoteSize> NoteBuffer = {};

    std::array<char, CommentSize> DataComment = {};
    std::array<char, CommentSize> SolutionComment = {};
    std::array<int32_t, PaletteSize> Palette = {};

    // Period labels and times per time frame, day names, and the day-period
    // texts of each frame (the settings files store them).
    PeriodRow PeriodTexts[TimeFrames][PeriodRowsPerFrame] = {};
    char DayNames[MaxDays][21] = {};
    char FrameDayPeriodTexts[TimeFrames][MaxDays][PeriodRowsPerFrame][21] = {};
    // [frame A][frame B][row a][row b]: 1 where half-slot row a of frame A and
    // row b of frame B are taken as simultaneous (model/time_frames.h).
    uint8_t FrameOverlap[TimeFrames][TimeFrames][PeriodRowsPerFrame][PeriodRowsPerFrame] = {};

    // E-mail settings buffers (the settings file and the e-mail dialog).
    char TextoEmailProfes[1600] = {};
    char TextoEmailAdmin[1600] = {};
    char TituloEmailProfes[100] = {};
    char TituloEmailAdmin[100] = {};
    char DireccionEmailAdmin[100] = {};
    char DireccionEmailCentro[100] = {};
    char SMTPEmailCentro[100] = {};
    char UsuarioEmailCentro[100] = {};
    char PasswordEmailCentro[100] = {};

    // ---- Scalar parameters --------------------------------------------------
    int32_t Days = 5;
    int32_t Periods = 6;
    std::array<int32_t, 6> Cortes = {};    // breaks: after that period, 0 none
    int32_t MaxHorasDia = 5;
    int32_t MinHorasDia = 2;
    // Blocks of a day between breaks, in half-slots (recomputed by RecomputeBlocks).
    int32_t BlockCount = 1;
    std::array<int32_t, 10> BlockBounds = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // ---- Option flags (0 or 1), in the data-file header's order --------------
    int32_t MediasHoras = 0;
    int32_t SesionesMitadHora = 0;
    int32_t PrGrAs = 0;
    int32_t ProfIndet = 0;
    int32_t AulaIndet = 0;
    int32_t ConexFlex = 0;
    int32_t MacrosPref = 0;
    int32_t NoNuevosNomasgProfGrupAula = 0;
    int32_t AulasAlter = 0;
    int32_t UsarBandas = 0;
    int32_t UsarNombresAsig = 0;

    // ---- State flags ---------------------------------------------------------
    uint8_t DataLoaded = 0;
    uint8_t SolutionExists = 0;
    uint8_t SolutionModified = 0;
    uint8_t DataModified = 0;
    // What a save writes (the data file image and the data set's part of its
    // settings file) as it was last read or written; none while no file holds
    // it (after an import or a merge). Whether the data set is modified is
    // found by comparing with it (DataSetModified, model/data_file.h).
    std::optional<std::string> KeptDataImage;
    // Of it, the data set's part of the settings file (empty when no
    // settings file goes with the data file): what a write of the settings
    // alone keeps when the file beside the data file has none to keep.
    std::optional<std::string> KeptDataSetSettings;
    // The data set's files as this program last read or wrote them; none
    // while no file holds the data set (a new one, an import, a merge).
    std::optional<DataSetFilesSeen> FilesSeen;
    uint8_t DataChanged = 0;
    uint8_t SessionsUpToDate = 0;
    uint8_t DataErrors = 0;
    uint8_t ChecksEnabled = 1;
    uint8_t SubjectLineErrors = 0;
    uint8_t FullChecksPending = 1;
    std::array<int32_t, TimeFrames> TimeFrameUsed = {};

    // ---- Connection grids ------------------------------------------------------
    // Member lines of each connection, counted while the lists are rebuilt.
    std::array<int8_t, MaxConnections> ConnectionSizes = {};
    // A connection number whose grid the next session-key rebuild builds
    // afresh instead of keeping its previous arrangement (kNone: none).
    int32_t ConnectionToRebuild = kNone;
    // The last block id handed out by the grid builder and the stacking.
    int32_t BlockCounter = -1;
    // Odometer of the rearrangement of a flexible connection: the rotation
    // count of grid rows 1..9 (entry 0 unused); callers zero it before the
    // first rearrangement of a connection.
    std::array<int32_t, 10> FlexRotations = {};
    // 1 for a grid column that a rearrangement may move, 0 where a session
    // of the column is already placed.
    std::array<int32_t, GridCells> FlexMovableColumns = {};

    // ---- Selection globals (-1 none) ----------------------------------------
    int32_t EditedSession = -1;
    int32_t StoredSession = -1;
    int32_t EditedCellText = -1;
    int32_t StoredCellText = -1;
    // The session the user is putting into a timetable by hand.
    int32_t CurrentSession = -1;
    // The free text the user is putting into a cell by hand (cell -1: none).
    CellText HeldCellText;

    // The magic word of the last data file read (its 9th character is the
    // format letter).
    std::array<char, 32> FileHeader = {};

    // ---- Seams to the user interface and the solution view -----------------
    // Never null: a fresh model uses do-nothing implementations.
    Host* host;
    SolutionServices* solution;
    // The settings file, recent files, caption and pick lists of the data
    // file readers and writer (model/data_file.h).
    DataFileServices* dataFile;

    // The placement unit in half-slots: 2, or 1 while half periods are used.
    int Unit() const { return MediasHoras ? 1 : 2; }
    // Half-slots in a day and cells in use.
    int HalfSlotsPerDay() const { return 2 * Periods; }
    int CellsInUse() const { return Days * Periods * 2; }
};

// ---- Allocation and initialisation -----------------------------------------
// Sizes every table, sets the scalar defaults and empties the model. 1 on
// success, 0 when memory could not be had (everything taken is released).
int AllocateModel(Model& m);
void FreeModel(Model& m);
void InitModel(Model& m);
// Empties the sessions, the occupancy grids, the given-groups counts, the
// session plans and the selection (and with `withCellTexts` the free
// texts); the solution view hears of it through m.solution.
void ResetSessions(Model& m, int withCellTexts);
// The same, untold: for a caller that tells the solution view itself what
// became of the sessions (a regeneration, which numbers them again).
void EmptySessions(Model& m, int withCellTexts);
void ClearSessionPlans(Model& m);
// The values of a free record: every index none (29999), grids of '.',
// cell -1; InitModel fills the tables with them and the data file readers
// blank an unused record with them.
SubjectAssignment EmptySubjectAssignment();
SubjectTeacherRow EmptySubjectTeacherRow();
DepartmentLine EmptyDepartmentLine();
void EmptyCellText(CellText& t);
int HalfPeriodsInUse(Model& m);
// BlockCount and BlockBounds from Cortes and Periods.
void RecomputeBlocks(Model& m);

// ---- Bounds of the record tables for loops ---------------------------------
// The slots a loop may visit: the table's capacity, or fewer when fewer
// records are allocated.
int32_t SubjectNameSlots(const Model& m);
int32_t SubjectLineSlots(const Model& m);
int32_t SubjectTeacherRowSlots(const Model& m);
// The records in use: the table's count held to 0 and to its slots.
int32_t SubjectNamesInUse(const Model& m);
int32_t SubjectLinesInUse(const Model& m);
int32_t SubjectTeacherRowsInUse(const Model& m);

// ---- Accessors: null for an index outside the table -----------------------
SubjectAssignment* SubjectAssignmentAt(Model& m, int32_t i);
Session* SessionAt(Model& m, int32_t i);
SessionPlan* SessionPlanAt(Model& m, int32_t i);
CellText* CellTextAt(Model& m, int32_t i);
// The index of the first cell text at that cell of that timetable (the
// resource's id in the field of the table's kind), -1 when none or when the
// resource lies outside its table or is not in use. The texts are the data
// set's: every road that shows or prints a timetable finds them here.
int FindCellText(const Model& m, int day, int halfSlot, const ResourceTable& table, int32_t index);
SubjectName* SubjectNameAt(Model& m, int32_t i);
ConnectionCell* ConnectionCellAt(Model& m, int32_t connection, int32_t row, int32_t column);

int32_t PaletteColour(const Model& m, int32_t i);

int GetResourceNote(Model& m, const ResourceTable& table, int32_t index);
void SetResourceNote(Model& m, const ResourceTable& table, int32_t index);

} // namespace zw
