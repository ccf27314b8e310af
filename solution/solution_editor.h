#pragma once

// The editing core of the solution view: the current selection with its
// names and descriptions, the check of a session at a cell with the choice of
// its room, and the two primitives through which every manual edit changes
// the timetable (taking what lies in a cell out, putting the held session or
// text into a cell). It is the model's solution seam: the program installs
// one editor on its model, and the generation and the model reach it through
// `m.solution`.
//
// Everything that needs a person reaches the editor through small interfaces
// (the descriptions, the consequences of a move, the room dialog), which the
// windows implement and tests fake; without them the editor describes to
// nobody, places without questions and takes the first free room.
//
//   SolutionEditor editor(m);          // installs itself on m
//   editor.SetConfirmation(&window);   // the manual-move check and its window
//   editor.SelectSession(s);
//   int r = editor.PlaceCurrentSession(day, halfSlot, target);

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/solution_services.h"

namespace zw {

struct CombinationTable;
class SolutionSnapshot;

// The names of the current session, which are also the criteria of a search
// typed in the session editor or the session panel. Texts are Windows-1252.
struct SessionNames {
    std::string subject, teacher, group, room;   // abbreviations
    std::string duration;                        // "2", "1\xBD"
    std::string type;                            // one character or empty
    std::string position;                        // "Día: 1, Hora: 2.5", "Sin colocar"
    std::string wildcard;                        // "*" when the own teacher is "*"
    std::string lineRoom;                        // AULA0 of the line for several rooms
    int32_t positionCell = -1;
};

// Where the description of the selection goes: the long one to the status
// line, the short one (two lines) to the session panel.
class SelectionDisplay {
public:
    virtual ~SelectionDisplay() = default;
    virtual void ShowSelection(std::string_view /*longText*/, std::string_view /*shortText*/) {}
};

// The manual-move check and the consequences window. Answers of a move, as
// PlaceCurrentSession returns them.
enum MoveAnswer : int {
    kMovePlaced = 0,            // placed without questions, or "&Poner"
    kMoveNothingHeld = 1,
    kMoveRefused = 2,           // impossible, or "&No poner"
    kMovePlaceDisplaced = 6,    // "Poner desplazadas (&Generar)"
};
class MoveConfirmation {
public:
    virtual ~MoveConfirmation() = default;
    // Works out what putting the held session (CurrentSession), or with none
    // the held text, at `cell` implies: fills `displaced` (all -1 on entry,
    // kDisplacedListSize entries) with the first members of the rings that
    // must leave, sets `impossible`, and when something must be told shows
    // the consequences and returns the user's answer: 0 (or 1, the modal OK)
    // place, 2 do not place, 6 place and re-place the displaced rings by
    // generation; any other answer places too.
    virtual int ConfirmMove(Model& m, int cell, int32_t* displaced, bool& impossible) = 0;
};

// The room dialog "Seleccionar aula" of a session that may take one of
// several rooms.
struct RoomRequest {
    std::string heading;        // "El aula X está ocupada." / "La asignatura ... no tiene aula:"
    std::string listText;       // "Puede intentar poner ... :\nAU1, AU2, "
    std::vector<int32_t> rooms; // the rooms offered (indices), in order
    bool anyTicked = true;      // "Cualquiera de las disponibles." starts ticked
};
struct RoomAnswer {
    bool ok = false;            // OK pressed
    bool any = true;            // the box was ticked
    int32_t room = -1;          // the room picked among `rooms`, -1 none
};
class RoomChooser {
public:
    virtual ~RoomChooser() = default;
    virtual RoomAnswer ChooseRoom(const RoomRequest& request) = 0;
};

// The timetable a placed free text belongs to: the active view's resource.
struct TimetableRef {
    const ResourceTable* table = nullptr;
    int32_t index = -1;
};

// Bits of the result of CheckSessionAtCell (flags x 256 + rings listed).
enum CellCheckFlag : int {
    kSameDaySubject = 1,
    kPartDoesNotFit = 2,
    kFixedInTheWay = 4,
    kTeacherDayLimit = 8,
    kOverBreak = 16,
    kTeacherBuildingChange = 32,
    kGroupBuildingChange = 64,
    kNoTeacherForWildcard = 128,
};

inline constexpr int kDisplacementListSize = 40;

class SolutionEditor : public SolutionServices {
public:
    // Installs itself as the model's solution seam; the destructor puts the
    // do-nothing seam back when it is still installed.
    explicit SolutionEditor(Model& m);
    ~SolutionEditor() override;
    SolutionEditor(const SolutionEditor&) = delete;
    SolutionEditor& operator=(const SolutionEditor&) = delete;

    Model& model() { return m_; }

    // The interfaces; null restores the default.
    void SetDisplay(SelectionDisplay* display);
    void SetConfirmation(MoveConfirmation* confirmation);
    void SetRoomChooser(RoomChooser* chooser);
    // The change table that ResetChangeTable empties (the editor keeps one of
    // its own until the program hands it the shared one).
    void SetChangeTable(CombinationTable* table);
    CombinationTable& ChangeTable() { return *changeTable_; }

