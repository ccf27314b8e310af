#pragma once

// The edit commands of a solution frame's pop-up menus: fix and mark, copy,
// cut and paste of a session or free text, the session editor on a cell or
// on a report row, and handing a session to the generation ("Poner
// (Generar)", "Mover (Generar)"). The frame turns its selection into a
// `GridCell` and its report row into a session index; the windows the
// commands open are reached through small interfaces.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "model/model.h"

namespace zw {

class SolutionEditor;

// A cell of the timetable on show: its resource, the layer (the time frame
// shown), the day and the half-slot.
struct GridCell {
    const ResourceTable* table = nullptr;
    int32_t index = -1;
    int layer = 0;
    int day = 0;
    int halfSlot = 0;
};

// The generation window, opened in one of its modes ("PonerDesplazadas",
// "PonerEditada", "MoverEditada").
class GenerationLauncher {
public:
    virtual ~GenerationLauncher() = default;
    virtual void OpenGeneration(std::string_view mode) = 0;
};

// The session editor, shown modally on the stored session or text.
struct SessionEditorRequest {
    int32_t session = -1;
    int32_t cellText = -1;
    const ResourceTable* table = nullptr;
    int32_t index = -1;
    int day = 0;
    int halfSlot = 0;
    bool hasCell = true;   // false from a report row: no cell for a free text
};
class SessionEditorLauncher {
public:
    virtual ~SessionEditorLauncher() = default;
    virtual void ShowSessionEditor(const SessionEditorRequest& request) = 0;
};

// The session in a cell of a timetable: for a room, the first of its
// capacity layers whose session belongs to the cell's time frame. -1 none.
int32_t SessionOfGridCell(const Model& m, const GridCell& cell);

class EditCommands {
public:
    explicit EditCommands(SolutionEditor& editor);

    void SetGeneration(GenerationLauncher* g) { generation_ = g; }
    void SetSessionEditor(SessionEditorLauncher* e) { sessionEditor_ = e; }
    // The statistics refresh after a command (nothing by default).
    void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

    // A cell outside the week or a resource outside its table makes each
    // command do nothing.
    void Fix(const GridCell& c);
    void FixTimetable(const GridCell& c);
    void FixSolution(const GridCell& c);
    void Mark(const GridCell& c);
    void MarkTimetable(const GridCell& c);

    // Stores the session or free text of the cell (both -1 for an empty cell).
    void Copy(const GridCell& c);
    // Copies and takes the clicked session's ring out, keeping its flags and
    // releasing its wildcard teachers; a free text is only copied.
    void Cut(const GridCell& c);
    // Puts the stored session (the copied piece on the cell, its ring's
    // first piece before it when the day allows) or text into the cell.
    // Returns the answer of the move (MoveAnswer), 1 when nothing is stored.
    int Paste(const GridCell& c);
    // The session editor on the cell (or on the stored unplaced session when
    // the cell is empty).
    void Edit(const GridCell& c);

    // The same on the session of a report row (-1 none).
    void EditReportRow(int32_t session, const ResourceTable* table, int32_t index);
    void CopyReportRow(int32_t session);
    // "Poner (Generar)": a row of the unplaced list.
    void PlaceByGeneration(int32_t session);
    // "Mover (Generar)": the report row's session, else the cell's.
    void MoveByGeneration(int32_t reportSession, const std::optional<GridCell>& cell);

private:
    using FlagCommand = void (*)(Model&, const ResourceTable&, int32_t, int, int, int);
    bool Valid(const GridCell& c) const;
    void Apply(const GridCell& c, FlagCommand command);
    void Refresh();
    void Open(std::string_view mode);

    SolutionEditor& editor_;
    Model& m_;
    GenerationLauncher* generation_ = nullptr;
    SessionEditorLauncher* sessionEditor_ = nullptr;
    std::function<void()> refresh_;
};

} // namespace zw
