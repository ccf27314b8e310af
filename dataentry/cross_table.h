#pragma once

// The teacher-group-subject cross table without its window. The rows list
// the entities of one kind (teachers, groups or subject names), the columns
// those of another, and a cell shows the third entity of the subject line
// that joins its row and its column: with teachers in the rows and groups in
// the columns (how every showing of the page starts) a cell shows the
// subject a teacher gives a group. Every edit goes straight into the
// model's subject lines; the page's leave writes them into asig.dbf and
// checks them (DataFrameCore::LeaveDataPage).
//
// The state is what the printed cross table reads as well:
//
//   RowKind(), ColumnKind()           'P', 'G' or 'A' (never equal)
//   Order(kind), Count(kind)          the axis lists: the entities of a kind
//                                     (model slots) in the order of their
//                                     working table when the page was shown
//   EntityAt(kind, p), Abbreviation(kind, p)
//                                     position p from 1 (kNone / "" outside)
//   CrossCellGet(row, column)              the line a cell shows (kNone empty);
//                                     row and column from 1
//   CellText(row, column)             what the cell shows
//   Colours(row, column)              how the window paints it
//
// After the page is left the state keeps its last values until the next
// showing.
//
// The matrix holds one entry per data cell (rows x columns of the two
// kinds' lists), so every axis the model can hold fits; every index is
// checked against it. A line is placed by its numeric references (subject
// name, group and teacher slots); when several lines share a row and a
// column the cell shows the one of the highest slot, and "Otra Asig."
// (OtherLine) steps through the others. The edits keep a line's texts and
// references in step, so a line made, moved or pasted here shows where it
// belongs whatever axes are chosen next. A free slot is one whose ID is
// kNone, and a line made or pasted into one starts from a cleared record.
// What the table refuses (no free slot, a name that names nothing, a
// number out of range, a drop outside the table) it says in panel 0 of
// the status line.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace zw {

class DataMod;

enum class CrossKind : char { Teacher = 'P', Group = 'G', Subject = 'A' };

// The kind of an axis button's Tag (1 teachers, 2 groups, 3 subject names).
std::optional<CrossKind> CrossKindOfTag(int tag);
int CrossTagOf(CrossKind k);

// A cell of the table, row and column from 1 (0 is the headings).
struct CrossCell {
    int32_t row = 0;
    int32_t column = 0;
    bool operator==(const CrossCell&) const = default;
};

// Colours as Windows colour values (0x00BBGGRR); kCrossWindowColour is the
// system window colour.
inline constexpr int32_t kCrossWindowColour = static_cast<int32_t>(0x80000005u);
struct CrossColours {
    int32_t background = kCrossWindowColour;
    int32_t text = 0;
    bool operator==(const CrossColours&) const = default;
};
inline constexpr CrossColours kCrossLinked{0x000000, 0xFFFFFF};     // a line of the current one's connection
inline constexpr CrossColours kCrossHiddenLines{0x808080, 0x00FFFF}; // the current cell holds lines not shown

// The values of the line panel (Windows-1252 texts), as the panel shows them
// and as the user leaves them.
struct CrossPanel {
    std::string subject, teacher, group; // the three look-ups (ASIG, PROF, GRUP)
    std::string room;                    // AULA0
    std::string activity;                // ACTIV
    std::string sessions;                // SESI
    std::string hours;                   // NHORAS
    std::string pupils;                  // NALUM
    std::string type;                    // TIPO: "", "G" or "B"
    std::string building;                // EDIFICIO
    std::string connection;              // NCON
    std::string flexible;                // NCONFLEX
    std::string level;                   // NIVELCON
    std::string connectedSessions;       // SESICON
    bool operator==(const CrossPanel&) const = default;

    // The look-up field of a kind.
    std::string& Lookup(CrossKind k);
    const std::string& Lookup(CrossKind k) const;
};

// What an edit did.
enum class CrossEdit {
    None,    // nothing to do (an empty cell left empty, a value unchanged)
    Changed, // the model's lines changed
    Refused, // refused, with the reason in the status line
};