    // ---- Selection -----------------------------------------------------------
    SessionNames CurrentSessionNames;

    // Describes session s (-1 allowed) and makes it the current session;
    // empties the held text. A negative index or a connection filler empties
    // the names and keeps the current session.
    void SelectSession(int32_t s);
    // Holds a copy of cell text i (any record of the table) and describes it;
    // the current session becomes -1. An index outside the table only resets
    // the position.
    void SelectCellText(int32_t i);
    // Resolves the typed subject, group, teacher and room: 0 when they all
    // resolve (a pattern resolves to 29998), 1 after a message.
    int ValidateTypedNames(int32_t& subject, int32_t& group, int32_t& teacher, int32_t& room);
    // The session that matches the typed names from `start` on (wrapping),
    // unplaced sessions first when start is 0; also the current session. -1
    // after a message when none matches.
    int32_t FindSessionByNames(int32_t start);
    // The next session identical to s (same subject, group and teacher, first
    // piece of its block), wrapping; also the current session. -1 none.
    int32_t NextIdenticalSession(int32_t s);
    // "Día: 1, Hora: 2.5" (translated labels), or "Sin colocar" for -1.
    std::string PositionText(int32_t cell);

    // ---- Placing and removing ---------------------------------------------------
    // Takes the ring of session s (or, for s < 0, of the session in that cell)
    // out of the grids, keeping its fixed or marked state; with no session
    // there, clears the cell text of that cell of that timetable.
    void RemoveFromCell(const ResourceTable& table, int32_t index, int layer, int day, int halfSlot,
                        int32_t s = -1);
    // Puts the held session (or, with none, the held text) at the cell after
    // the check and the user's answer. 1 nothing held; 0 placed without
    // questions or with "&Poner", or every identical session already placed;
    // 2 impossible or declined, and then the timetable is exactly as it was
    // (only the moved bit of the sessions is cleared); else the user's answer
    // after placing (6: re-place the displaced rings by generation). A text
    // goes to `text`'s timetable.
    int PlaceCurrentSession(int day, int halfSlot, const TimetableRef& text = {});
    // The rings that the last move displaced (first members, -1 ends).
    std::array<int32_t, kDisplacementListSize> DisplacementList;

    // ---- Cell check and room choice ------------------------------------------
    // -1 not asked in this move, 0 the user picks rooms, 1 the first free room.
    int AnyRoomChoice = -1;
    // The hard findings of putting session s (its ring's anchor at `anchor`):
    // CellCheckFlag bits x 256 + the entries of `displaced` (kDisplacedListSize
    // entries) before the first -1.
    int CheckSessionAtCell(int32_t s, int anchor, int32_t* displaced);

    // ---- The model's seam ---------------------------------------------------------
    void PurgeCellTexts(Model& m) override;
    int FindCellText(Model& m, int day, int halfSlot, char kindLetter, int32_t index) override;
    void ResetChangeTable(int mode) override;
    void CloseSolutionFrames() override;
    void SessionsReset(Model& m) override;
    void SessionsRenumbered(Model& m, const std::vector<int32_t>& newOfOld) override;
    void CellsMoved(Model& m, const std::vector<int32_t>& newCellOfOld) override;
    int CheckSessionAtCell(Model& m, int32_t session, int cell, int32_t* displaced) override;
    int CheckSessionCellPreferences(Model& m, int32_t session, int cell) override;
    int CheckCellTextPreferences(Model& m, int cell) override;
    int ListCandidateRooms(Model& m, int32_t session, int cell, int length, std::vector<int32_t>& out) override;

    // What CloseSolutionFrames calls (the program's frames); null: nothing.
    void SetFrameCloser(std::function<void()> close);
    // What keeps sessions by index hears, for as long as the caller keeps
    // the listener, that the model's sessions were reset (null) or numbered
    // again (the new index of each old one, as SessionsRenumbered says).
    using SessionsListener = std::function<void(const std::vector<int32_t>* newOfOld)>;
    void AddSessionsListener(const std::shared_ptr<SessionsListener>& listener);
    // What keeps cells hears, for as long as the caller keeps the listener,
    // where each cell went when the week changed its shape (as CellsMoved
    // says).
    using CellsListener = std::function<void(const std::vector<int32_t>& newCellOfOld)>;
    void AddCellsListener(const std::shared_ptr<CellsListener>& listener);

private:
    void Describe(const std::string& longText, const std::string& shortText);
    void ChooseRoom(int32_t s, int cell, int len, int& flags);
    bool PlaceHeldText(int cell, const TimetableRef& target);
    void TellSessionsListeners(const std::vector<int32_t>* newOfOld);

    Model& m_;
    SelectionDisplay* display_;
    MoveConfirmation* confirmation_;
    RoomChooser* chooser_;
    CombinationTable* changeTable_;
    std::unique_ptr<CombinationTable> ownChangeTable_;
    std::function<void()> closeFrames_;
    std::vector<std::weak_ptr<SessionsListener>> sessionsListeners_;
    std::vector<std::weak_ptr<CellsListener>> cellsListeners_;
    // What a refused move puts back.
    std::unique_ptr<SolutionSnapshot> undo_;
};

} // namespace zw
