/*
 * Puts the window side of session editing behind the seams that the solution editor and the
 * multi-move edits call. A move is checked by CheckManualMove into a ChangesState, ShowFilled
 * hands those lines to the injected window function, and MoveAnswerOf turns the button's result
 * into a move answer. ManualMoveCheck starts a fresh state for each move, while ManyMovesCheck
 * gathers moves between Open and Show. SolutionTools builds these objects over one change table
 * and wires them to the editor as raw pointers, so it must detach them before they are destroyed.
 */
#include "solution/ui/move_check.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "generation/manual_move.h"
#include "generation/run.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/ui/changes_form.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"
#include "solution/ui/lookup_fields.h"
#include "solution/ui/permutar_form.h"

namespace zw {

namespace {

// The model's text is in code page 1252; passing its bytes to Qt as UTF-8 would garble accented
// letters.
QString Q(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// The changes window in mode 1 over the lines of `state`.
int ShowFilled(ChangesWindowShow& show, Model& m, CombinationTable& table, ChangesState& state)
{
    // Set on each show because both callers reset the state by assigning a new ChangesState, which
    // drops an earlier mode.
    state.mode = kChangesModeManualMove;
    // With no window function set, nobody can agree to the consequences, so the answer counts as a
    // refusal.
    return show ? show(m, table, state) : kChangesDontPut;
}

} // namespace

int MoveAnswerOf(int windowAnswer)
{
    if (windowAnswer == kChangesDontPut)
        return kMoveRefused;
    if (windowAnswer == kChangesPutDisplaced)
        return kMovePlaceDisplaced;
    return kMovePlaced;
}

ChangesWindowShow RealChangesWindow(std::function<QWidget*()> parent, std::function<const IniFile*()> language,
                                    std::span<int32_t> displacedOut)
{
    // The parent and the language are asked for at each show, so a window opened later follows the
    // frame and language of that moment. The span is only a view: the storage behind it must
    // outlive the returned function and its copies.
    return [parent = std::move(parent), language = std::move(language), displacedOut](
               Model& m, CombinationTable& table, ChangesState& state) {
        return ShowChangesWindow(parent ? parent() : nullptr, m, table, state, language ? language() : nullptr,
                                 displacedOut);
    };
}

// ---- The manual move -------------------------------------------------------------------------

ManualMoveCheck::ManualMoveCheck(CombinationTable& table, ChangesWindowShow show)
    : table_(table), show_(std::move(show))
{
}

// Checks one move and asks the user only if there is something to decide. `impossible` is an
// output and is overwritten; `displaced` is passed on to the check untouched.
int ManualMoveCheck::ConfirmMove(Model& m, int cell, int32_t* displaced, bool& impossible)
{
    state_ = ChangesState{};
    int blocked = 0, warned = 0;
    CheckManualMove(m, state_, table_.MoveLog(), cell, blocked, warned, displaced);
    // A block can come back as a count or as a flag in the state, and either one is enough. The
    // flag is then set in both cases, so that the window sees the same verdict as the caller.
    impossible = blocked != 0 || state_.MoveBlocked != 0;
    if (impossible) {
        state_.MoveBlocked = 1;
        state_.messages.Add(MessageText(*m.host, "SImposibleColocar", "¡¡¡Imposible colocar la sesión!!!"));
    }
    // No block and no warning means no window: the move is accepted at once, though the state
    // still holds what the check wrote for LastCheck.
    if (!impossible && !warned)
        return kMovePlaced;
    const int answer = MoveAnswerOf(ShowFilled(show_, m, table_, state_));
    // The placing buttons are hidden for an impossible move; whatever the
    // window said, nothing is placed.
    return impossible ? kMoveRefused : answer;
}

// ---- Many moves ---------------------------------------------------------------------------------

ManyMovesCheck::ManyMovesCheck(CombinationTable& table, ChangesWindowShow show)
    : table_(table), show_(std::move(show))
{
}

// Must run before the first CheckMove of a batch, or lines and a block from the previous batch
// would carry over. Clearing the model also marks the batch as having no checked move yet.
void ManyMovesCheck::Open()
{
    state_ = ChangesState{};
    model_ = nullptr;
}

// Adds one move to the batch. The two flags are only raised here, so the caller has to start them
// at false. If the second of three moves is blocked, `impossible` is still true after the third.
void ManyMovesCheck::CheckMove(Model& m, int anchor, bool& impossible, bool& warnings, int32_t* displaced)
{
    // Show takes no model, so the last one checked is kept for it; that model must still exist
    // when Show runs.
    model_ = &m;
    int blocked = 0, warned = 0;
    CheckManualMove(m, state_, table_.MoveLog(), anchor, blocked, warned, displaced);
    if (blocked || state_.MoveBlocked)
        impossible = true;
    if (warned)
        warnings = true;
}

void ManyMovesCheck::AddMessage(std::string_view text) { state_.messages.Add(text); }

int ManyMovesCheck::Show()
{
    if (!model_)
        return kChangesDontPut;
    const int answer = MoveAnswerOf(ShowFilled(show_, *model_, table_, state_));
    // A block on one move refuses the whole batch, whichever button closed the window.
    return state_.MoveBlocked ? kMoveRefused : answer;
}

// ---- The room dialog ------------------------------------------------------------------------------

TFormSelecAula::TFormSelecAula(QWidget* parent, const RoomRequest& request) : QDialog(parent), rooms_(request.rooms)
{
    setObjectName("FormSelecAula");
    setWindowTitle("Seleccionar aula");
    auto* v = new QVBoxLayout(this);
    // Both labels hold text of unknown length from the request, hence the word wrap.
    auto bold = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        QFont f("Arial");
        f.setPixelSize(12);
        f.setBold(true);
        l->setFont(f);
        l->setWordWrap(true);
        return l;
    };
    labAulaActual = bold("labAulaActual");
    labAulasDisp = bold("labAulasDisp");
    labAulasDisp->setMinimumWidth(364);
    labAulaActual->setText(Q(request.heading));
    labAulasDisp->setText(Q(request.listText));
    v->addWidget(labAulaActual);
    v->addWidget(labAulasDisp);