class CrossTable {
public:
    // Both must outlive the table. The edits raise the working tables'
    // EditsPendingCheck and EditsPendingRebuild.
    CrossTable(Model& m, DataMod& dm);

    // Called after every operation that changed what the table or its panel
    // shows (the data frame repaints, refills the panel, sets the commands).
    std::function<void()> changed;

    // ---- The page --------------------------------------------------------------
    // The page is shown: teachers in the rows and groups in the columns, the
    // axis lists read from the working tables, the table built, and the
    // first release on the table ignored.
    void Show();
    // The three axis lists from the working tables prof.dbf, grup.dbf and
    // NomAsg.dbf, each in its current order (rows whose ID names no record
    // in use, or one already listed, are left out).
    void ReadAxes();
    // An axis list given directly (the same filtering).
    void SetOrder(CrossKind k, const std::vector<int32_t>& ids);

    // ---- The axes ------------------------------------------------------------------
    CrossKind RowKind() const { return rowKind_; }
    CrossKind ColumnKind() const { return columnKind_; }
    // The kind on neither axis: what a cell shows.
    CrossKind ThirdKind() const;
    // The axis buttons: the kind becomes the row (column) kind unless the
    // columns (rows) show it; the table is rebuilt either way. False when
    // refused.
    bool ChooseRows(CrossKind k);
    bool ChooseColumns(CrossKind k);

    const std::vector<int32_t>& Order(CrossKind k) const { return orders_[Index(k)]; }
    int32_t Count(CrossKind k) const { return static_cast<int32_t>(Order(k).size()); }
    // The entity at position p (from 1) of a kind's list; kNone outside it.
    int32_t EntityAt(CrossKind k, int32_t position) const;
    // Its abbreviation ("" outside the list).
    std::string Abbreviation(CrossKind k, int32_t position) const;

    // ---- The matrix --------------------------------------------------------------
    // Rebuilds the table for the kinds chosen (BuildCrossTable): the matrix
    // filled, the current cell kept when it is still a data cell, else the
    // first one.
    void Build();
    // Places every subject line in its cell (FillCrossMatrix).
    void Fill();
    int32_t Rows() const { return Count(rowKind_); }
    int32_t Columns() const { return Count(columnKind_); }
    bool IsDataCell(CrossCell c) const;
    // The line a data cell shows, kNone when empty or outside the table.
    int32_t CrossCellGet(int32_t row, int32_t column) const;
    // Sets what a cell shows (only the display: the lines are not touched);
    // nothing outside the table or for a line that is not a slot.
    void CrossCellSet(int32_t line, int32_t row, int32_t column);
    // Shows in the cell the next line (in slot order, round the end) with the
    // same two axis texts; empty when there is none. The panel follows.
    void CycleCrossCellLine(int32_t row, int32_t column);

    // ---- What a cell shows --------------------------------------------------------
    // The third kind's text of the cell's line ("" for an empty cell).
    std::string CellText(int32_t row, int32_t column) const;
    CrossColours Colours(int32_t row, int32_t column) const;
    // The lines whose two axis texts are the abbreviations of the cell's row
    // and column entities.
    int32_t LinesOfCell(int32_t row, int32_t column) const;

    // ---- The current cell and its panel ---------------------------------------------
    CrossCell Current() const { return current_; }
    // The line of the current cell (kNone when empty or none).
    int32_t CurrentLine() const { return CrossCellGet(current_.row, current_.column); }
    // What the panel shows for the current cell: the line's fields, or for an
    // empty cell only its row and column entities.
    CrossPanel Panel() const;
    // Whether the panel's look-up of a kind may be edited (only the third
    // kind's).
    bool LookupEditable(CrossKind k) const { return k == ThirdKind(); }

    // ---- Edits of the current cell -----------------------------------------------
    // The panel left: its values written into the line of the current cell;
    // on an empty cell a third-kind name makes a new line in the first free
    // slot. Refused (nothing changed) when the name names no entity of the
    // kind, a number is out of range, or no slot is free.
    CrossEdit Commit(const CrossPanel& values);
    // "Otra Asig.": the cell shows the next line of its row and column.
    void OtherLine();
    // "Nueva Asig.": the cell shows no line, so that the panel can make one
    // (the line shown stays in the model).
    void NewLine();

