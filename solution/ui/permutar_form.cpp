/*
 * Holds the permutation and swap dialogs and the commands that run them from a timetable frame. A
 * frame command needs a cell; it passes a callback that shows the dialog to the core's
 * RunPermutationCommand or RunSwapCommand, which act on the result code. Afterwards the list of
 * marked sessions is copied from the shared MultiMoves into the state of the grids, and these are
 * repainted. Dialog text is UTF-8 on screen and code page 1252 in the fields exchanged with the
 * core, so it passes through Q on the way in and B on the way out.
 */
#include "solution/ui/permutar_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/program.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "solution/editing_helpers.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "solution/ui/timetable_view.h"

namespace zw {

namespace {

QString Q(std::string_view s) { return QString::fromStdString(Cp1252ToUtf8(s)); }
// The way back from Q: typed text has to be in the model's code page before it can match names
// stored there.
std::string B(const QString& s) { return Utf8ToCp1252(s.toStdString()); }

QPushButton* Button(const char* name, const char* text, QWidget* parent) { return NamedButton(parent, name, text); }
QLabel* Label(const char* name, const char* text, QWidget* parent) { return NamedLabel(parent, name, text); }

// An editable list that also accepts typed text; NoInsert keeps such text from becoming a new
// entry.
QComboBox* Lookup(const char* name, QWidget* parent, const QStringList& items, const std::string& text)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->lineEdit()->setMaxLength(10);
    c->setMinimumContentsLength(8);
    // Has to follow addItems: the first item added to an empty combo becomes current and fills the
    // edit line. Setting the text last lets an empty field start out empty.
    c->setEditText(Q(text));
    return c;
}

QStringList Names(const ResourceTable& t)
{
    QStringList out;
    // Bounded by the table's capacity as well as its count, so a count that is too large cannot
    // index past the end. Slots not in use are left out, so a position in the result is not a
    // resource index.
    for (int32_t i = 0; i < std::min<int32_t>(t.Count, t.Limit()); ++i) {
        if (ResourceInUse(t, i))
            out << Q(TextOf(t[static_cast<size_t>(i)].ABREV));
    }
    return out;
}

QSpinBox* Spin(const char* name, int max, int value, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // A negative maximum becomes 0, since std::clamp needs its lower bound not to exceed the
    // upper. With max 5 a value of 8 starts at 5; with max -1 a value of 3 starts at 0.
    s->setRange(0, std::max(0, max));
    s->setValue(std::clamp(value, 0, std::max(0, max)));
    return s;
}

} // namespace

// The dialog changes no list itself: each button closes it with its own code, and the command that
// opened it acts on that code. `listed` serves only for the count shown.
TFormPermutar::TFormPermutar(int listed, QWidget* parent) : QDialog(parent)
{
    setObjectName("FormPermutar");
    setWindowTitle("Permutar");
    // Only the title is asked for, so there is no close button in the frame; Escape still closes
    // the dialog and is handled by PermutationCommand.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(BMarcar = Button("BMarcar", "&Marcar", this));
    row->addWidget(BPermutar = Button("BPermutar", "&Permutar", this));
    row->addWidget(BLimpiar = Button("BLimpiar", "&Limpiar", this));
    row->addWidget(BCerrar = Button("BCerrar", "&Cerrar", this));
    v->addLayout(row);
    LMarcadas = new QLabel(QString("%1 / 9").arg(listed), this);
    LMarcadas->setObjectName("LMarcadas");
    LMarcadas->setAlignment(Qt::AlignCenter);
    v->addWidget(LMarcadas);
    BMarcar->setDefault(true);
    connect(BMarcar, &QPushButton::clicked, this, [this] { done(kPermuteMark); });
    connect(BPermutar, &QPushButton::clicked, this, [this] { done(kPermute); });
    connect(BLimpiar, &QPushButton::clicked, this, [this] { done(kPermuteClear); });
    connect(BCerrar, &QPushButton::clicked, this, [this] { done(kPermuteClose); });
    // The count is worked out at run time, so it is named apart from the fixed captions.
    MarkDesignedCaptions(*this, {LMarcadas});
}

