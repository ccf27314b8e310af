#pragma once

// The session panel docked beside the solution windows, without its widgets:
// what it shows of the edited session (its names, position, duration, the
// pieces of its line or connection) and of the edited free text, which of
// its buttons work, and what its buttons do to the clipboard of sessions and
// texts (copy, cut, paste, clear, search, split, reassign; copy, place,
// remove and clear a text).
//
// The window mirrors the state: it writes the fields the user types into
// `Reassign` and `Text` before it calls an operation, and shows the labels,
// the fields and the enabled buttons after it.
//
//   SessionPanel panel(editor);
//   panel.SetWindow(&frameAdapter);
//   panel.Show(session, cellText, &m.Teachers);   // a click on a timetable
//   panel.Paste();                                // the "&Poner" button

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/model.h"
#include "solution/edit_commands.h"
#include "solution/reassignment.h"

namespace zw {

class SolutionEditor;
class DataMod;

// The active solution window as the panel sees it.
class PanelWindow {
public:
    virtual ~PanelWindow() = default;
    // The active tab is one of the six timetable tabs.
    virtual bool TimetableTab() const = 0;
    // The table of the timetable on show (teachers, groups or rooms).
    virtual const ResourceTable* Resources() const = 0;
    // The selected data cell of the timetable on show (its layer is the
    // selected time frame); false when none is selected.
    virtual bool SelectedCell(GridCell& cell) = 0;
    // The statistics label of the window.
    virtual void RefreshStats() {}
    // The generation window ("PonerDesplazadas"); null: none.
    virtual GenerationLauncher* Generation() { return nullptr; }
    // The timetable on show follows a session the search found.
    virtual void ShowSessionTimetable(int32_t /*session*/) {}
};

// The texts of the session tab (Windows-1252).
struct PanelLabels {
    std::string subject, teacher, group, room;     // labNomAsg, labProf, labGrup, labAula
    std::string connection, flexConnection, frame; // labConex, labConexFlex, labBanda
    std::string duration, position;                // labses, labdh
    std::string wildcardTeacher, rooms;            // labProfVar, labAulaVar
};

// Which controls work.
struct PanelEnables {
    bool limpiar = false, disgregar = false, copiar = false, quitar = false, poner = false, editar = false;
    bool reassign = false;       // the three "Reasignar a:" fields
    bool textTab = true;         // TabTextoLibre
    bool limpiarTexto = false, copiarTexto = false, ponerTexto = false, quitarTexto = false;
    bool textFrame = true;       // the frame field of the text tab
};

// The fields of the free-text tab.
struct PanelTextFields {
    std::array<std::string, 5> lines;
    std::string teacher, group, room;
    int frame = 0;
};

// The pieces grid: one column per piece of the line, or the connection's
// rows under its pattern row.
struct ConexGridShape {
    bool visible = false;
    bool connection = false;
    int columns = 1;
    int rows = 1;
};

// One cell of the pieces grid. Colours are Windows colour values 0xBBGGRR.
struct ConexCell {
    int32_t brush = 0xFFFFFF;
    int32_t font = 0x000000;
    std::string text;            // at most 2 characters
    bool widen = false;          // drawn over the grid line to its right
    bool placed = false;         // the white band and red line at its top
    int height = 14;             // the height of the grid row it stands in (row 0)
};

class SessionPanel {
public:
    explicit SessionPanel(SolutionEditor& editor);

    Model& model() { return m_; }
    SolutionEditor& editor() { return editor_; }
    void SetWindow(PanelWindow* window) { window_ = window; }
    PanelWindow* Window() const { return window_; }

    // ---- State -------------------------------------------------------------------
    int32_t ShownSession = -1;
    // The connection the pieces grid draws, 29999 none.
    int32_t ShownConnection = kNone;
    // The selected cell's timetable.
    const ResourceTable* CellResourceTable = nullptr;
    int32_t CellResourceIndex = -1;
    int CellDay = 0;
    int CellHalfSlot = 0;

    // What the window shows (after each operation) and types (before it).
    PanelLabels Labels;
    PanelEnables Enables;
    ReassignmentFields Reassign;   // the labels part is filled here
    PanelTextFields Text;
    ConexGridShape Grid;
    bool TextPage = false;         // the free-text tab is the active one

    // ---- The session tab ----------------------------------------------------------
    // A click on a timetable cell or a report row: edits that session and
    // text (-1 none) and refreshes.
    void Show(int32_t session, int32_t cellText, const ResourceTable* table);
    void Refresh();
    void ShowCellSession();
    ConexCell CellAt(int column, int row);
    // A click on the pieces grid.
    void SelectConexCell(int column, int row);
    void Copy();                   // BCopiarClick, DGConexDblClick
    void Cut();                    // BQuitarClick
    // BPonerClick: the answer of the move, 1 when nothing happened.
    int Paste();
    void Clear();                  // BLimpiarClick
    void EditStored();             // BEditarClick
    void Split();                  // BDisgregarClick
    // A "Reasignar a:" field changed.
    void ReassignFieldChanged();
    // BBuscaSesionClick after the search dialog's OK, with its criteria.
    struct Criteria {
        std::string subject, teacher, group, room, duration;
    };
    void Search(const std::optional<Criteria>& criteria);
    // The panel's reassignment of the shown session from the fields.
    void ApplyReassignment();

    // ---- The free-text tab -----------------------------------------------------------
    void ShowCellText();
    void StoreTextLines();
    // A line field (0..4) was left with that text.
    void TextLineLeft(int line);
    void CopyText();               // BCopiarTextoClick
    void ClearText();              // BLimpiarTextoClick
    void RemoveText();             // BQuitarTextoClick
    void PlaceText();              // BPonerTextoClick
    // A line field drops its list: the stored text is forgotten.
    void TextListDropped();

    // Records a line text in the list of reusable lines (textocel.dbf);
    // nothing by default.
    void SetLineRecorder(std::function<void(const std::string&)> record) { recordLine_ = std::move(record); }

private:
    bool SelectedCell(GridCell& cell);
    void FillSessionTab();
    void RecordLine(const std::string& text);
    void LimitMessage();
    void RefreshStats();
    std::string Abbrev(const ResourceTable& t, int32_t i) const;
    int32_t ColumnSession(int column) const;
    const Connection* ShownConnectionRecord() const;

    SolutionEditor& editor_;
    Model& m_;
    PanelWindow* window_ = nullptr;
    std::function<void(const std::string&)> recordLine_;
};

// "Día: 2, Hora: 1.0" or "Sin colocar"; "3", "1½" with the split prefix.
std::string PanelPositionText(Model& m, int32_t cell);
std::string PanelDurationText(Model& m, const Session& s);

// Adds a line text to the list of reusable lines (textocel.dbf) unless it
// is empty or listed already. False when the table could not be written.
bool RecordTextLine(DataMod& dm, const std::string& text);

} // namespace zw