    auto* any = new QHBoxLayout;
    CBCualquiera = new QCheckBox(this);
    CBCualquiera->setObjectName("CBCualquiera");
    LCualquiera = new QLabel(QString::fromUtf8("Cualquiera de las disponibles."), this);
    LCualquiera->setObjectName("LCualquiera");
    LCualquiera->setBuddy(CBCualquiera);
    any->addWidget(CBCualquiera);
    any->addWidget(LCualquiera, 1);
    v->addLayout(any);
    LEscriba = new QLabel("Seleccione un aula de la lista anterior", this);
    LEscriba->setObjectName("LEscriba");
    v->addWidget(LEscriba);
    auto* pick = new QHBoxLayout;
    LAula = new QLabel("Aula:", this);
    LAula->setObjectName("LAula");
    CBAula = new QComboBox(this);
    CBAula->setObjectName("CBAula");
    CBAula->setEditable(false);   // only listed rooms can be chosen
    pick->addWidget(LAula);
    pick->addWidget(CBAula, 1);
    v->addLayout(pick);

    v->addLayout(OkCancelRow(this, BOK, BCancelar, 1, 2));
    // The session's heading and the list of free rooms are the request's.
    MarkDesignedCaptions(*this, {labAulaActual, labAulasDisp});

    // setChecked does not emit clicked, so the handler is called by hand below to bring the row of
    // the combo in line with the starting tick.
    CBCualquiera->setChecked(request.anyTicked);
    connect(CBCualquiera, &QCheckBox::clicked, this, [this] { CBCualquieraClick(); });
    CBCualquieraClick();
    // With an empty list the click handler already keeps the picking row hidden; here the caption
    // beside the tick goes as well.
    if (rooms_.empty()) {
        for (QWidget* w : {static_cast<QWidget*>(LEscriba), static_cast<QWidget*>(LAula),
                           static_cast<QWidget*>(CBAula), static_cast<QWidget*>(LCualquiera)})
            w->hide();
    }
}

void TFormSelecAula::CBCualquieraClick()
{
    // A single room can be picked only while "any" is unticked and there are rooms to list.
    const bool pick = !CBCualquiera->isChecked() && !rooms_.empty();
    LEscriba->setVisible(pick);
    LAula->setVisible(pick);
    CBAula->setVisible(pick);
}

RoomAnswer TFormSelecAula::Answer(int result) const
{
    RoomAnswer a;
    a.ok = result == 1;
    a.any = CBCualquiera->isChecked();
    const int i = CBAula->currentIndex();
    // The combo is filled in the order of the request's rooms, so its index is also an index into
    // rooms_. With rooms 4, 7 and 9, choosing the second entry gives 7. An empty combo has index
    // -1, which gives room -1; the sign is tested before the cast to size_t.
    a.room = i >= 0 && static_cast<size_t>(i) < rooms_.size() ? rooms_[static_cast<size_t>(i)] : -1;
    return a;
}

RoomDialog::RoomDialog(std::function<QWidget*()> parent, std::function<const IniFile*()> language, const Model& m)
    : parent_(std::move(parent)), language_(std::move(language)), m_(m)
{
}

// Blocks until the dialog is closed. The form lives on the stack, and its answer is read before it
// is destroyed.
RoomAnswer RoomDialog::ChooseRoom(const RoomRequest& request)
{
    TFormSelecAula form(parent_ ? parent_() : nullptr, request);
    if (const IniFile* language = language_ ? language_() : nullptr)
        TranslateForm(form, *language);
    for (int32_t r : request.rooms) {
        const Resource* room = m_.Rooms.At(r);
        // A room that cannot be found is still listed, by its number. Skipping it would shift the
        // later entries, and Answer would return the wrong room for them.
        form.CBAula->addItem(room ? Q(TextOf(room->ABREV)) : QString::number(r));
    }
    if (form.CBAula->count() > 0)
        form.CBAula->setCurrentIndex(0);
    return form.Answer(form.exec());
}

// ---- The shared set ----------------------------------------------------------------------------

// The selection's long description goes to the status line, the short one
// to the session panel when it is open.
class SolutionTools::Display : public SelectionDisplay {
public:
    explicit Display(SolutionTools& tools) : tools_(tools) {}
    void ShowSelection(std::string_view longText, std::string_view shortText) override
    {
        // The label belongs to the status bar; the QPointer turns null if the bar deletes it
        // first.
        if (QLabel* l = tools_.selectionLabel_)
            l->setText(Q(longText));
        if (QWidget* panel = tools_.main_.FormInfoSesion) {
            if (auto* l = panel->findChild<QLabel*>("LSesEditada"))
                l->setText(Q(shortText));
        }
    }

private:
    SolutionTools& tools_;
};

class SolutionTools::Generation : public GenerationLauncher {
public:
    explicit Generation(SolutionTools& tools) : tools_(tools) {}
    void OpenGeneration(std::string_view mode) override
    {
        // Read at call time, so replacing the public function also affects launchers that are
        // already wired.
        if (tools_.openGeneration)
            tools_.openGeneration(mode);
    }

private:
    SolutionTools& tools_;
};

SolutionTools::SolutionTools(TMainForm& main) : QObject(&main), main_(main)
{
    // SolutionToolsOf finds the shared set by this name; changing it in one place alone would
    // create a second set on each call.
    setObjectName("SolutionTools");
    Program& p = main.program;
    editor_ = std::make_unique<SolutionEditor>(p.model);
    // The same table is given to both move checks, so the editor and the checks work on one move
    // log.
    editor_->SetChangeTable(&p.run.Combinations);
    // The windows belong to the active frame while there is one.
    auto parent = [&main]() -> QWidget* {
        return main.MarcoSoluc ? static_cast<QWidget*>(main.MarcoSoluc.data()) : static_cast<QWidget*>(&main);
    };
    auto language = [&p]() { return p.app.LanguageFile.File(); };
    const ChangesWindowShow show = RealChangesWindow(parent, language, p.run.DisplacedSessions);
    moveCheck_ = std::make_unique<ManualMoveCheck>(p.run.Combinations, show);
    manyMoves_ = std::make_unique<ManyMovesCheck>(p.run.Combinations, show);
    rooms_ = std::make_unique<RoomDialog>(parent, language, p.model);
    display_ = std::make_unique<Display>(*this);
    generation_ = std::make_unique<Generation>(*this);
    editor_->SetConfirmation(moveCheck_.get());
    editor_->SetRoomChooser(rooms_.get());
    editor_->SetDisplay(display_.get());
    editor_->SetFrameCloser([&main] {
        // Closing a frame may change its slot while the loop runs, so each slot is read afresh by
        // index.
        for (size_t slot = 0; slot < main.ListaMarcoSoluc.size(); ++slot) {
            SolutionFrame* frame = main.ListaMarcoSoluc[slot];
            if (!main.SlotInUse[slot] || !frame)
                continue;
            frame->close();
            // A frame that was never shown gets no close event.
            if (main.ListaMarcoSoluc[slot] == frame) {
                frame->FrameClosing();
                main.SolutionFrameClosed(frame);
            }
            // Deletion waits for the event loop, which lets code still running inside the frame
            // finish first.
            frame->deleteLater();
        }
    });
    openGeneration = [&p](std::string_view mode) { OpenGeneration(p.model, p.run, std::string(mode)); };

    commands_ = std::make_unique<EditCommands>(*editor_);
    commands_->SetGeneration(generation_.get());
    // What a command changed shows at once in every timetable and in the
    // figures, as after the panel's buttons.
    commands_->SetRefresh([&main] {
        if (SolutionFrame* frame = main.MarcoSoluc)
            frame->RefreshStatsPanel();
    });
    moves_ = std::make_unique<MultiMoves>(*editor_);
    moves_->SetChangesWindow(manyMoves_.get());
    moves_->SetGeneration(generation_.get());
    // Captures `this`, which is why the destructor clears this callback.
    moves_->SetMarksChanged([&main, this] { ShowPermutationMarksInEveryFrame(main, *moves_); });

    // Without a status line the label stays null, and the display skips it.
    if (main.StatusLine) {
        selectionLabel_ = new QLabel(main.StatusLine);
        selectionLabel_->setObjectName("StatusSelection");
        main.StatusLine->addWidget(selectionLabel_, 1);
    }
}

SolutionTools::~SolutionTools()
{
    // The editor leaves the model with the do-nothing seam; its windows go
    // after it.
    editor_->SetConfirmation(nullptr);
    // Members are destroyed in reverse order of declaration, so the editor outlives the chooser,
    // display and checks it points to. Clearing the pointers keeps it from reaching them while it
    // is torn down.
    editor_->SetRoomChooser(nullptr);
    editor_->SetDisplay(nullptr);
    editor_->SetFrameCloser({});
    moves_->SetMarksChanged({});
}

SolutionTools& SolutionToolsOf(TMainForm& main)
{
    // Only direct children are searched, as the constructor parents the set to the main window,
    // which also deletes it.
    auto* tools = main.findChild<SolutionTools*>("SolutionTools", Qt::FindDirectChildrenOnly);
    if (!tools)
        tools = new SolutionTools(main);
    return *tools;
}

} // namespace zw