// Builds both pages from the same starting fields. A copy is kept in start_, because Fields needs
// the values that have no widget.
TFormIntercambiar::TFormIntercambiar(Model& m, const SwapDialogFields& f, QWidget* parent)
    : QDialog(parent), start_(f)
{
    setObjectName("FormIntercambiar");
    setWindowTitle("Intercambiar");
    auto* v = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    v->addWidget(PageControl);
    const QStringList teachers = Names(m.Teachers), groups = Names(m.Groups), rooms = Names(m.Rooms);
    QStringList subjects;
    // Three limits apply: the count, the fixed maximum and the real size of the vector. Entries
    // whose id is kNone are empty and are skipped.
    for (int32_t i = 0; i < std::min<int32_t>(m.SubjectNameCount, MaxSubjectNames); ++i) {
        if (static_cast<size_t>(i) < m.SubjectNames.size() && m.SubjectNames[static_cast<size_t>(i)].id != kNone)
            subjects << Q(TextOf(m.SubjectNames[static_cast<size_t>(i)].ABREV));
    }

    // Made without a parent; addTab below hands the page to the tab widget, which then owns it.
    TabDiasHoras = new QWidget;
    TabDiasHoras->setObjectName("TabDiasHoras");
    auto* g = new QGridLayout(TabDiasHoras);
    g->addWidget(Label("Label1", "Día:", TabDiasHoras), 0, 0);
    g->addWidget(EdDia1 = Spin("EdDia1", f.maxDay, f.day1, TabDiasHoras), 0, 1);
    g->addWidget(Label("Label2", "Hora:", TabDiasHoras), 0, 2);
    // Hours stop at 99 even if the data allow more: a maxHour of 120 gives a range of 0 to 99. The
    // lower end 0 must stay selectable, as it stands for the whole band.
    g->addWidget(EdHora1 = Spin("EdHora1", std::min(99, f.maxHour), f.hour1, TabDiasHoras), 0, 3);
    g->addWidget(Label("Label3", "con", TabDiasHoras), 1, 0, 1, 4, Qt::AlignCenter);
    g->addWidget(Label("Label4", "Día:", TabDiasHoras), 2, 0);
    g->addWidget(EdDia2 = Spin("EdDia2", f.maxDay, f.day2, TabDiasHoras), 2, 1);
    g->addWidget(Label("Label5", "Hora:", TabDiasHoras), 2, 2);
    g->addWidget(EdHora2 = Spin("EdHora2", std::min(99, f.maxHour), f.hour2, TabDiasHoras), 2, 3);
    auto* note = Label("LTexto", "Poner 0 en días o en horas para que el cambio afecte a toda la banda", TabDiasHoras);
    note->setWordWrap(true);
    g->addWidget(note, 3, 0, 1, 4);
    g->addWidget(Label("Label6", "para:", TabDiasHoras), 4, 0, 1, 4);
    g->addWidget(Label("Label7", "Prof:", TabDiasHoras), 5, 0);
    g->addWidget(wwDBLookupComboDlgProfes = Lookup("wwDBLookupComboDlgProfes", TabDiasHoras, teachers, f.teacher), 5, 1, 1, 3);
    g->addWidget(Label("Label8", "Grupo:", TabDiasHoras), 6, 0);
    g->addWidget(wwDBLookupComboDlgGrupos = Lookup("wwDBLookupComboDlgGrupos", TabDiasHoras, groups, f.group), 6, 1, 1, 3);
    g->addWidget(Label("Label9", "Aula:", TabDiasHoras), 7, 0);
    g->addWidget(wwDBLookupComboDlgAulas = Lookup("wwDBLookupComboDlgAulas", TabDiasHoras, rooms, f.room), 7, 1, 1, 3);
    auto* b1 = new QHBoxLayout;
    b1->addStretch(1);
    b1->addWidget(BOKdh = Button("BOKdh", "&OK", TabDiasHoras));
    b1->addWidget(BCancelardh = Button("BCancelardh", "&Cancelar", TabDiasHoras));
    g->addLayout(b1, 8, 0, 1, 4);
    g->setRowStretch(9, 1);
    PageControl->addTab(TabDiasHoras, QString::fromUtf8("Días y horas"));

    TabTextoLibre = new QWidget;
    TabTextoLibre->setObjectName("TabTextoLibre");
    auto* t = new QGridLayout(TabTextoLibre);
    // Lays out one side of the swap in three grid rows starting at `row`. The combos are passed as
    // references to pointers so that the members themselves are set. `n` ends the object names, so
    // side 1 gives wwDBLookupComboDlgGrupos1. The sides take rows 0 to 2 and 4 to 6, leaving row 3
    // for "con" and row 7 for the buttons.
    auto line = [&](int row, int n, QComboBox*& subject, QComboBox*& group, QComboBox*& teacher,
                    const std::string& s, const std::string& gr, const std::string& te) {
        const std::string k = std::to_string(n);
        t->addWidget(Label(("LAsig" + k).c_str(), "Asignatura:", TabTextoLibre), row, 0);
        t->addWidget(subject = Lookup(("wwDBLookupComboDlgNomAsg" + k).c_str(), TabTextoLibre, subjects, s), row, 1);
        t->addWidget(Label(("LGrupo" + k).c_str(), "Grupo:", TabTextoLibre), row + 1, 0);
        t->addWidget(group = Lookup(("wwDBLookupComboDlgGrupos" + k).c_str(), TabTextoLibre, groups, gr), row + 1, 1);
        t->addWidget(Label(("LProf" + k).c_str(), "de profesor:", TabTextoLibre), row + 2, 0);
        t->addWidget(teacher = Lookup(("wwDBLookupComboDlgProfes" + k).c_str(), TabTextoLibre, teachers, te), row + 2, 1);
    };
    line(0, 1, wwDBLookupComboDlgNomAsg1, wwDBLookupComboDlgGrupos1, wwDBLookupComboDlgProfes1, f.subject1, f.group1,
         f.teacher1);
    t->addWidget(Label("LCon", "con", TabTextoLibre), 3, 0, 1, 2, Qt::AlignCenter);
    line(4, 2, wwDBLookupComboDlgNomAsg2, wwDBLookupComboDlgGrupos2, wwDBLookupComboDlgProfes2, f.subject2, f.group2,
         f.teacher2);
    auto* b2 = new QHBoxLayout;
    b2->addStretch(1);
    b2->addWidget(BOKProfes = Button("BOKProfes", "&OK", TabTextoLibre));
    b2->addWidget(BCancelarProfes = Button("BCancelarProfes", "&Cancelar", TabTextoLibre));
    t->addLayout(b2, 7, 0, 1, 2);
    t->setRowStretch(8, 1);
    t->setColumnStretch(1, 1);
    PageControl->addTab(TabTextoLibre, QString::fromUtf8("Profesores"));
    PageControl->setCurrentWidget(TabDiasHoras);

    // The result tells the caller which page was confirmed: 1 for days and hours, 6 for teachers.
    // Both Cancel buttons give 2.
    connect(BOKdh, &QPushButton::clicked, this, [this] { done(1); });
    connect(BOKProfes, &QPushButton::clicked, this, [this] { done(6); });
    connect(BCancelardh, &QPushButton::clicked, this, [this] { done(2); });
    connect(BCancelarProfes, &QPushButton::clicked, this, [this] { done(2); });
    // The default button is the one of the page on show.
    auto defaults = [this] {
        const bool first = PageControl->currentWidget() == TabDiasHoras;
        BOKdh->setDefault(first);
        BOKProfes->setDefault(!first);
    };
    // Connected after the pages were added, so the signals from building them are missed; the call
    // below sets the first state by hand.
    connect(PageControl, &QTabWidget::currentChanged, this, defaults);
    defaults();
    MarkDesignedCaptions(*this);
}

