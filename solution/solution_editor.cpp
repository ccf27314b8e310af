#include "solution/solution_editor.h"

#include "generation/combinations.h"
#include "model/snapshot.h"
#include "solution/cell_check.h"
#include "solution/cell_texts.h"

namespace zw {

namespace {

SelectionDisplay& NoDisplay()
{
    static SelectionDisplay display;
    return display;
}

// Without a window every move is placed without questions.
class PlaceWithoutQuestions : public MoveConfirmation {
public:
    int ConfirmMove(Model&, int, int32_t*, bool& impossible) override
    {
        // `displaced` is left as it came in, so no ring is reported as having to leave.
        impossible = false;
        return kMovePlaced;
    }
};

// Without a dialog the first free room is taken.
class FirstFreeRoom : public RoomChooser {
public:
    RoomAnswer ChooseRoom(const RoomRequest& request) override
    {
        RoomAnswer answer;
        answer.ok = true;
        answer.any = true;
        // With rooms {7, 3} this answers 7. With an empty list it answers -1 while `ok` stays
        // true, so `ok` alone does not mean a room was found.
        answer.room = request.rooms.empty() ? -1 : request.rooms.front();
        return answer;
    }
};

MoveConfirmation& NoConfirmation()
{
    static PlaceWithoutQuestions confirmation;
    return confirmation;
}

RoomChooser& NoChooser()
{
    static FirstFreeRoom chooser;
    return chooser;
}

} // namespace

SolutionEditor::SolutionEditor(Model& m)
    : m_(m), display_(&NoDisplay()), confirmation_(&NoConfirmation()), chooser_(&NoChooser()),
      ownChangeTable_(std::make_unique<CombinationTable>()), undo_(std::make_unique<SolutionSnapshot>())
{
    DisplacementList.fill(-1);
    // Set in the body because `changeTable_` is declared before `ownChangeTable_`; in the
    // initialiser list it would read the owner before its construction.
    changeTable_ = ownChangeTable_.get();
    m_.solution = this;
}

SolutionEditor::~SolutionEditor()
{
    // An editor installed later on the same model must stay in place when this one goes.
    if (m_.solution == this)
        m_.solution = &SolutionServices::Null();
}

void SolutionEditor::SetDisplay(SelectionDisplay* display) { display_ = display ? display : &NoDisplay(); }
void SolutionEditor::SetConfirmation(MoveConfirmation* c) { confirmation_ = c ? c : &NoConfirmation(); }
void SolutionEditor::SetRoomChooser(RoomChooser* c) { chooser_ = c ? c : &NoChooser(); }
void SolutionEditor::SetChangeTable(CombinationTable* t) { changeTable_ = t ? t : ownChangeTable_.get(); }
void SolutionEditor::SetFrameCloser(std::function<void()> close) { closeFrames_ = std::move(close); }

void SolutionEditor::AddSessionsListener(const std::shared_ptr<SessionsListener>& listener)
{
    // Expired entries leave the list only here; the notifying loops just skip them.
    std::erase_if(sessionsListeners_, [](const auto& l) { return l.expired(); });
    sessionsListeners_.push_back(listener);
}

void SolutionEditor::AddCellsListener(const std::shared_ptr<CellsListener>& listener)
{
    std::erase_if(cellsListeners_, [](const auto& l) { return l.expired(); });
    cellsListeners_.push_back(listener);
}

void SolutionEditor::SessionsReset(Model&) { TellSessionsListeners(nullptr); }

void SolutionEditor::CellsMoved(Model&, const std::vector<int32_t>& newCellOfOld)
{
    for (const auto& weak : cellsListeners_) {
        // The lock keeps the listener alive during its call. It must not add another cells
        // listener from there, as that changes the vector being walked.
        if (const auto listener = weak.lock())
            (*listener)(newCellOfOld);
    }
}

void SolutionEditor::SessionsRenumbered(Model&, const std::vector<int32_t>& newOfOld)
{
    TellSessionsListeners(&newOfOld);
}

void SolutionEditor::TellSessionsListeners(const std::vector<int32_t>* newOfOld)
{
    for (const auto& weak : sessionsListeners_) {
        if (const auto listener = weak.lock())
            (*listener)(newOfOld);
    }
}

// ---- The model's seam -----------------------------------------------------------------

void SolutionEditor::PurgeCellTexts(Model& m) { zw::PurgeCellTexts(m); }

int SolutionEditor::FindCellText(Model& m, int day, int halfSlot, char kindLetter, int32_t index)
{
    // An unknown letter, lower case included, gives -1 without a search.
    const ResourceTable* table = kindLetter == 'P'   ? &m.Teachers
                                 : kindLetter == 'G' ? &m.Groups
                                 : kindLetter == 'A' ? &m.Rooms
                                                     : nullptr;
    return table ? zw::FindCellText(m, day, halfSlot, *table, index) : -1;
}

void SolutionEditor::ResetChangeTable(int mode) { zw::ResetChangeTable(*changeTable_, mode); }

void SolutionEditor::CloseSolutionFrames()
{
    // Calling an empty `std::function` would throw.
    if (closeFrames_)
        closeFrames_();
}

int SolutionEditor::CheckSessionAtCell(Model&, int32_t session, int cell, int32_t* displaced)
{
    // Picks the overload without a model, which works on `m_`; the model passed in is ignored.
    return CheckSessionAtCell(session, cell, displaced);
}

int SolutionEditor::CheckSessionCellPreferences(Model& m, int32_t session, int cell)
{
    return zw::CheckSessionCellPreferences(m, session, cell);
}

int SolutionEditor::CheckCellTextPreferences(Model& m, int cell)
{
    return zw::CheckCellTextPreferences(m, m.HeldCellText, cell);
}

int SolutionEditor::ListCandidateRooms(Model& m, int32_t session, int cell, int length, std::vector<int32_t>& out)
{
    return zw::ListCandidateRooms(m, session, cell, length, out);
}

} // namespace zw