    // ---- Dragging a line to another cell ---------------------------------------------
    // A press on the table: a data cell becomes current and the origin of a
    // drag, which starts when the cell shows a line and lies wholly in view.
    // Nothing while the first release is still to be ignored; nothing for a
    // press outside the data cells (`cell` null).
    void Press(std::optional<CrossCell> cell, bool wholeCellInView);
    // The release (every one counts as a pending check): ends a drag. A release on another data cell moves the
    // origin's line there (its slot may change: it takes the first free
    // slot, and its ID is its slot); on the origin nothing moves; outside
    // the data cells nothing moves and the status line says so.
    CrossEdit Release(std::optional<CrossCell> cell);
    bool Dragging() const { return dragging_; }
    // A panel field took the focus: the next release on the table is ignored.
    void IgnoreNextRelease() { ignoreRelease_ = true; }
    bool IgnoringRelease() const { return ignoreRelease_; }
    // The frame's creation: no drag under way.
    void EndDrag() { dragging_ = false; }

    // ---- The cell clipboard (the line commands on this page) -----------------------
    // Cut: the current cell's line into the clipboard, freed in the model; the
    // cell shows the next line of its row and column. On an empty cell only
    // the clipboard is emptied.
    CrossEdit CutCell();
    // Copy: the current cell's line into the clipboard (emptied on an empty
    // cell).
    void CopyCell();
    // Paste: a copy of the clipboard's line in the first free slot, with the
    // current cell's row and column entities; the clipboard keeps its line.
    CrossEdit PasteCell();
    // Delete: the clipboard emptied and the current cell's line freed.
    CrossEdit DeleteCell();
    bool ClipboardHoldsLine() const { return clipboard_.has_value(); }
    const std::optional<SubjectAssignment>& Clipboard() const { return clipboard_; }

private:
    static size_t Index(CrossKind k);
    size_t Entry(int32_t row, int32_t column) const;
    // The position (from 1) of an entity on a kind's list, 0 when absent.
    int32_t PositionOf(CrossKind k, int32_t entity) const;
    // The reference of a line to an entity of a kind.
    static int32_t Reference(const SubjectAssignment& a, CrossKind k);
    // The text field of a line for a kind (ASIG, PROF, GRUP).
    static std::string_view Text(const SubjectAssignment& a, CrossKind k);
    void SetText(SubjectAssignment& a, CrossKind k, std::string_view text);
    // The two axis texts of a line match `rowText` and `columnText`.
    bool AxisTextsAre(const SubjectAssignment& a, std::string_view rowText, std::string_view columnText) const;
    SubjectAssignment* Line(int32_t line);
    const SubjectAssignment* Line(int32_t line) const;
    // The line of `line` in use (its ID is its slot).
    bool InUse(int32_t line) const;
    // Gives the line the row and column entities of `cell` (texts and
    // references).
    void SetAxisEntities(SubjectAssignment& a, CrossCell cell);
    // The model's references of a line from its texts.
    void ResolveReferences(SubjectAssignment& a);
    // The first free slot, or nothing after the status message.
    std::optional<int32_t> TakeFreeSlot();
    // Puts `a` into slot `slot` as a line of the current table.
    void StoreLine(int32_t slot, SubjectAssignment a);
    void FreeLine(int32_t line);
    void Refuse(std::string_view text);
    void LinesChanged();
    void Notify();

    Model& m_;
    DataMod& dm_;
    CrossKind rowKind_ = CrossKind::Teacher;
    CrossKind columnKind_ = CrossKind::Group;
    std::array<std::vector<int32_t>, 3> orders_;
    std::vector<uint16_t> matrix_;
    CrossCell current_{1, 1};
    CrossCell dragOrigin_{0, 0};
    bool dragging_ = false;
    bool ignoreRelease_ = false;
    std::optional<SubjectAssignment> clipboard_;
};

} // namespace zw