// The tips come from the host's messages, with the Spanish text passed along as the default.
void TFormIntercambiar::SetLookupCaptions(Host& h)
{
    const QString subjects = Q(MessageText(h, "SListaNomAsig", "Lista de nombres de asignaturas"));
    const QString groups = Q(MessageText(h, "SListaGrup", "Lista de grupos"));
    const QString teachers = Q(MessageText(h, "SListaProf", "Lista de profesores"));
    for (QComboBox* c : {wwDBLookupComboDlgNomAsg1, wwDBLookupComboDlgNomAsg2})
        c->setToolTip(subjects);
    for (QComboBox* c : {wwDBLookupComboDlgGrupos, wwDBLookupComboDlgGrupos1, wwDBLookupComboDlgGrupos2})
        c->setToolTip(groups);
    for (QComboBox* c : {wwDBLookupComboDlgProfes, wwDBLookupComboDlgProfes1, wwDBLookupComboDlgProfes2})
        c->setToolTip(teachers);
}

SwapDialogFields TFormIntercambiar::Fields() const
{
    // Starting from the copy carries over what cannot be edited here, such as maxDay and maxHour.
    // Both pages are read whichever OK was pressed, so the fields alone do not tell which swap was
    // meant.
    SwapDialogFields f = start_;
    f.day1 = EdDia1->value();
    f.hour1 = EdHora1->value();
    f.day2 = EdDia2->value();
    f.hour2 = EdHora2->value();
    f.teacher = B(wwDBLookupComboDlgProfes->currentText());
    f.group = B(wwDBLookupComboDlgGrupos->currentText());
    f.room = B(wwDBLookupComboDlgAulas->currentText());
    f.subject1 = B(wwDBLookupComboDlgNomAsg1->currentText());
    f.group1 = B(wwDBLookupComboDlgGrupos1->currentText());
    f.teacher1 = B(wwDBLookupComboDlgProfes1->currentText());
    f.subject2 = B(wwDBLookupComboDlgNomAsg2->currentText());
    f.group2 = B(wwDBLookupComboDlgGrupos2->currentText());
    f.teacher2 = B(wwDBLookupComboDlgProfes2->currentText());
    return f;
}

