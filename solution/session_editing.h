#pragma once

// What the session editor decides without widgets: the session it shows and
// acts on, the summary of that session, the small colour grid of its line or
// connection, stepping to the next identical session, the search by names,
// clearing, closing and splitting; the free text of the cell it was opened
// on; and the subject lines its table lists.
//
//   SessionEditing e(editor, cell);      // editor: the program's SolutionEditor
//   if (e.Load()) { EditorSummary s = e.ShowSessionSummary(); ... }
//   e.NextIdentical(fields);

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"
#include "solution/reassignment.h"
#include "solution/solution_editor.h"

namespace zw {

// The cell the editor was opened on: the view's resource table and index,
// and the day and half-slot of the cell; `hasCell` false when it was opened
// from a report row (there is no cell to write a free text at).
struct EditorCell {
    const ResourceTable* table = nullptr;
    int32_t index = -1;
    int day = 0;
    int halfSlot = 0;
    bool hasCell = false;
};

// What the session page shows of the editor's session.
struct EditorSummary {
    std::string subject, teacher, group, room;   // labNomAsg, labProf, labGrup, labAula
    std::string teacherMark, roomMark;           // labProfVar, labAulaVar
    std::string duration, type, position;        // labSesion, labTipo, labdh
    std::string lengthLine;                      // labses
    std::string reTeacher, reGroup, reRoom;      // the "Reasignar a:" fields
    bool reassignEnabled = false;                // only for an unplaced session
    bool splitEnabled = false;                   // a block of several pieces, no flexible connection
};

// One cell of the colour grid: a Windows colour (0xBBGGRR) and whether it
// reaches into the next cell (the pieces of one block join into a bar).
struct ConnectionPaint {
    int32_t colour = 0xFFFFFF;
    bool widen = false;
};

inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kGrey = 0x808080;

// The five lines of the free-text page and its three owner fields.
struct CellTextPage {
    std::array<std::string, 5> lines;
    std::string teacher, group, room;
};

enum class CellTextWrite {
    Written,       // the record holds the page
    Freed,         // every owner empty: the record was freed
    NoRecord,      // every record is in use (after the message)
    UnknownOwner,  // an owner name resolves to no resource (after the message)
};

// Whether a connection number names a connection whose grid the editor
// draws (numbers from 1).
bool IsShownConnection(const Model& m, int32_t connection);

class SessionEditing {
public:
    SessionEditing(SolutionEditor& editor, EditorCell cell);

    Model& model() { return editor_.model(); }
    SolutionEditor& editor() { return editor_; }
    SessionNames& Names() { return editor_.CurrentSessionNames; }
    const EditorCell& Cell() const { return cell_; }

    int32_t EditorSession = -1;
    int32_t ShownConnection = kNone;

    // The editor's session record, null when there is none.
    const Session* EditedRecord() const;

    // Takes the stored session as the editor's session; with one, empties
    // the names (the summary fills them again) and refreshes the cells of
    // its flexible connection. True when there is a session to show.
    bool Load();
    // Describes the stored session (or the stored text) and gives what the
    // session page shows of the editor's session.
    EditorSummary ShowSessionSummary();
    // Writes every session of the editor's flexible connection into its
    // connection cell; ShownConnection := that connection (none: 29999).
    void RefreshFlexibleCells();

    // The colour grid: columns and rows (at least one each) and the height
    // of its first row (9 for a line's own grid, 3 for a connection's
    // pattern stripe).
    int GridColumns() const;
    int GridRows() const;
    int FirstRowHeight() const;
    ConnectionPaint PaintCell(int column, int row) const;

    // A line of the table was chosen: its names become the criteria and the
    // first unplaced session of that line (else its first) is shown and
    // stored. Nothing when no session matches.
    void LineChosen(std::string_view subject, std::string_view teacher, std::string_view group,
                    std::string_view room, std::string_view sesi, std::string_view type);
    // "Otra sesión": applies the reassignment, then steps to the next session
    // identical to the editor's (or to the one that matches the names) and
    // stores it; names that match nothing leave an editor without a session
    // as it is.
    void NextIdentical(const ReassignmentFields& fields);
    // "Limpiar sesión": no session (the stored one is kept).
    void Clear();
    // "Cerrar": applies the reassignment, then gives the wildcard-teacher
    // members of the session's ring a teacher.
    void Close(const ReassignmentFields& fields);
    // "Disgregar": splits the block of the editor's session; false without
    // a session.
    bool Split();
    // The search dialog answered OK with these texts: applies the
    // reassignment and shows the next member of the ring of the first
    // session that matches. True when the editor must be loaded again.
    bool Search(std::string_view subject, std::string_view teacher, std::string_view group, std::string_view room,
                std::string_view duration, const ReassignmentFields& fields);

    // ---- The free text of the cell ------------------------------------------
    // Shows the stored text on the page, reserving a free record when none
    // is stored; the view's own resource is the owner of its kind. False
    // after the limit message.
    bool LoadCellTexts(CellTextPage& page);
    // Writes the page into the stored record (or a new one).
    CellTextWrite WriteCellTexts(const CellTextPage& page);

private:
    bool NamesEmpty();
    bool ValidSession(int32_t s) const;

    SolutionEditor& editor_;
    EditorCell cell_;
};

// ---- The subject-line table (asig.dbf) ---------------------------------------------

// Restricts the table to the lines of session s: its flexible connection,
// else its connection, else its own line (index and range); no row at all
// for no session. Returns the connection the colour grid draws: the one
// ranged on, 29999 for a line of its own; when the session's line is not in
// the table every line shows and the session's flexible connection is kept.
int32_t RestrictEditorLines(dbf::Cursor& table, const Model& m, int32_t s);

// Moves the table to the first line that names the session: the same
// subject and group, and a teacher and room equal to the names or holding
// "*". Stays after the last row when none does.
void FindSessionLine(dbf::Cursor& table, const SessionNames& names);

// Adds a line text to the reusable texts (textocel.dbf) when it is not
// empty and not there yet. True when a row was added.
bool AddLineText(dbf::Cursor& texts, std::string_view text);

} // namespace zw