// The core decides when to ask; the dialog is built inside the callback, so its count is the one
// at that moment.
int PermutationCommand(TMainForm& main, MultiMoves& moves, SolutionEditor& editor, const GridCell& cell)
{
    return RunPermutationCommand(moves, editor, cell, [&] {
        TFormPermutar form(moves.ListedCount(), &main);
        if (const IniFile* language = main.program.app.LanguageFile.File())
            TranslateForm(form, *language);
        const int answer = form.exec();
        // Escape ends a QDialog with Rejected, which is not the code of the Close button, so it is
        // mapped to that code.
        return answer == QDialog::Rejected ? int(kPermuteClose) : answer;   // Escape closes
    });
}

int SwapCommand(TMainForm& main, MultiMoves& moves, const GridCell& cell)
{
    return RunSwapCommand(moves, cell, [&](SwapDialogFields& fields) {
        TFormIntercambiar form(main.model(), fields, &main);
        if (const IniFile* language = main.program.app.LanguageFile.File())
            TranslateForm(form, *language);
        form.SetLookupCaptions(main.host());
        const int answer = form.exec();
        // Written back after a cancel too; the caller must go by the answer before using the
        // fields.
        fields = form.Fields();
        return answer;
    });
}

// Copies the session numbers entry by entry, up to the shorter of the two lists. Entries of the
// view beyond that keep their old value.
void TakePermutationMarks(TimetableViewState& state, const MultiMoves& moves)
{
    const auto& marks = moves.PermutationList;
    for (size_t e = 0; e < state.PermutationList.size() && e < marks.size(); ++e)
        state.PermutationList[e] = marks[e].session;
}

namespace {

// Every view of the frame paints the marks as the list stands.
void ShowPermutationMarks(TMarcoSoluc& frame, const MultiMoves& moves)
{
    for (TimetableGrid* grid : frame.DrawGrids) {
        if (!grid)
            continue;
        // The marks go in before the refresh, or the grid would repaint with the old ones.
        TakePermutationMarks(grid->State(), moves);
        grid->Refresh();
    }
}

// What a permutation or swap command changed (the list marked, unmarked,
// emptied or put back, sessions moved) shows in every open frame: the
// sessions in their new places and the marks as the list now stands.
void ShowMovesInEveryFrame(TMarcoSoluc& frame)
{
    const MultiMoves& moves = SolutionToolsOf(frame.Main()).Moves();
    ShowPermutationMarksInEveryFrame(frame.Main(), moves);
    // Covers a frame that is neither in the main window's list nor the active one. For other
    // frames it repeats the same copy and repaint, which changes nothing more.
    ShowPermutationMarks(frame, moves);
    frame.RefreshStatsPanel();
}

} // namespace

void ShowPermutationMarksInEveryFrame(TMainForm& main, const MultiMoves& moves)
{
    for (const QPointer<SolutionFrame>& f : main.ListaMarcoSoluc) {
        // The cast gives null both for an empty pointer and for a frame of another class, so such
        // entries are passed over.
        if (auto* open = qobject_cast<TMarcoSoluc*>(f.data()))
            ShowPermutationMarks(*open, moves);
    }
    // The active frame may also be in the list; it is then painted twice with the same marks.
    if (auto* docked = qobject_cast<TMarcoSoluc*>(main.MarcoSoluc.data()))
        ShowPermutationMarks(*docked, moves);
}

// Without a cell there is nothing to act on, so no dialog opens and no frame is repainted.
void FramePermutationCommand(TMarcoSoluc& frame, const std::optional<GridCell>& cell)
{
    if (!cell)
        return;
    SolutionTools& tools = SolutionToolsOf(frame.Main());
    PermutationCommand(frame.Main(), tools.Moves(), tools.Editor(), *cell);
    // Runs whatever the command answered, because its result is not looked at here.
    ShowMovesInEveryFrame(frame);
}

void FrameSwapCommand(TMarcoSoluc& frame, const std::optional<GridCell>& cell)
{
    if (!cell)
        return;
    // The swap needs no editor argument; it works through the shared MultiMoves, which was built
    // on that editor.
    SwapCommand(frame.Main(), SolutionToolsOf(frame.Main()).Moves(), *cell);
    ShowMovesInEveryFrame(frame);
}

} // namespace zw
